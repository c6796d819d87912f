// The checker's own replay of the program-stream system target decoder (P-STD) for one
// elementary stream: every byte enters its stream's buffer at the instant it arrives at the
// pack's mux rate, every access unit leaves whole at its decoding time. It is written apart from
// the multiplexer's model on purpose: that one schedules whole packs and cannot vouch for itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>

namespace VroCheck {

// When each byte of one pack arrives. The SCR is the arrival time of the byte that holds the last
// bit of the SCR base (the pack's byte 8); the bytes after it follow at program_mux_rate. Exact:
// the arrival times are compared as fractions, never rounded.
class CPackClock {
public:
    static constexpr int64_t kClock = 27000000;
    static constexpr size_t kScrByte = 8;

    CPackClock() = default;
    CPackClock(int64_t scr, uint32_t muxRate) : m_nScr(scr), m_nBytesPerSecond(int64_t{muxRate} * 50) {}

    // How many bytes of [from, to) of the pack have arrived by `time`; from > kScrByte.
    size_t ArrivedBy(int64_t time, size_t from, size_t to) const;
    // When byte `offset` arrives, rounded up to the tick.
    int64_t ArrivalOf(size_t offset) const;

private:
    int64_t m_nScr = 0;
    int64_t m_nBytesPerSecond = 1;
};

// How an access unit fared: its bytes and those that arrived only after it had left.
struct UnitArrival {
    uint64_t bytes = 0;
    uint64_t late = 0;
    int64_t removal = 0;
    int64_t lastArrival = 0;  // of its last late byte, rounded up to the tick
};

class CStdBuffer {
public:
    static constexpr int64_t kAtOnce = std::numeric_limits<int64_t>::min();

    void SetSize(uint32_t bytes) { m_nSize = bytes; }
    uint32_t Size() const { return m_nSize; }

    // The next bytes belong to a new unit that is decoded at `removal` (kAtOnce: with the unit
    // before it). It leaves the buffer then, but no earlier than the units before it.
    void StartUnit(int64_t removal);
    // Bytes [from, to) of the pack arrive for the current unit. Returns the most bytes the buffer
    // held while they entered.
    uint64_t Arrive(const CPackClock& clock, size_t from, size_t to);
    // The current unit has all its bytes.
    UnitArrival EndUnit();
    bool HasUnit() const { return m_bUnit; }

private:
    struct Waiting {
        int64_t removal;  // when it leaves
        uint64_t bytes;  // in the buffer
    };
    void Remove();

    std::deque<Waiting> m_waiting;  // in decoding order; the current unit last while it is in the buffer
    uint64_t m_nFullness = 0;
    uint32_t m_nSize = 0;
    int64_t m_nLastRemoval = kAtOnce;  // the latest of the units so far
    bool m_bUnit = false;
    bool m_bCurrentLeft = false;  // the current unit left before its last byte came
    UnitArrival m_current;
};

}  // namespace VroCheck

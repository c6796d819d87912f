// The VOBU lengths our multiplexer keeps (docs/vro-stream.md): VOBUs of 0.4 to 1 s wherever the
// source allows, short groups gathered into one VOBU, long ones cut, and a VOBU start at every
// I picture but where a VOBU gathers groups. Kept apart from the format's rules: its own small
// reading of the packs, and a judgement over what it read.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <span>
#include <stop_token>
#include <thread>
#include <vector>

#include "VroCheck.h"
#include "format/ByteReader.h"

namespace VroCheck {

// What the policy needs of one VOBU, as read from its packs.
struct VobuTimes {
    uint32_t firstPack = 0;
    uint32_t packs = 0;
    int64_t startPts = -1;         // 27 MHz: the smallest PTS of its pictures; -1 when none
    bool opensWithIntra = false;   // its first picture is an I frame
    int64_t lastIntraOffset = -1;  // decoding-time distance from its first picture to its last other I frame
};

// Reads the VOBUs of one VOB's packs as they stream past, one pack at a time.
class CVobuReader {
public:
    void Pack(std::span<const uint8_t> pack, uint32_t index);
    std::vector<VobuTimes> Finish();

private:
    struct Picture {
        size_t vobu = 0;
        int64_t time = -1;  // its DTS (its PTS where it has none); -1 when its packet gave none
        int codingType = 0;
        bool frameStart = true;
    };
    void Packet(uint8_t id, ByteReader body, uint32_t index);
    void Video(ByteReader body);
    void Byte(uint8_t b, bool& stampFree, int64_t time, int64_t pts);
    void EndPicture();

    std::vector<VobuTimes> m_vobus;
    std::vector<int64_t> m_firstTimes;  // decoding time of each VOBU's first picture
    std::vector<bool> m_hasPicture;
    uint32_t m_reg = 0xFFFFFFFF;
    bool m_unitOpen = false;
    bool m_inPicture = false;
    Picture m_picture;
    int m_codingTypeIn = 0;
    int m_extensionByte = 0;
    bool m_fieldOpen = false;
};

// The VOBUs of one VOB's packs.
std::vector<VobuTimes> ReadVobuTimes(std::span<const uint8_t> vob);

class IPackReader;
// The reading of one VOB from a movie file: its VOBUs, the bytes it could read, and the most
// of them it held at once.
struct PolicyReading {
    std::vector<VobuTimes> vobus;
    uint64_t read = 0;
    size_t largestRead = 0;
};
// Reads the whole packs of `length` bytes of `movie` from `offset`, in pieces of `readSize`.
PolicyReading ReadForPolicy(IPackReader& movie, uint64_t offset, uint64_t length, size_t readSize);

// Where a VOB lies in the movie file; not in it where it reaches past the file's end (and is not
// read).
struct VobRange {
    uint64_t offset = 0;
    uint64_t length = 0;
    bool inFile = true;
};

// The policy's readings of VOBs, made one after the other on a thread of its own over a reader
// of its own, each handed over as it is done: the format's check of the next VOB need not wait
// for the policy to start on it. Where no thread can be had, each VOB is read when it is asked
// for.
class CPolicyReadings {
public:
    CPolicyReadings(const IPackReader& movie, std::vector<VobRange> ranges, size_t readSize);
    // Waits for VOB k's reading; VOBs are asked for in order.
    PolicyReading Take(size_t k);

private:
    PolicyReading Read(size_t k);
    // Stops between VOBs when the check ended without the rest (its failure).
    void ReadAll(const std::stop_token& stop);

    std::vector<VobRange> m_ranges;
    std::vector<std::promise<PolicyReading>> m_readings;
    std::unique_ptr<IPackReader> m_again;
    size_t m_nReadSize;
    std::jthread m_thread;  // last: it ends first
};
// Where the VOBUs break the policy; the last VOBU of a VOB may be as short as the source leaves it.
std::vector<Violation> JudgeVobuTimes(std::span<const VobuTimes> vobus);

// Adds the policy's violations over one VOB's VOBUs to its report.
void CheckVobuPolicy(std::span<const VobuTimes> vobus, Report& report);

}  // namespace VroCheck

#include "NavigationPack.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "format/ByteReader.h"
#include "format/ByteWriter.h"
#include "format/StreamIds.h"

namespace rtavtool {

namespace {

constexpr uint32_t kStartCodePrefix = 0x000001;
constexpr uint32_t StartCode(uint8_t id) { return kStartCodePrefix << 8 | id; }

// The pack header up to its stuffing byte: start code, SCR and mux rate.
constexpr size_t kPackFields = 13;
constexpr uint8_t kNoStuffing = 0xF8;  // five reserved bits set, a stuffing length of 0
constexpr size_t kRateFields = 6;      // rate_bound, audio_bound, the flags and video_bound
constexpr uint8_t kPciSubStream = 0x00, kDsiSubStream = 0x01;
constexpr uint16_t kPciLength = 980, kDsiLength = 1018;

// The streams a DVD-Video navigation pack's system header bounds, in its order, with the bounds
// a recording's own system header gives them ('11' marker bits, the scale bit, the size).
struct Bound {
    uint8_t streamId;
    uint16_t field;
};
constexpr uint16_t kScale1024 = 0xE000, kScale128 = 0xC000;
constexpr std::array<Bound, 4> kBounds{{
    {StreamId::VideoFirst, kScale1024 | 232},
    {StreamId::AudioFirst, kScale128 | 4096 / 128},
    {StreamId::PrivateStream1, kScale1024 | BufferBound::PrivateStream1 / 1024},
    {StreamId::PrivateStream2, kScale1024 | BufferBound::PrivateStream2 / 1024},
}};
constexpr uint16_t kSystemHeaderLength = kRateFields + 3 * kBounds.size();

// The reader placed behind the pack header and its stuffing.
ByteReader BehindPackHeader(std::span<const uint8_t> pack)
{
    ByteReader r(pack);
    r.skip(kPackFields);
    r.skip(r.u8() & 0x07);
    return r;
}

// What the pack's own system header says, where it has one.
struct SystemHeader {
    bool present = false;
    std::array<uint8_t, kRateFields> rate{};
    std::array<Bound, kBounds.size()> bounds = kBounds;
};

// A system header too short for its fixed fields counts as none.
SystemHeader ReadSystemHeader(std::span<const uint8_t> pack)
{
    SystemHeader header;
    try {
        ByteReader r = BehindPackHeader(pack);
        if (r.u32() != StartCode(StreamId::SystemHeader))
            return header;
        ByteReader body = r.sub(r.u16());
        std::ranges::copy(body.bytes(kRateFields), header.rate.begin());
        header.present = true;
        while (body.remaining() >= 3) {
            const uint8_t id = body.u8();
            const uint16_t field = body.u16();
            for (Bound& bound : header.bounds)
                if (bound.streamId == id)
                    bound.field = field;
        }
    } catch (const CWin32Exception&) {
        return SystemHeader{};
    }
    return header;
}

// A system header for a stream of the pack's mux rate: one audio and one video stream, both
// locked to the clock.
std::array<uint8_t, kRateFields> DefaultRateFields(std::span<const uint8_t> pack)
{
    const uint32_t muxRate = LoadBE24(pack.data() + 10) >> 2;
    std::array<uint8_t, kRateFields> rate{};
    StoreBE24(rate.data(), 1u << 23 | muxRate << 1 | 1u);
    rate[3] = 1 << 2;  // audio_bound 1, not fixed, not CSPS
    rate[4] = 0xE1;    // both locks, a marker, video_bound 1
    rate[5] = 0xFF;    // packet rate restriction, reserved bits
    return rate;
}

void WritePrivateStream2(ByteWriter& w, uint16_t length, uint8_t subStream)
{
    w.u32(StartCode(StreamId::PrivateStream2));
    w.u16(length);
    w.u8(subStream);
    w.zeros(length - 1u);
}

}  // namespace

bool NavigationPack::OpensVobu(std::span<const uint8_t, kSize> pack)
{
    try {
        ByteReader r(pack);
        if (r.u32() != StartCode(StreamId::Pack))
            return false;
        r = BehindPackHeader(pack);
        if (r.peek(3) == StreamId::SystemHeader && r.u32() == StartCode(StreamId::SystemHeader))
            r.skip(r.u16());
        return r.u32() == StartCode(StreamId::PrivateStream2);
    } catch (const CWin32Exception&) {
        return false;  // a header runs past the pack
    }
}

void NavigationPack::Replace(std::span<uint8_t, kSize> pack)
{
    const SystemHeader own = ReadSystemHeader(pack);
    ByteWriter w(kSize);
    w.bytes(pack.first(kPackFields));
    w.u8(kNoStuffing);
    w.u32(StartCode(StreamId::SystemHeader));
    w.u16(kSystemHeaderLength);
    w.bytes(own.present ? own.rate : DefaultRateFields(pack));
    for (const Bound& bound : own.bounds) {
        w.u8(bound.streamId);
        w.u16(bound.field);
    }
    WritePrivateStream2(w, kPciLength, kPciSubStream);
    WritePrivateStream2(w, kDsiLength, kDsiSubStream);
    static_assert(kPackFields + 1 + 6 + kSystemHeaderLength + 6 + kPciLength + 6 + kDsiLength == kSize);
    std::memcpy(pack.data(), w.data().data(), kSize);
}

}  // namespace rtavtool

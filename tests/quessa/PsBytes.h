// Small program streams built in tests: pack headers and PES packets with literal layouts.
#pragma once

#include <cstdint>
#include <vector>

namespace psbytes {

using Bytes = std::vector<uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The 5-byte time stamp field with prefix nibble `prefix` (2 PTS only, 3 PTS of a pair, 1 DTS).
inline Bytes TimeStamp(uint8_t prefix, int64_t t)
{
    return {static_cast<uint8_t>(prefix << 4 | ((t >> 29) & 0x0E) | 1), static_cast<uint8_t>(t >> 22),
            static_cast<uint8_t>(((t >> 14) & 0xFE) | 1), static_cast<uint8_t>(t >> 7),
            static_cast<uint8_t>(((t << 1) & 0xFE) | 1)};
}

// An MPEG-2 pack header with SCR 0 and no stuffing.
inline Bytes Pack() { return {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8}; }

// An MPEG-2 PES packet; pts/dts < 0 leave them out.
inline Bytes Pes(uint8_t streamId, const Bytes& payload, int64_t pts = -1, int64_t dts = -1)
{
    Bytes header;
    uint8_t flags = 0;
    if (pts >= 0) {
        flags = dts >= 0 ? 0xC0 : 0x80;
        header = TimeStamp(dts >= 0 ? 3 : 2, pts);
        if (dts >= 0)
            header = header + TimeStamp(1, dts);
    }
    const size_t length = 3 + header.size() + payload.size();
    Bytes pes{0x00, 0x00, 0x01, streamId, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0x81, flags,
              static_cast<uint8_t>(header.size())};
    return pes + header + payload;
}

// A packet of `streamId` with only a length and filler, such as padding or private stream 2.
inline Bytes Filler(uint8_t streamId, size_t length)
{
    return Bytes{0x00, 0x00, 0x01, streamId, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)} +
           Bytes(length, 0xFF);
}

}  // namespace psbytes

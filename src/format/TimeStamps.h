// The two time-stamp codecs of the program stream, each an inverse pair: the pack header's SCR
// (27 MHz) and the PES packet's PTS/DTS (90 kHz). Both are stored from 27 MHz ticks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Ps {

constexpr size_t kTimeStampSize = 5;

// PES time stamps and the SCR base count 90 kHz; the SCR extension the 300 ticks between.
constexpr uint64_t kTimeStampMask = (uint64_t{1} << 33) - 1;

// Pack header SCR field, 6 bytes: '01' base[32..30] 1 base[29..15] 1 base[14..0] 1 ext[8..0] 1.
inline void StoreScr(uint8_t* p, int64_t ticks)
{
    const uint64_t base = static_cast<uint64_t>(ticks / 300) & kTimeStampMask;
    const uint32_t ext = static_cast<uint32_t>(ticks % 300);
    p[0] = static_cast<uint8_t>(0x44 | (base >> 27 & 0x38) | (base >> 28 & 0x03));  // '01' 32..30 1 29..28
    p[1] = static_cast<uint8_t>(base >> 20);                                        // 27..20
    p[2] = static_cast<uint8_t>(0x04 | (base >> 12 & 0xF8) | (base >> 13 & 0x03));  // 19..15 1 14..13
    p[3] = static_cast<uint8_t>(base >> 5);                                         // 12..5
    p[4] = static_cast<uint8_t>(0x04 | (base << 3 & 0xF8) | (ext >> 7 & 0x03));     // 4..0 1 ext 8..7
    p[5] = static_cast<uint8_t>(0x01 | (ext << 1 & 0xFE));                          // ext 6..0 1
}
inline int64_t LoadScr(const uint8_t* p)
{
    const uint64_t base = uint64_t{p[0] & 0x38u} << 27 | uint64_t{p[0] & 0x03u} << 28 | uint64_t{p[1]} << 20 |
                          uint64_t{p[2] & 0xF8u} << 12 | uint64_t{p[2] & 0x03u} << 13 | uint64_t{p[3]} << 5 |
                          uint64_t{p[4]} >> 3;
    const uint32_t ext = (p[4] & 0x03u) << 7 | p[5] >> 1;
    return static_cast<int64_t>(base * 300 + ext);
}
// The marker bits and the '01' prefix that every valid SCR field carries.
inline bool IsScrField(const uint8_t* p)
{
    return (p[0] & 0xC4) == 0x44 && (p[2] & 0x04) && (p[4] & 0x04) && (p[5] & 0x01);
}

// PES PTS or DTS field, 5 bytes: prefix(4) ts[32..30] 1 ts[29..15] 1 ts[14..0] 1; 90 kHz.
inline void StoreTimeStamp(uint8_t* p, uint8_t prefix, int64_t ticks)
{
    const uint64_t ts = static_cast<uint64_t>(ticks / 300) & kTimeStampMask;
    p[0] = static_cast<uint8_t>(prefix << 4 | (ts >> 29 & 0x0E) | 0x01);  // 32..30 1
    p[1] = static_cast<uint8_t>(ts >> 22);                               // 29..22
    p[2] = static_cast<uint8_t>(ts >> 14 | 0x01);                        // 21..15 1
    p[3] = static_cast<uint8_t>(ts >> 7);                                // 14..7
    p[4] = static_cast<uint8_t>(ts << 1 | 0x01);                         // 6..0 1
}
// In 90 kHz units.
inline int64_t LoadTimeStamp(const uint8_t* p)
{
    return static_cast<int64_t>(uint64_t{p[0] & 0x0Eu} << 29 | uint64_t{p[1]} << 22 | uint64_t{p[2] & 0xFEu} << 14 |
                                uint64_t{p[3]} << 7 | uint64_t{p[4]} >> 1);
}
constexpr uint8_t kPtsOnlyPrefix = 0x2;
constexpr uint8_t kPtsWithDtsPrefix = 0x3;
constexpr uint8_t kDtsPrefix = 0x1;

}  // namespace Ps

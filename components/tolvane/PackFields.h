// The program-stream vocabulary of the movie stream: start codes, sizes, the mux clock and the
// two time-stamp codecs (pack SCR, PES PTS/DTS), each an inverse pair. The multiplexer writes
// through these and the structural checker reads through them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Ps {

constexpr size_t kPackSize = 2048;
constexpr size_t kPackHeaderSize = 14;  // without stuffing
constexpr size_t kMaxPackStuffing = 7;
constexpr size_t kPesFixedHeaderSize = 9;  // start code, length, two flag bytes, header length
constexpr size_t kPesLengthEnd = 6;        // the packet length counts the bytes after this
constexpr size_t kTimeStampSize = 5;
constexpr size_t kPaddingHeaderSize = 6;

constexpr uint8_t kPackStart = 0xBA;
constexpr uint8_t kSystemHeader = 0xBB;
constexpr uint8_t kPrivateStream1 = 0xBD;
constexpr uint8_t kPaddingStream = 0xBE;
constexpr uint8_t kPrivateStream2 = 0xBF;
constexpr uint8_t kRdiSubStream = 0x50;

// program_mux_rate in units of 50 bytes/s: 10.08 Mbit/s.
constexpr uint32_t kMuxRate = 25200;
constexpr int64_t kClock = 27000000;  // SCR and all times inside: 27 MHz ticks
constexpr int64_t kBytesPerSecond = int64_t{kMuxRate} * 50;

// Ticks that `packs` whole packs take at the mux rate, rounded up so that consecutive packs
// are never closer than the rate allows. Exact: no per-pack step is accumulated.
constexpr int64_t TicksForPacks(int64_t packs)
{
    const int64_t bits = packs * static_cast<int64_t>(kPackSize) * kClock;
    return (bits + kBytesPerSecond - 1) / kBytesPerSecond;
}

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

// The RDI packet's fields, counted from its sub_stream_id byte (the packet's first data byte).
namespace Rdi {
constexpr size_t kGi = 1;                     // RDI_GI, 16 bytes
constexpr size_t kStartPtm = kGi + 2;         // VOBU_S_PTM, 6 bytes
constexpr size_t kRecordTime = kStartPtm + 9; // VOBU_REC_TM, 5 bytes
constexpr size_t kDciCci = kGi + 16;          // 8 bytes
constexpr size_t kManufacturerId = kDciCci + 8;    // 32 bytes
constexpr size_t kManufacturerData = kManufacturerId + 32;  // 1944 bytes
constexpr size_t kDataSize = kManufacturerData + 1944;     // then the reserved tail
}  // namespace Rdi

}  // namespace Ps

// The program-stream vocabulary of the movie stream: start codes, sizes, the mux clock and the
// RDI packet's fields; the time-stamp codecs are in format/TimeStamps.h. The multiplexer writes
// through these and the structural checker reads through them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/StreamIds.h"
#include "format/TimeStamps.h"

namespace Ps {

constexpr size_t kPackSize = 2048;
constexpr size_t kPackHeaderSize = 14;  // without stuffing
constexpr size_t kMaxPackStuffing = 7;
constexpr size_t kPesFixedHeaderSize = 9;  // start code, length, two flag bytes, header length
constexpr size_t kPesLengthEnd = 6;        // the packet length counts the bytes after this
constexpr size_t kPaddingHeaderSize = 6;

constexpr uint8_t kPackStart = StreamId::Pack;
constexpr uint8_t kSystemHeader = StreamId::SystemHeader;
constexpr uint8_t kPrivateStream1 = StreamId::PrivateStream1;
constexpr uint8_t kPaddingStream = StreamId::Padding;
constexpr uint8_t kPrivateStream2 = StreamId::PrivateStream2;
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

#include "PsPacket.h"

#include "format/AudioHeaders.h"
#include "format/StartCodeScanner.h"
#include "format/TimeStamps.h"
#include "format/BigEndian.h"

namespace quessa {
namespace {

constexpr size_t kStartCodeSize = 4;
constexpr size_t kLengthFieldEnd = 6;       // start code and the 16-bit length of a packet
constexpr size_t kMpeg2PackSize = 14;       // before its stuffing
constexpr size_t kMpeg1PackSize = 12;
constexpr size_t kMpeg2PesHeaderSize = 9;   // up to and including PES_header_data_length
constexpr size_t kMpeg1MaxStuffing = 16;

bool HasPesPayload(uint8_t id)
{
    return id == StreamId::PrivateStream1 || IsMpegAudioStream(id) || IsVideoStream(id);
}

// MPEG-2 PES header from byte 6 of a packet of `end` bytes; the payload offset, or 0 when bad.
size_t ParseMpeg2PesHeader(const uint8_t* p, size_t end, PsUnit& unit)
{
    if (end < kMpeg2PesHeaderSize)
        return 0;
    const uint8_t flags = p[7] >> 6;
    const size_t headerLength = p[8];
    const size_t payload = kMpeg2PesHeaderSize + headerLength;
    if (payload > end)
        return 0;
    if (flags & 0x2) {
        if (headerLength < Ps::kTimeStampSize)
            return 0;
        unit.pts = Ps::LoadTimeStamp(p + kMpeg2PesHeaderSize);
        if (flags & 0x1) {
            if (headerLength < 2 * Ps::kTimeStampSize)
                return 0;
            unit.dts = Ps::LoadTimeStamp(p + kMpeg2PesHeaderSize + Ps::kTimeStampSize);
        }
    }
    return payload;
}

// MPEG-1 packet header from byte 6: stuffing, STD buffer, time stamps; 0 when bad.
size_t ParseMpeg1PacketHeader(const uint8_t* p, size_t end, PsUnit& unit)
{
    size_t i = kLengthFieldEnd;
    for (size_t stuffing = 0; i < end && p[i] == 0xFF; ++i)
        if (++stuffing > kMpeg1MaxStuffing)
            return 0;
    if (i < end && (p[i] & 0xC0) == 0x40)  // STD buffer scale and size
        i += 2;
    if (i >= end)
        return 0;
    switch (p[i] >> 4) {
    case 0x2:
        if (i + Ps::kTimeStampSize > end)
            return 0;
        unit.pts = Ps::LoadTimeStamp(p + i);
        return i + Ps::kTimeStampSize;
    case 0x3:
        if (i + 2 * Ps::kTimeStampSize > end)
            return 0;
        unit.pts = Ps::LoadTimeStamp(p + i);
        unit.dts = Ps::LoadTimeStamp(p + i + Ps::kTimeStampSize);
        return i + 2 * Ps::kTimeStampSize;
    default:
        return p[i] == 0x0F ? i + 1 : 0;
    }
}

ParseResult ParsePes(const uint8_t* p, size_t end, PsUnit& unit)
{
    unit.kind = PsUnit::Kind::Pes;
    const bool mpeg2 = end > kLengthFieldEnd && (p[kLengthFieldEnd] & 0xC0) == 0x80;
    size_t payload = mpeg2 ? ParseMpeg2PesHeader(p, end, unit) : ParseMpeg1PacketHeader(p, end, unit);
    if (payload == 0)
        return ParseResult::Invalid;
    if (unit.streamId == StreamId::PrivateStream1 && payload < end) {
        unit.subStreamId = p[payload];
        const size_t subHeader = SubStreamHeaderSize(unit.subStreamId);
        unit.subHeader = p + payload;
        unit.subHeaderLength = payload + subHeader <= end ? subHeader : end - payload;
        payload += unit.subHeaderLength;
    }
    unit.payload = p + payload;
    unit.payloadLength = end - payload;
    return ParseResult::Unit;
}

ParseResult Need(size_t bytes, size_t& needed)
{
    needed = bytes;
    return ParseResult::NeedMore;
}

}  // namespace

ParseResult ParseUnit(const uint8_t* p, size_t size, PsUnit& unit, size_t& needed)
{
    static constexpr uint8_t kPrefix[] = {0x00, 0x00, 0x01};
    for (size_t i = 0; i < 3; ++i) {
        if (i == size)
            return Need(kStartCodeSize, needed);
        if (p[i] != kPrefix[i])
            return ParseResult::Invalid;
    }
    if (size < kStartCodeSize)
        return Need(kStartCodeSize, needed);
    unit = PsUnit{};
    unit.streamId = p[3];
    switch (unit.streamId) {
    case StreamId::EndCode:
        unit.kind = PsUnit::Kind::EndCode;
        unit.size = kStartCodeSize;
        return ParseResult::Unit;
    case StreamId::Pack: {
        if (size < kStartCodeSize + 1)
            return Need(kStartCodeSize + 1, needed);
        if ((p[4] >> 4) == 0x2) {
            unit.size = kMpeg1PackSize;
        } else if ((p[4] >> 6) == 0x1) {
            if (size < kMpeg2PackSize)
                return Need(kMpeg2PackSize, needed);
            unit.size = kMpeg2PackSize + (p[13] & 0x07);
        } else {
            return ParseResult::Invalid;
        }
        if (size < unit.size)
            return Need(unit.size, needed);
        unit.kind = PsUnit::Kind::Pack;
        return ParseResult::Unit;
    }
    default:
        break;
    }
    if (unit.streamId < StreamId::SystemHeader)
        return ParseResult::Invalid;
    if (size < kLengthFieldEnd)
        return Need(kLengthFieldEnd, needed);
    unit.size = kLengthFieldEnd + LoadBE16(p + 4);
    if (size < unit.size)
        return Need(unit.size, needed);
    if (unit.streamId == StreamId::SystemHeader) {
        unit.kind = PsUnit::Kind::SystemHeader;
        return ParseResult::Unit;
    }
    if (!HasPesPayload(unit.streamId))
        return ParseResult::Unit;  // padding, private stream 2, stream map, directory ...
    return ParsePes(p, unit.size, unit);
}

size_t FindUnitStart(const uint8_t* data, size_t size, size_t from)
{
    CStartCodeScanner scanner;
    for (size_t behind = from; (behind = scanner.Scan(data, size, behind)) != CStartCodeScanner::kNotFound;)
        if (behind >= from + kStartCodeSize)  // not a code the zeroed register made up
            return behind - kStartCodeSize;
    // A prefix cut by the end of the data: 00, 00 00 or 00 00 01.
    for (size_t i = size > from + 3 ? size - 3 : from; i < size; ++i) {
        bool prefix = true;
        for (size_t k = i; k < size && prefix; ++k)
            prefix = data[k] == (k - i < 2 ? 0x00 : 0x01);
        if (prefix)
            return i;
    }
    return size;
}

}  // namespace quessa

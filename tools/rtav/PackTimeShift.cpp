/*
 * Moves the clock of one 2048-byte pack and of the packets in it by the same number of ticks.
 * Shift first has Scr check the pack header, and leaves the pack untouched when there is none. It
 * then steps from packet to packet by their length fields, changing only time stamps that lie
 * wholly inside their packet.
 */
#include "PackTimeShift.h"

#include <algorithm>

#include "format/BigEndian.h"
#include "format/PackInspection.h"
#include "format/StreamIds.h"
#include "format/TimeStamps.h"

namespace rtavtool {

namespace {

constexpr uint32_t kPackStartCode = 0x000001u << 8 | StreamId::Pack;
constexpr size_t kScrOffset = 4;
constexpr size_t kStuffingByte = 13;
constexpr size_t kPacketStart = 6;  // start code, stream id and length
constexpr size_t kPtsOffset = 9;    // from the packet's start: behind the two flag bytes and the header length
constexpr uint8_t kMpeg2PesMarker = 0x80, kMarkerMask = 0xC0;
constexpr uint8_t kPtsFlag = 0x80, kDtsFlag = 0x40;
constexpr uint64_t kTicksPerTimeStamp = 300;

void ShiftTimeStamp(uint8_t* field, int64_t ticks)
{
    const int64_t moved = Ps::LoadTimeStamp(field) * static_cast<int64_t>(kTicksPerTimeStamp) + ticks;
    // The upper four bits of the first byte tell a PTS from a DTS and are written back as they
    // were. A stamp that would fall below 0 is held at 0.
    Ps::StoreTimeStamp(field, field[0] >> 4, std::max<int64_t>(moved, 0));
}

}  // namespace

std::optional<int64_t> PackTimeShift::Scr(std::span<const uint8_t, kSize> pack)
{
    if (LoadBE32(pack.data()) != kPackStartCode || !Ps::IsScrField(pack.data() + kScrOffset))
        return std::nullopt;
    return Ps::LoadScr(pack.data() + kScrOffset);
}

void PackTimeShift::Shift(std::span<uint8_t, kSize> pack, int64_t ticks)
{
    if (ticks == 0)
        return;  // a range that needs no shift: its packs are not read
    const std::optional<int64_t> scr = Scr(pack);
    if (!scr)
        return;
    Ps::StoreScr(pack.data() + kScrOffset, std::max<int64_t>(*scr + ticks, 0));
    // The low three bits count the stuffing bytes: 0xF8 means none, so the first packet is at 14.
    size_t at = kStuffingByte + 1 + (pack[kStuffingByte] & 0x07);
    // A system header has the same start code and length layout, so the walk steps over it too.
    while (at + kPacketStart <= kSize && LoadBE24(pack.data() + at) == 0x000001) {
        const uint8_t id = pack[at + 3];
        const size_t end = at + kPacketStart + LoadBE16(pack.data() + at + 4);
        if (id == StreamId::EndCode || end > kSize)
            return;
        const uint8_t* flags = pack.data() + at + kPacketStart;
        if (Ps::HasScramblingBits(id) && end >= at + kPtsOffset && (flags[0] & kMarkerMask) == kMpeg2PesMarker) {
            // A DTS is stored behind the PTS, so its flag counts only together with the PTS flag.
            const bool pts = flags[1] & kPtsFlag, dts = (flags[1] & kDtsFlag) && pts;
            if (pts && end >= at + kPtsOffset + Ps::kTimeStampSize)
                ShiftTimeStamp(pack.data() + at + kPtsOffset, ticks);
            if (dts && end >= at + kPtsOffset + 2 * Ps::kTimeStampSize)
                ShiftTimeStamp(pack.data() + at + kPtsOffset + Ps::kTimeStampSize, ticks);
        }
        at = end;
    }
}

}  // namespace rtavtool

#include "repair/MoviePack.h"

#include "tolvane/PackFields.h"

namespace MoviePack {
namespace {

constexpr size_t kScrOffset = 4;
constexpr size_t kMuxRateEnd = 12;  // the rate's last byte ends with two marker bits
constexpr size_t kStuffingByte = 13;
constexpr size_t kPacketHeaderSize = Ps::kPesLengthEnd;  // start code, stream id and length
constexpr uint8_t kMpeg2PesMarker = 0x80;                // '10' in the first flag byte
constexpr uint8_t kFirstPacketId = StreamId::SystemHeader;  // below it: pack and end codes
constexpr size_t kRdiGiEnd = Ps::Rdi::kGi + 16;

bool IsPackHeader(std::span<const uint8_t> p)
{
    return LoadBE32(p.data()) == (0x100u | Ps::kPackStart) && Ps::IsScrField(p.data() + kScrOffset) &&
           (p[kMuxRateEnd] & 0x03) == 0x03;
}

// The payload of the video packet in `packet` (its header included), or nothing without an
// MPEG-2 PES header that fits.
std::optional<std::span<const uint8_t>> VideoPayload(std::span<const uint8_t> packet)
{
    if (packet.size() < Ps::kPesFixedHeaderSize || (packet[kPacketHeaderSize] & 0xC0) != kMpeg2PesMarker)
        return std::nullopt;
    const size_t start = Ps::kPesFixedHeaderSize + packet[Ps::kPesFixedHeaderSize - 1];
    if (start > packet.size())
        return std::nullopt;
    return packet.subspan(start);
}

std::optional<Rdi> ReadRdi(std::span<const uint8_t> data)
{
    if (data.size() < kRdiGiEnd || data[0] != Ps::kRdiSubStream)
        return std::nullopt;
    Rdi rdi;
    rdi.startPtm = LoadPtm(data.data() + Ps::Rdi::kStartPtm);
    rdi.recorded.Unpack(data.data() + Ps::Rdi::kRecordTime);
    return rdi;
}

}  // namespace

bool Read(std::span<const uint8_t> pack, Content& content)
{
    content.rdi.reset();
    content.video.clear();
    if (pack.size() != Ps::kPackSize || !IsPackHeader(pack))
        return false;
    content.scr = Ps::LoadScr(pack.data() + kScrOffset);
    size_t at = Ps::kPackHeaderSize + (pack[kStuffingByte] & 0x07);
    while (at < pack.size()) {
        if (pack.size() - at < kPacketHeaderSize || LoadBE24(pack.data() + at) != 1 || pack[at + 3] < kFirstPacketId)
            return false;
        const uint8_t id = pack[at + 3];
        const size_t length = kPacketHeaderSize + LoadBE16(pack.data() + at + 4);
        if (length > pack.size() - at)
            return false;
        const std::span<const uint8_t> packet = pack.subspan(at, length);
        if (id == StreamId::VideoFirst) {
            const auto payload = VideoPayload(packet);
            if (!payload)
                return false;
            content.video.push_back(*payload);
        } else if (id == StreamId::PrivateStream2 && !content.rdi) {
            content.rdi = ReadRdi(packet.subspan(kPacketHeaderSize));
        }
        at += length;
    }
    return true;
}

}  // namespace MoviePack

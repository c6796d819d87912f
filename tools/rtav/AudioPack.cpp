/*
 * Finds the audio packet in a 2048-byte pack and rewrites the pack so that only part of its audio
 * stays. Find walks the packets, Read measures one and rejects what is not audio, and the result
 * holds offsets, not bytes. Audio and Keep therefore need the pack that Find looked at, and once
 * Keep has rewritten it the offsets no longer describe it, so a further cut needs a new Find.
 */
#include "AudioPack.h"

#include <algorithm>
#include <array>

#include "format/AudioHeaders.h"
#include "format/BigEndian.h"
#include "format/StreamIds.h"
#include "format/TimeStamps.h"

namespace rtavtool {

namespace {

constexpr uint32_t kPackStartCode = 0x000001u << 8 | StreamId::Pack;
constexpr uint8_t kMpeg2PackMarker = 0x40, kMpeg2PesMarker = 0x80, kMarkerMask = 0xC0;
constexpr size_t kPackHeaderSize = 14;  // without stuffing
constexpr size_t kStuffingByte = 13;
constexpr size_t kMaxPackStuffing = 7;
constexpr uint8_t kStuffingBits = 0x07;
constexpr size_t kPacketStart = 6;       // start code, stream id and length
constexpr size_t kTimeStampFlags = 7;    // from the packet's start
constexpr size_t kHeaderLength = 8;
constexpr size_t kHeaderData = 9;
constexpr uint8_t kPtsFlag = 0x80, kDtsFlag = 0x40, kOtherFlags = 0x3F;
constexpr uint8_t kFill = 0xFF;
// Behind the sub-stream id: the frame count, then the first-access-unit pointer, which counts
// from the byte after it, that byte being 1 (0: no frame starts in the packet).
constexpr size_t kFrameCount = 1, kPointer = 2, kBehindPointer = 4;
constexpr size_t kLpcmFormat = 5;

}  // namespace

std::optional<AudioPack> AudioPack::Find(std::span<const uint8_t, kSize> pack)
{
    if (LoadBE32(pack.data()) != kPackStartCode || (pack[4] & kMarkerMask) != kMpeg2PackMarker)
        return std::nullopt;
    std::optional<AudioPack> found;
    bool others = false;
    size_t at = kPackHeaderSize + (pack[kStuffingByte] & kStuffingBits);
    // Each step moves on by at least the 6 header bytes, so the walk ends, at the latest where no
    // packet header fits.
    while (at + kPacketStart <= kSize && LoadBE24(pack.data() + at) == 0x000001) {
        const uint8_t id = pack[at + 3];
        const size_t end = at + kPacketStart + LoadBE16(pack.data() + at + 4);
        if (id == StreamId::EndCode || end > kSize)
            break;
        if (id != StreamId::Padding) {
            std::optional<AudioPack> audio = found ? std::nullopt : Read(pack, at, end);
            others = others || !audio;
            if (audio)
                found = audio;
        }
        at = end;
    }
    if (found)
        found->m_alone = !others;
    return found;
}

std::optional<AudioPack> AudioPack::Read(std::span<const uint8_t, kSize> pack, size_t at, size_t end)
{
    const uint8_t id = pack[at + 3];
    // The length test has to come before the marker test: a packet's first 6 bytes may end the
    // pack, and the marker byte would then lie outside it.
    if ((!IsMpegAudioStream(id) && id != StreamId::PrivateStream1) || end < at + kHeaderData ||
        (pack[at + kPacketStart] & kMarkerMask) != kMpeg2PesMarker)
        return std::nullopt;
    AudioPack audio;
    audio.m_packetAt = at;
    audio.m_subHeaderAt = at + kHeaderData + pack[at + kHeaderLength];
    audio.m_audioAt = audio.m_subHeaderAt;
    audio.m_audioEnd = end;
    audio.m_stream = static_cast<uint16_t>(id << 8);
    if (id == StreamId::PrivateStream1) {
        if (audio.m_subHeaderAt >= end)
            return std::nullopt;
        const uint8_t sub = pack[audio.m_subHeaderAt];
        const bool ac3 = sub >= SubStreamId::Ac3First && sub <= SubStreamId::Ac3Last;
        const bool lpcm = sub >= SubStreamId::LpcmFirst && sub <= SubStreamId::LpcmLast;
        audio.m_coding = ac3 ? Coding::Ac3 : Coding::Lpcm;
        audio.m_stream |= sub;
        audio.m_audioAt += SubStreamHeaderSize(sub);
        if (!(ac3 || lpcm) || audio.m_audioAt > end)
            return std::nullopt;  // another sub-stream (subtitles, say), or a cut header
        const size_t pointer = LoadBE16(pack.data() + audio.m_subHeaderAt + kPointer);
        // Pointer 1 means the byte right behind the pointer. With a 7-byte sub-stream header, 4
        // names audio offset 0: 4 + 4 - 1 = 7. A pointer into the header or past the packet counts
        // as no frame.
        const size_t pointed = audio.m_subHeaderAt + kBehindPointer + pointer - 1;
        if (pointer != 0 && pointed >= audio.m_audioAt && pointed < end)
            audio.m_pointedFrame = pointed - audio.m_audioAt;
        if (lpcm)
            audio.m_lpcmFormat = pack[audio.m_subHeaderAt + kLpcmFormat];
    }
    // Refuses an MPEG audio header that runs past its packet, which keeps audioSize() from
    // wrapping below zero.
    if (audio.m_audioAt > end)
        return std::nullopt;
    return audio;
}

std::span<const uint8_t> AudioPack::Audio(std::span<const uint8_t, kSize> pack) const
{
    return pack.subspan(m_audioAt, m_audioEnd - m_audioAt);
}

void AudioPack::Keep(std::span<uint8_t, kSize> pack, size_t from, size_t to, std::optional<size_t> firstFrame) const
{
    // The packet is put together apart from the pack, since writing in place could overwrite bytes
    // still to be copied. `to` must not exceed audioSize().
    std::array<uint8_t, kSize> packet{};
    size_t size = 0;
    if (from < to) {
        size = m_audioAt - m_packetAt;
        std::copy_n(pack.begin() + static_cast<ptrdiff_t>(m_packetAt), size, packet.begin());
        std::copy(pack.begin() + static_cast<ptrdiff_t>(m_audioAt + from),
                  pack.begin() + static_cast<ptrdiff_t>(m_audioAt + to), packet.begin() + static_cast<ptrdiff_t>(size));
        size += to - from;
        // Counted from the first byte kept: a cut front starts on a frame, hence 0; otherwise
        // firstFrame must lie before `to` (300 with `to` 200 leaves none).
        const std::optional<size_t> first =
            from > 0 ? std::optional<size_t>(0) : firstFrame && *firstFrame < to ? firstFrame : std::nullopt;
        uint8_t& flags = packet[kTimeStampFlags];
        // Fields announced by other flags follow the time stamps, and stuffing must come after
        // them, so a header with such fields stays as it is.
        if (!first && (flags & kPtsFlag) && !(flags & kOtherFlags)) {
            // The time stamps give way to header stuffing, so that the header keeps its length.
            const size_t stamps = (flags & kDtsFlag ? 2 : 1) * Ps::kTimeStampSize;
            std::fill_n(packet.begin() + kHeaderData, std::min<size_t>(stamps, packet[kHeaderLength]), kFill);
            flags &= static_cast<uint8_t>(~(kPtsFlag | kDtsFlag));
        }
        if (m_coding != Coding::Mpeg) {
            const size_t sub = m_subHeaderAt - m_packetAt;
            const size_t behind = m_audioAt - m_subHeaderAt - kBehindPointer;
            const uint8_t frames = packet[sub + kFrameCount];
            // Dropping bytes at the end takes one frame off the count (5 becomes 4), but 1 stays 1
            // while a frame still starts here.
            const uint8_t droppedAtEnd = to < audioSize() && frames > 1 ? 1 : 0;
            packet[sub + kFrameCount] = first ? static_cast<uint8_t>(frames - droppedAtEnd) : 0;
            // The reverse of the sum in Read: behind a 7-byte header, a frame at offset 0 gives 3
            // + 0 + 1 = 4.
            StoreBE16(packet.data() + sub + kPointer, static_cast<uint16_t>(first ? behind + *first + 1 : 0));
        }
        StoreBE16(packet.data() + 4, static_cast<uint16_t>(size - kPacketStart));
    }
    // Everything behind the 14 bytes is rewritten, so packets beside this one are lost: alone()
    // has to be checked before. A size of 2030 leaves 4 bytes, all stuffing; 2000 leaves 34, a
    // padding packet of 6 header bytes and 28 of fill. A gap above 7 has room for that header.
    const size_t gap = kSize - kPackHeaderSize - size;
    const size_t stuffing = gap <= kMaxPackStuffing ? gap : 0;
    const size_t padding = gap - stuffing;
    pack[kStuffingByte] = static_cast<uint8_t>((pack[kStuffingByte] & ~kStuffingBits) | stuffing);
    auto out = pack.begin() + kPackHeaderSize;
    out = std::fill_n(out, stuffing, kFill);
    out = std::copy_n(packet.begin(), size, out);
    if (padding) {
        const std::array<uint8_t, kPacketStart> header{0x00, 0x00, 0x01, StreamId::Padding,
                                                       static_cast<uint8_t>((padding - kPacketStart) >> 8),
                                                       static_cast<uint8_t>(padding - kPacketStart)};
        out = std::copy(header.begin(), header.end(), out);
        std::fill_n(out, padding - kPacketStart, kFill);
    }
}

}  // namespace rtavtool

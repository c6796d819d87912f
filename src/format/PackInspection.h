// What a 2048-byte sector of a movie file holds, for a reader that copies packs without decoding
// them: a pack, or not (a damaged sector), and whether the PES packets in it are scrambled
// (PES_scrambling_control, bits 5-4 of the byte after the packet length, set by recorders that
// protect a recording against copying).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "format/ByteReader.h"
#include "format/StreamIds.h"

namespace Ps {

enum class PackState { NotAPack, Clear, Scrambled };

// The packets of the three kinds a recording's movie file carries them in all have the MPEG-2 PES
// header with the scrambling bits; padding and private stream 2 (the RDI packets) have none.
inline bool HasScramblingBits(uint8_t streamId)
{
    return streamId == StreamId::PrivateStream1 || IsMpegAudioStream(streamId) || IsVideoStream(streamId);
}

// An MPEG-2 pack header (start code, '01' marker bits, stuffing) and the packets behind it,
// which must end inside the sector; a start code that is no packet's ends the walk.
inline PackState InspectPack(std::span<const uint8_t> sector)
{
    constexpr uint32_t kStartCodePrefix = 0x000001;
    constexpr uint8_t kMpeg2Marker = 0x40, kMarkerMask = 0xC0;
    constexpr uint8_t kScramblingMask = 0x30, kPesMarker = 0x80;
    constexpr size_t kPackFieldsAfterStartCode = 9;  // SCR, mux rate; then the stuffing length
    try {
        ByteReader r(sector);
        if (r.u32() != (kStartCodePrefix << 8 | StreamId::Pack) || (r.peek() & kMarkerMask) != kMpeg2Marker)
            return PackState::NotAPack;
        r.skip(kPackFieldsAfterStartCode);
        r.skip(r.u8() & 0x07);
        while (r.remaining() >= 6 && (r.u24() == kStartCodePrefix)) {
            const uint8_t id = r.u8();
            if (id == StreamId::EndCode)
                break;
            ByteReader packet = r.sub(r.u16());
            if (HasScramblingBits(id) && packet.remaining() > 0) {
                const uint8_t flags = packet.u8();
                if ((flags & kMarkerMask) == kPesMarker && (flags & kScramblingMask) != 0)
                    return PackState::Scrambled;
            }
        }
        return PackState::Clear;
    } catch (const CWin32Exception&) {
        return PackState::NotAPack;  // a packet runs past the sector
    }
}

}  // namespace Ps

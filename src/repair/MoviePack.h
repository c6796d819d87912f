// One 2048-byte pack of VR_MOVIE.VRO as read back without the management information: its SCR,
// the RDI packet that opens a VOBU, and the payloads of the video packets.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "format/BigEndian.h"

namespace MoviePack {

// RDI_GI of the RDI packet: the VOBU's start presentation time and the VOB's recording time.
struct Rdi {
    uint64_t startPtm = 0;  // 27 MHz
    RecordTime recorded;
};

struct Content {
    int64_t scr = 0;  // 27 MHz
    std::optional<Rdi> rdi;
    // The payload of every packet of the video stream, in pack order: spans of the pack read.
    std::vector<std::span<const uint8_t>> video;
};

// Reads `pack` (2048 bytes) into `content`. False for bytes that are no pack: no MPEG-2 pack
// header, a packet that does not start where the one before it ends or runs past the pack, or a
// video packet without an MPEG-2 PES header.
bool Read(std::span<const uint8_t> pack, Content& content);

}  // namespace MoviePack

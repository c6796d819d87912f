// What the movie file's packs carry of a VOB's streams: 10.08 Mbit/s of 2048-byte packs, less
// what the packs spend on themselves. A source whose video and audio need more is refused before
// anything is written: multiplexed anyway, its pictures would arrive ever later after their
// decoding times.
#pragma once

#include <cstdint>

#include "rtav/rtav.h"

namespace PackRate {

// The highest video bit rate the packs carry beside `audio`, for video of `framePeriod` (90 kHz
// ticks per frame). Per second of the VOB the packs pay:
//  - an RDI pack (which also holds the system header) for every VOBU, and at most one pack whose
//    video packet ends short, since a VOBU's video starts a packet of its own: two packs per
//    VOBU, VOBUs lasting 0.4 s at least;
//  - a pack header (14 bytes) and a PES header (9 bytes) in every other pack, so that a video
//    pack carries 2025 bytes, and a PTS and a DTS (10 bytes) for every picture, two pictures a
//    frame for field pictures;
//  - audio in packs of its own: MPEG audio 2020 bytes a pack (with its PTS), AC-3 2016 (behind
//    its 4-byte sub-stream header), LPCM the whole sample groups its packs carry (2008 bytes of
//    16-bit stereo).
// With 9.8 Mbit/s of video that leaves about 80 kbit/s for audio. No limit (UINT32_MAX) for a
// frame period or an LPCM format that gives no stream to count.
uint32_t MaxVideoBitRate(const RtavAudioInfo& audio, int32_t framePeriod);

}  // namespace PackRate

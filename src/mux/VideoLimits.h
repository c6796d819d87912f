// The limits a recording puts on a source's video (and its audio's sampling frequency), and the
// particulars of a refusal in words: the value found, the values allowed and an ffmpeg remedy,
// as RtavGetLastErrorText shows them after the code's message.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "rtav/rtav.h"

namespace VideoLimits {

constexpr int kFramePeriod525 = 3003;  // 29.97 Hz in 90 kHz ticks
constexpr int kFramePeriod625 = 3600;  // 25 Hz
constexpr uint32_t kMpeg1MaxBitRate = 1856000;
constexpr uint32_t kMpeg2MaxBitRate = 9800000;
// MPEG-2 pictures are one of these wide at full height, or 352 wide at half height.
constexpr std::array kMpeg2Widths = {720, 704, 544, 480, 352};
constexpr int kHalfWidth = 352;
// MPEG-1 pel_aspect_ratio codes of a 4:3 and a 16:9 picture at 352 wide.
constexpr int kMpeg1Pel525Normal = 12, kMpeg1Pel525Wide = 6, kMpeg1Pel625Normal = 8, kMpeg1Pel625Wide = 3;
constexpr int kSamplingFrequency = 48000;

inline int FullHeight(bool lines625) { return lines625 ? 576 : 480; }

// `limit` is the format's for this video, `fitting` the highest rate that also fits beside the
// source's audio in the packs (at most `limit`).
std::string BitRate(const RtavVideoInfo& video, uint32_t limit, uint32_t fitting);
std::string Size(const RtavVideoInfo& video, bool lines625);
std::string Aspect(const RtavVideoInfo& video, bool lines625);
std::string FrameRate(const RtavVideoInfo& video);
std::string Coding(const RtavVideoInfo& video);
std::string SamplingFrequency(const RtavAudioInfo& audio);

}  // namespace VideoLimits

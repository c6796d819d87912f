// Stream attributes in words: "MPEG-2 720x480 16:9, 525 lines", "AC-3 2ch 448 kbit/s".
#pragma once

#include <string>

#include "format/AudioHeaders.h"
#include "rtav/rtav.h"

namespace rtavtool {

// The channel code of two independent mono channels.
constexpr uint32_t kDualMonoChannelCode = AudioAttribute::kChannelsDualMono;

std::string VideoCodingName(const RtavVideoAttributes& video);
std::string AspectName(const RtavVideoAttributes& video);
uint32_t LineCount(const RtavVideoAttributes& video);
std::string DescribeVideo(const RtavVideoAttributes& video);

// "AC-3", "MPEG audio", "LPCM", or "coding N" for a code the recording does not write.
std::string AudioCodingName(const RtavAudioAttributes& audio);
// The number of channels; 2 for dual mono.
uint32_t ChannelCount(const RtavAudioAttributes& audio);
std::string DescribeAudio(const RtavAudioAttributes& audio);

}  // namespace rtavtool

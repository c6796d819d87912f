#include "StreamDescription.h"

namespace rtavtool {

std::string VideoCodingName(const RtavVideoAttributes& video) { return video.mpeg2 ? "MPEG-2" : "MPEG-1"; }

std::string AspectName(const RtavVideoAttributes& video) { return video.wide ? "16:9" : "4:3"; }

uint32_t LineCount(const RtavVideoAttributes& video) { return video.lines625 ? 625 : 525; }

std::string DescribeVideo(const RtavVideoAttributes& video)
{
    const std::string size =
        video.width ? std::to_string(video.width) + "x" + std::to_string(video.height) : "unknown size";
    return VideoCodingName(video) + " " + size + " " + AspectName(video) + ", " + std::to_string(LineCount(video)) +
           " lines";
}

std::string AudioCodingName(const RtavAudioAttributes& audio)
{
    switch (audio.coding) {
    case Ac3::kAttributeCoding:
        return "AC-3";
    case MpegAudio::kAttributeCoding:
        return "MPEG audio";
    case Lpcm::kAttributeCoding:
        return "LPCM";
    default:
        return "coding " + std::to_string(audio.coding);
    }
}

uint32_t ChannelCount(const RtavAudioAttributes& audio)
{
    return audio.channels == kDualMonoChannelCode ? 2 : audio.channels + 1;
}

std::string DescribeAudio(const RtavAudioAttributes& audio)
{
    std::string text = AudioCodingName(audio) + " ";
    text += audio.channels == kDualMonoChannelCode ? "dual mono" : std::to_string(ChannelCount(audio)) + "ch";
    if (audio.bitRate)
        text += " " + std::to_string(audio.bitRate) + " kbit/s";
    return text;
}

}  // namespace rtavtool

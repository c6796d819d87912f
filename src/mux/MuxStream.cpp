#include "mux/MuxStream.h"

#include "format/StreamIds.h"
#include "mux/Mux.h"

namespace {

// The multiplexer names private stream 1's streams by their sub-stream ids.
constexpr uint32_t kVideoStreamId = StreamId::VideoFirst;
constexpr uint32_t kMpegAudioStreamId = StreamId::AudioFirst;
constexpr uint32_t kAc3StreamId = SubStreamId::Ac3First;
constexpr uint32_t kLpcmStreamId = SubStreamId::LpcmFirst;

uint32_t AudioStreamId(int32_t kind)
{
    switch (kind) {
    case RTAV_AUDIO_AC3:
        return kAc3StreamId;
    case RTAV_AUDIO_LPCM:
        return kLpcmStreamId;
    default:
        return kMpegAudioStreamId;
    }
}

}  // namespace

CMuxStream::CMuxStream(IMuxInput* input, uint32_t streamId) : m_pInput(input)
{
    m_desc.streamId = streamId;
    m_desc.user = this;
    m_desc.input = &CMux::OnInput;
}

CVideoMuxStream::CVideoMuxStream(IMuxInput* input, const RtavVideoInfo& info)
    : CMuxStream(input, kVideoStreamId), m_videoInfo(info)
{
    m_desc.bufferSize = BufferSize(info);
    m_desc.bitRate = static_cast<uint32_t>(info.bitRate);
}

uint32_t CVideoMuxStream::BufferSize(const RtavVideoInfo& info)
{
    constexpr int kSimple = 1, kMain = 2;
    constexpr int kLow = 1, kMainLevel = 2, kHigh = 4;
    if (info.mpegVersion == 1)
        return 47104;
    if (info.mpegVersion != 2)
        return 0;
    if (info.profile == kMain)
        return info.level == kLow ? 65536 : info.level == kMainLevel ? 235520 : 6144;
    if (info.profile == kSimple && info.level >= kLow && info.level <= kHigh)
        return 235520;
    return 6144;
}

CAudioMuxStream::CAudioMuxStream(IMuxInput* input, const RtavAudioInfo& info)
    : CMuxStream(input, AudioStreamId(info.kind)), m_audioInfo(info)
{
    m_desc.bufferSize = kBufferSize;
    if (info.kind == RTAV_AUDIO_LPCM) {
        m_desc.bitRate = static_cast<uint32_t>(info.samplingFrequency * info.channels * info.bitsPerSample);
        m_desc.lpcmPayloadPerPack = LpcmPayloadPerPack(info);
    } else {
        m_desc.bitRate = static_cast<uint32_t>(info.bitRate);
    }
}

uint32_t CAudioMuxStream::LpcmPayloadPerPack(const RtavAudioInfo& info)
{
    const int groupBits = 2 * info.channels * info.bitsPerSample;
    if (groupBits <= 0)
        return 0;
    const int groups = 16080 / groupBits;
    return static_cast<uint32_t>(groups * groupBits / 8);
}

#include "mux/MuxStream.h"

#include "format/AudioHeaders.h"
#include "format/SequenceHeader.h"
#include "format/StreamIds.h"
#include "mux/Mux.h"

namespace {

constexpr uint32_t kVideoStreamId = StreamId::VideoFirst;

// How the multiplexer names an audio kind's stream (private stream 1's by their sub-stream
// ids) and the decoder buffer it has.
struct AudioStreamFacts {
    uint32_t streamId;
    uint32_t bufferSize;
};

AudioStreamFacts FactsOf(int32_t kind)
{
    switch (kind) {
    case RTAV_AUDIO_AC3:
        return {SubStreamId::Ac3First, Ac3::kDecoderBufferSize};
    case RTAV_AUDIO_LPCM:
        return {SubStreamId::LpcmFirst, Lpcm::kDecoderBufferSize};
    default:
        return {StreamId::AudioFirst, MpegAudio::kDecoderBufferSize};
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
    m_desc.bufferSize = Video::DecoderBufferSize(info.mpegVersion, info.profile, info.level);
    m_desc.bitRate = static_cast<uint32_t>(info.bitRate);
}

CAudioMuxStream::CAudioMuxStream(IMuxInput* input, const RtavAudioInfo& info)
    : CMuxStream(input, FactsOf(info.kind).streamId), m_audioInfo(info)
{
    m_desc.bufferSize = FactsOf(info.kind).bufferSize;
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

#include "mux/MuxStream.h"

#include "format/SequenceHeader.h"
#include "format/StreamIds.h"
#include "mux/AudioKind.h"
#include "mux/Mux.h"

namespace {

constexpr uint32_t kVideoStreamId = StreamId::VideoFirst;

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
    : CMuxStream(input, AudioKind::Of(info.kind).streamId), m_audioInfo(info)
{
    const AudioKind& kind = AudioKind::Of(info.kind);
    m_desc.bufferSize = kind.decoderBufferSize;
    m_desc.bitRate = kind.bitRate(info);
    if (info.kind == RTAV_AUDIO_LPCM)
        m_desc.lpcmPayloadPerPack = LpcmPayloadPerPack(info);
}

uint32_t CAudioMuxStream::LpcmPayloadPerPack(const RtavAudioInfo& info)
{
    const int groupBits = 2 * info.channels * info.bitsPerSample;
    if (groupBits <= 0)
        return 0;
    const int groups = 16080 / groupBits;
    return static_cast<uint32_t>(groups * groupBits / 8);
}

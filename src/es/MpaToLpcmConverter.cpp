#include "es/MpaToLpcmConverter.h"

namespace {

constexpr uint32_t kBytesPerSampleFrame = 4;  // two channels of 16 bits

}  // namespace

CMpaToLpcmConverter::CMpaToLpcmConverter(CFirnel& firnel) : m_decoder(firnel)
{
    m_mpegAudio.SetConsumer(&m_frameSink);
    ConfigureLpcm();
    m_decoder.Open();
}

int CMpaToLpcmConverter::PutData(const uint8_t* data, uint32_t length, int64_t pts, int64_t dts)
{
    return m_mpegAudio.PutData(data, length, pts, dts);
}

void CMpaToLpcmConverter::EndOfStream(bool abort) { m_mpegAudio.EndOfStream(abort); }

void CMpaToLpcmConverter::Reset()
{
    m_mpegAudio.Reset();
    m_ahead.Drop();
    m_lpcm.Reset();
    ConfigureLpcm();
}

void CMpaToLpcmConverter::ConfigureLpcm()
{
    m_lpcm.SetBlockStartTimeStamps(true);  // the decoded PCM starts at each frame's stamp
    m_lpcm.FollowRecordingStart(false);    // of frames the MPEG audio side has kept already
}

void CMpaToLpcmConverter::SetStartTime(int64_t startTime)
{
    m_lpcm.SetStartTime(startTime);
    m_mpegAudio.SetStartTime(startTime);
}

void CMpaToLpcmConverter::SetMaster(CAuProvider* master)
{
    m_lpcm.SetMaster(master);
    m_mpegAudio.SetMaster(master);
}

void CMpaToLpcmConverter::SetFormat(int32_t samplingFrequency, int32_t channels, int32_t bitsPerSample, bool dualMono)
{
    m_lpcm.SetFormat(samplingFrequency, channels, bitsPerSample, dualMono);
}

void CMpaToLpcmConverter::Deliver(const CAheadDecoder::Tag& tag, const uint8_t* pcm, uint32_t bytes)
{
    m_lpcm.RecordTimeStamps(tag.pts, tag.dts);
    m_lpcm.m_nOffset = tag.offset;
    m_lpcm.PutData(pcm, bytes, tag.pts, tag.dts);
}

int CMpaToLpcmConverter::CAuConsumerImpl::PutAu(CAccessUnit* unit)
{
    auto& frame = static_cast<CAudioAU&>(*unit);
    m_owner.m_ahead.Put(frame.Data(), frame.Length(), static_cast<uint32_t>(frame.m_nSamplesPerFrame) * kBytesPerSampleFrame,
                        {frame.m_nPts, frame.m_nDts, m_owner.m_mpegAudio.Offset()});
    return 1;
}

void CMpaToLpcmConverter::CAuConsumerImpl::EndOfStream(bool abort)
{
    if (abort)
        m_owner.m_ahead.Drop();
    else
        m_owner.m_ahead.Flush();
    m_owner.m_lpcm.EndOfStream(abort);
}

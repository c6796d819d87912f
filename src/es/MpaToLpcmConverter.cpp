#include "es/MpaToLpcmConverter.h"

#include <utility>

#include "format/BigEndian.h"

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

int CMpaToLpcmConverter::CAuConsumerImpl::PutAu(CAccessUnit* unit)
{
    auto& frame = static_cast<CAudioAU&>(*unit);
    CLpcmAuProvider& lpcm = m_owner.m_lpcm;
    lpcm.RecordTimeStamps(frame.m_nPts, frame.m_nDts);
    lpcm.m_nOffset = m_owner.m_mpegAudio.Offset();
    m_pcm.resize(static_cast<size_t>(frame.m_nSamplesPerFrame) * kBytesPerSampleFrame);
    const uint32_t count = m_owner.m_decoder.Decode(frame.Data(), frame.Length(), m_pcm.data(),
                                                    static_cast<uint32_t>(m_pcm.size()));
    if (count > 0) {
        SwapWordBytes(m_pcm.data(), count);  // the decoder's samples come least significant byte first
        lpcm.PutData(m_pcm.data(), count, frame.m_nPts, frame.m_nDts);
    }
    return 1;
}

void CMpaToLpcmConverter::CAuConsumerImpl::EndOfStream(bool abort) { m_owner.m_lpcm.EndOfStream(abort); }

#include "es/LpcmAuProvider.h"

#include <cstdlib>

#include "format/AudioHeaders.h"
#include "platform/Errors.h"
#include "platform/Win32Exception.h"

namespace {

constexpr int64_t kClock = 27000000;
constexpr uint8_t kHeaderByte2 = 0x80;

}  // namespace

void CLpcmAuProvider::SetFormat(int32_t samplingFrequency, int32_t channels, int32_t bitsPerSample, bool dualMono)
{
    if (samplingFrequency <= 0 || channels <= 0 || bitsPerSample <= 0)
        RaiseError(Win32Error::InvalidParameter);
    m_nSamplingFrequency = samplingFrequency;
    m_nChannels = channels;
    m_nBitsPerSample = bitsPerSample;
    m_nSamplesPerFrame = samplingFrequency == 96000 ? 160 : 80;
    m_nFrameBytes = m_nSamplesPerFrame * channels * bitsPerSample / 8;
    m_nHeaderByte0 = 0;
    m_nHeaderByte1 = Lpcm::FormatByte({static_cast<uint32_t>(bitsPerSample), static_cast<uint32_t>(samplingFrequency),
                                       static_cast<uint32_t>(channels), dualMono});
    m_nHeaderByte2 = kHeaderByte2;
}

void CLpcmAuProvider::ResetState()
{
    CAudioFrameProvider::ResetState();
    m_nChannels = 0;
    m_nBitsPerSample = 0;
    m_nFrameBytes = 0;
    m_nHeaderByte0 = 0;
    m_nHeaderByte1 = 0;
    m_nHeaderByte2 = 0;
    m_bBlockStartTimeStamps = false;
    m_nFrameNumber = 0;
    m_bStamped = false;
}

bool CLpcmAuProvider::FollowsTheSamples(int64_t pts, uint32_t blockLength) const
{
    const int64_t counted = m_nSampleCounter * kClock / m_nSamplingFrequency + m_nTimeOrigin;
    const int64_t blockSamples = int64_t{blockLength} * 8 / (int64_t{m_nBitsPerSample} * m_nChannels);
    return std::abs(pts - m_nFirstPts - counted) <= blockSamples * kClock / m_nSamplingFrequency;
}

void CLpcmAuProvider::CutData(const uint8_t* data, uint32_t length, int64_t pts, int64_t)
{
    if (m_nFrameBytes <= 0)
        RaiseError(Win32Error::InvalidParameter);
    const uint32_t used = CompletePending(data, length);
    if (m_pPending)
        return;
    if (used > 0 && pts != kNoTimeStamp && m_bBlockStartTimeStamps) {
        // The stamp was the block's first byte; move it to the first byte left.
        const int64_t samples = int64_t{used} * 8 / (int64_t{m_nBitsPerSample} * m_nChannels);
        pts += samples * kClock / m_nSamplingFrequency;
    }
    bool ptsUsed = false;
    for (uint32_t i = used; i < length;) {
        CItemRef<CLpcmAU> unit(new CLpcmAU);
        const uint32_t take = std::min(static_cast<uint32_t>(m_nFrameBytes), length - i);
        unit->Append(data + i, take);
        i += take;
        unit->m_nExpectedLength = static_cast<uint32_t>(m_nFrameBytes);
        unit->m_header = {static_cast<uint8_t>(m_nHeaderByte0 | m_nFrameNumber), m_nHeaderByte1, m_nHeaderByte2};
        m_nFrameNumber = (m_nFrameNumber + 1) % kFrameNumbers;
        unit->m_nSamplesPerFrame = m_nSamplesPerFrame;
        if (pts != kNoTimeStamp && !ptsUsed) {
            if (!m_bStamped || m_bBlockStartTimeStamps || !FollowsTheSamples(pts, length))
                TakeTimeStamp(pts);
            m_bStamped = true;
            ptsUsed = true;
        }
        StampFrame(*unit);
        if (!DeliverOrKeep(CItemRef<CAudioAU>(unit.Detach())))
            return;
    }
}

#include "es/AudioFrameProvider.h"

namespace {

constexpr int64_t kClock = 27000000;

}  // namespace

void CAudioFrameProvider::ResetState()
{
    m_pPending.Reset();
    m_nSamplesPerFrame = 0;
    m_nSamplingFrequency = 0;
    m_nTimeOrigin = 0;
    m_nSampleCounter = 0;
}

uint32_t CAudioFrameProvider::CompletePending(const uint8_t* data, uint32_t length)
{
    if (!m_pPending)
        return 0;
    if (m_pPending->IsComplete()) {
        DeliverFrame(m_pPending.Detach());
        return 0;
    }
    const uint32_t missing = m_pPending->m_nExpectedLength - m_pPending->Length();
    if (length < missing) {
        m_pPending->Append(data, length);
        return length;
    }
    m_pPending->Append(data, missing);
    DeliverFrame(m_pPending.Detach());
    return missing;
}

void CAudioFrameProvider::TakeTimeStamp(int64_t pts)
{
    m_nTimeOrigin = pts - m_nFirstPts;
    m_nSampleCounter = 0;
}

void CAudioFrameProvider::StampFrame(CAudioAU& unit)
{
    unit.m_nPts = m_nSampleCounter * kClock / m_nSamplingFrequency + m_nTimeOrigin + m_nOffset;
    unit.m_nDts = unit.m_nPts;
    m_nSampleCounter += unit.m_nSamplesPerFrame;
}

void CAudioFrameProvider::DeliverFrame(CAudioAU* unit)
{
    CItemRef<CAudioAU> own(unit);
    FinishFrame(*unit);
    DeliverAu(own.Detach());
}

bool CAudioFrameProvider::DeliverOrKeep(CItemRef<CAudioAU> unit)
{
    if (!unit->IsComplete()) {
        m_pPending = std::move(unit);
        return false;
    }
    DeliverFrame(unit.Detach());
    return true;
}

bool CSyncedAudioProvider::FindHeader(const uint8_t* data, uint32_t length, uint32_t& i, AudioFrameHeader& header)
{
    while (i < length)
        if (ShiftHeaderByte(data[i++], header))
            return true;
    return false;
}

void CSyncedAudioProvider::CutData(const uint8_t* data, uint32_t length, int64_t pts, int64_t)
{
    const uint32_t used = CompletePending(data, length);
    if (m_pPending)
        return;
    bool ptsUsed = false;
    for (uint32_t i = used; i < length;) {
        AudioFrameHeader header;
        if (!FindHeader(data, length, i, header))
            return;  // bytes outside any frame are dropped; the window keeps the last ones
        CItemRef<CAudioAU> unit(new CAudioAU);
        uint8_t headerBytes[kMaxHeaderBytes];
        const uint32_t headerSize = TakeHeaderBytes(headerBytes);
        unit->Append(headerBytes, headerSize);
        const uint32_t take = std::min(header.frameLength - headerSize, length - i);
        unit->Append(data + i, take);
        unit->m_nExpectedLength = header.frameLength;
        unit->m_nSamplesPerFrame = m_nSamplesPerFrame = header.samplesPerFrame;
        m_nSamplingFrequency = header.samplingFrequency;
        // A header that began in an earlier block does not take this block's stamp.
        if (i >= headerSize && pts != kNoTimeStamp && !ptsUsed) {
            TakeTimeStamp(pts);
            ptsUsed = true;
        }
        StampFrame(*unit);
        i += take;
        if (!DeliverOrKeep(std::move(unit)))
            return;
    }
}

#include "es/AudioFrameProvider.h"

namespace {

constexpr int64_t kClock = 27000000;

}  // namespace

void CAudioFrameProvider::ResetState()
{
    m_pPending.Reset();
    m_held.clear();
    m_bStarted = false;
    m_bFollowsStart = true;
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

void CAudioFrameProvider::FlushPending()
{
    m_pPending.Reset();
    ReleaseHeld(true);
}

int CAudioFrameProvider::DeliverAu(CAccessUnit* unit)
{
    const auto& frame = static_cast<const CAudioAU&>(*unit);
    const int64_t duration = m_nSamplingFrequency > 0 ? frame.m_nSamplesPerFrame * kClock / m_nSamplingFrequency : 0;
    m_held.push_back({CItemRef<CAccessUnit>(unit), frame.m_nPts + duration});
    ReleaseHeld(false);
    return 0;
}

void CAudioFrameProvider::ReleaseHeld(bool streamEnds)
{
    const CAuProvider* master = m_bFollowsStart && m_pMaster != this ? m_pMaster : nullptr;
    if (master && master->RecordingStart() == kNoTimeStamp && !master->HasEnded() && !streamEnds) {
        while (!m_held.empty() && m_held.back().frame->m_nPts - m_held.front().frame->m_nPts > kMaxHeldSpan)
            m_held.pop_front();
        return;
    }
    // Only the frames before the start are judged against it: later ones are the recording's,
    // whatever their stamps do (a clock that wraps, a source that goes on in a new VOB).
    const int64_t start = master && !m_bStarted ? master->RecordingStart() : kNoTimeStamp;
    while (!m_held.empty()) {
        Held held = std::move(m_held.front());
        m_held.pop_front();
        if (start == kNoTimeStamp || held.end > start) {
            m_bStarted = true;
            CAuProvider::DeliverAu(held.frame.Detach());
        }
    }
}

void CSyncedAudioProvider::ResetState()
{
    CAudioFrameProvider::ResetState();
    m_bSynchronised = false;
}

bool CSyncedAudioProvider::Confirmed(const uint8_t* data, uint32_t length, uint32_t behindHeader, uint32_t headerSize,
                                     const AudioFrameHeader& header) const
{
    if (m_bSynchronised || behindHeader < headerSize)
        return true;  // a header begun in an earlier block shows nothing of its neighbour here
    const uint64_t next = uint64_t{behindHeader} - headerSize + header.frameLength;
    return next + kMaxHeaderBytes > length || StartsFrame(data + next);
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
        uint8_t headerBytes[kMaxHeaderBytes];
        const uint32_t headerSize = HeaderSize();
        if (!Confirmed(data, length, i, headerSize, header))
            continue;  // frame data: the search goes on from the byte behind
        m_bSynchronised = true;
        TakeHeaderBytes(headerBytes);
        CItemRef<CAudioAU> unit(new CAudioAU);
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

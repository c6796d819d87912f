#include "es/AuProvider.h"

namespace {

constexpr int64_t kTicksPer90kHz = 300;

int64_t To27MHz(int64_t stamp) { return stamp == kNoTimeStamp ? stamp : stamp * kTicksPer90kHz; }

}  // namespace

int CAuProvider::CDemuxOutputImpl::OnData(const uint8_t* data, uint32_t length, int64_t pts, int64_t dts)
{
    return m_owner.PutData(data, length, To27MHz(pts), To27MHz(dts));
}

void CAuProvider::CDemuxOutputImpl::OnEndOfStream() { m_owner.EndOfStream(false); }

void CAuProvider::CDemuxOutputImpl::OnAbort() { m_owner.EndOfStream(true); }

int CAuProvider::PutData(const uint8_t* data, uint32_t length, int64_t pts, int64_t dts)
{
    RecordTimeStamps(pts, dts);
    CutData(data, length, pts, dts);
    return 1;
}

void CAuProvider::RecordTimeStamps(int64_t pts, int64_t dts)
{
    if (m_nFirstPts < 0)
        m_nFirstPts = pts == kNoTimeStamp ? 0 : pts;
    if (m_nFirstDts >= 0)
        return;
    m_nFirstDts = dts == kNoTimeStamp ? m_nFirstPts : dts;
    if (!m_pMaster)
        return;
    // A block without time stamps stands at 0 without being a time: 0 itself is one, and a
    // source stamped from 0 is rebased like any other.
    const bool stamped = pts != kNoTimeStamp || dts != kNoTimeStamp;
    if (m_pMaster->m_nSyncTime < 0) {
        m_pMaster->m_nSyncTime = m_nFirstDts;
        m_pMaster->m_bSyncStamped = stamped;
    }
    if (!stamped || !m_pMaster->m_bSyncStamped)
        return;
    // A master carries the start time; the others only their distance from the sync point.
    m_nOffset = (m_pMaster == this ? m_nStartTime : 0) + m_nFirstDts - m_pMaster->m_nSyncTime;
}

void CAuProvider::EndOfStream(bool abort)
{
    FlushPending();
    m_bEnded = true;
    if (m_pConsumer)
        m_pConsumer->EndOfStream(abort);
}

void CAuProvider::Reset()
{
    FlushPending();
    if (m_pConsumer)
        m_pConsumer->Reset();
    m_nFirstPts = -1;
    m_nFirstDts = -1;
    m_nOffset = 0;
    m_pMaster = nullptr;
    m_nStartTime = 0;
    m_nSyncTime = -1;
    m_bSyncStamped = false;
    m_nRecordingStart = kNoTimeStamp;
    m_bEnded = false;
    ResetState();
}

void CAuProvider::SetStartTime(int64_t startTime)
{
    m_nStartTime = startTime;
    m_nOffset = startTime;
}

int CAuProvider::DeliverAu(CAccessUnit* unit)
{
    CItemRef<CAccessUnit> own(unit);
    if (m_pConsumer)
        m_pConsumer->PutAu(unit);
    return own.Detach()->Release();
}

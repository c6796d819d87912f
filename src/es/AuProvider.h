// The common part of every access-unit provider: the consumer and demultiplexer links, the first
// time stamps of the stream and the offset that puts the providers of one VOB on one time base.
#pragma once

#include <cstdint>

#include "es/AccessUnit.h"
#include "es/IAuProvider.h"
#include "es/Queue.h"

class CAuProvider : public IAuProvider {
public:
    // Feeds the owning provider from the demultiplexer, whose time stamps are 90 kHz.
    class CDemuxOutputImpl : public IDemuxOutput {
    public:
        explicit CDemuxOutputImpl(CAuProvider& owner) : m_owner(owner) {}
        int OnData(const uint8_t* data, uint32_t length, int64_t pts, int64_t dts) override;
        void OnEndOfStream() override;
        void OnAbort() override;

    private:
        CAuProvider& m_owner;
    };

    CAuProvider() = default;
    CAuProvider(const CAuProvider&) = delete;
    CAuProvider& operator=(const CAuProvider&) = delete;

    // Records the stream's first time stamps, then cuts the block (CutData). Always 1.
    int PutData(const uint8_t* data, uint32_t length, int64_t pts, int64_t dts) final;
    void EndOfStream(bool abort) override;
    void Reset() override;
    IDemuxOutput* GetDemuxOutput() override { return &m_demuxOutput; }
    void SetConsumer(CAuConsumer* consumer) override { m_pConsumer = consumer; }
    CAuConsumer* GetConsumer() override { return m_pConsumer; }
    void SetStartTime(int64_t startTime) override;
    void SetMaster(CAuProvider* master) override { m_pMaster = master; }

    // Hands the provider's reference on `unit` to the consumer (which takes its own) and drops
    // it; what Release returned.
    virtual int DeliverAu(CAccessUnit* unit);
    // At the end of the data: what becomes of the unit under construction is the provider's call.
    virtual void FlushPending() = 0;

    int64_t FirstPts() const { return m_nFirstPts; }
    int64_t FirstDts() const { return m_nFirstDts; }
    int64_t Offset() const { return m_nOffset; }
    CAuProvider* Master() const { return m_pMaster; }
    // The first DTS reported to this provider as master; -1 while none.
    int64_t SyncTime() const { return m_nSyncTime; }
    // A master's first recorded presentation time, from which its followers record as well;
    // kNoTimeStamp until the master knows it.
    int64_t RecordingStart() const { return m_nRecordingStart; }
    // The stream has ended (after the last unit was delivered).
    bool HasEnded() const { return m_bEnded; }

protected:
    // Cuts one block; its time stamps belong to the first unit that begins in it.
    virtual void CutData(const uint8_t* data, uint32_t length, int64_t pts, int64_t dts) = 0;
    // Returns the provider's own fields to their initial values (after the base's).
    virtual void ResetState() = 0;
    // Time-stamp bookkeeping of every block.
    void RecordTimeStamps(int64_t pts, int64_t dts);

    CAuConsumer* m_pConsumer = nullptr;
    int64_t m_nFirstPts = -1;
    int64_t m_nFirstDts = -1;
    int64_t m_nOffset = 0;
    CAuProvider* m_pMaster = nullptr;
    int64_t m_nStartTime = 0;
    int64_t m_nSyncTime = -1;  // kept by a master only
    bool m_bSyncStamped = false;  // the sync time is a real time stamp, not an unstamped block's 0
    int64_t m_nRecordingStart = kNoTimeStamp;  // kept by a master only
    bool m_bEnded = false;

private:
    CDemuxOutputImpl m_demuxOutput{*this};
};

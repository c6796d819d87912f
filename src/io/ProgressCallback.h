// Progress reports of a write, turned into calls of the host's progress function.
#pragma once

#include "rtav/rtav.h"

class IMuxProgressCallback {
public:
    // Non-zero to continue.
    virtual int Report(int count) = 0;
    virtual ~IMuxProgressCallback() = default;
};

class CBrisolProgressCallback : public IMuxProgressCallback {
public:
    CBrisolProgressCallback(RtavProgressProc proc, intptr_t value) : m_pfnProgress(proc) { m_progress.value = value; }

    // Phase 0 also clears the count; phases 1 and 2 clear the VOB number.
    void SetPhase(int phase)
    {
        m_progress.phase = phase;
        if (phase == RTAV_PHASE_MULTIPLEX)
            m_progress.count = 0;
        else
            m_progress.vobNumber = 0;
    }
    void SetVobNumber(int number) { m_progress.vobNumber = number; }
    const RtavProgress& Progress() const { return m_progress; }

    // Without a host function every report answers 1, so such a write never aborts.
    int Report(int count) override
    {
        m_progress.count = count;
        return m_pfnProgress ? m_pfnProgress(&m_progress) : 1;
    }

private:
    RtavProgress m_progress{};
    RtavProgressProc m_pfnProgress;
};

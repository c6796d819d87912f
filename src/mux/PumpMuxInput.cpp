#include "mux/PumpMuxInput.h"

#include <utility>

#include "mux/Mux.h"

CPumpMuxInput::~CPumpMuxInput()
{
    ReleaseCurrent();
    if (m_pHeld)
        m_pHeld->Release();
}

void CPumpMuxInput::ReleaseCurrent()
{
    if (m_pCurrent) {
        m_pCurrent->Release();
        m_pCurrent = nullptr;
    }
}

CAccessUnit* CPumpMuxInput::NextUnit(bool& failed)
{
    failed = false;
    if (m_pHeld)
        return std::exchange(m_pHeld, nullptr);
    for (;;) {
        if (CAccessUnit* unit = m_consumer.GetAu(0))
            return unit;
        const auto& queue = m_consumer.Queue();
        if (queue.IsEndOfStream() || queue.IsAborted())
            return nullptr;
        const uint64_t before = m_pPump->BytesMoved();
        if (!m_pPump->Pump()) {
            failed = true;
            return nullptr;
        }
        if (m_pPass)
            m_pPass->NoteSourceBytes(m_pPump->BytesMoved() - before);
    }
}

CVobSplit::Verdict CPumpMuxInput::Examine(_tagMuxAccessUnit& record) const
{
    if (!m_pSplit)
        return CVobSplit::Verdict::Pass;
    return m_stream == Stream::Video ? m_pSplit->ExamineVideo(record) : m_pSplit->ExamineAudio(record);
}

bool CPumpMuxInput::GetNext(_tagMuxAccessUnit* record)
{
    ReleaseCurrent();
    for (;;) {
        *record = {};
        bool failed = false;
        CAccessUnit* unit = NextUnit(failed);
        if (!unit)
            return !failed;
        unit->GetInfo(*record);
        switch (Examine(*record)) {
        case CVobSplit::Verdict::Pass:
            m_pCurrent = unit;
            return true;
        case CVobSplit::Verdict::Drop:
            unit->Release();
            break;
        case CVobSplit::Verdict::Cut:
            m_pHeld = unit;
            *record = {};  // this pass's stream ends here
            return true;
        }
    }
}

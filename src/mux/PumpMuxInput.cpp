#include "mux/PumpMuxInput.h"

#include "mux/Mux.h"

CPumpMuxInput::~CPumpMuxInput() { ReleaseCurrent(); }

void CPumpMuxInput::ReleaseCurrent()
{
    if (m_pCurrent) {
        m_pCurrent->Release();
        m_pCurrent = nullptr;
    }
}

bool CPumpMuxInput::GetNext(_tagMuxAccessUnit* record)
{
    ReleaseCurrent();
    *record = {};
    for (;;) {
        if (CAccessUnit* unit = m_consumer.GetAu(0)) {
            unit->GetInfo(*record);
            m_pCurrent = unit;
            return true;
        }
        const auto& queue = m_consumer.Queue();
        if (queue.IsEndOfStream() || queue.IsAborted())
            return true;
        const uint64_t before = m_pPump->BytesMoved();
        if (!m_pPump->Pump())
            return false;
        if (m_pPass)
            m_pPass->NoteSourceBytes(m_pPump->BytesMoved() - before);
    }
}

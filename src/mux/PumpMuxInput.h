// The multiplexer input over an access-unit queue: a provider fills the queue, and a stream pump
// is driven whenever the queue is empty. The pass it feeds hears of every block the pump moves,
// so that a long stretch of source without a unit still reports progress.
#pragma once

#include "demux/IStreamPump.h"
#include "es/Queue.h"
#include "mux/MuxStream.h"

class CMux;

class CPumpMuxInput : public IMuxInput {
public:
    explicit CPumpMuxInput(IStreamPump* pump, CMux* pass = nullptr) : m_pPump(pump), m_pPass(pass) {}
    ~CPumpMuxInput() override;
    CPumpMuxInput(const CPumpMuxInput&) = delete;
    CPumpMuxInput& operator=(const CPumpMuxInput&) = delete;

    // Hands over the next unit, kept alive until the next call; a zeroed record at the end.
    bool GetNext(_tagMuxAccessUnit* record) override;

    // Where the stream's provider delivers.
    CQueueAuConsumer& Consumer() { return m_consumer; }

private:
    void ReleaseCurrent();

    IStreamPump* m_pPump;
    CMux* m_pPass;
    CQueueAuConsumer m_consumer;
    CAccessUnit* m_pCurrent = nullptr;
};

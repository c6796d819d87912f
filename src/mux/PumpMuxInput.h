// The multiplexer input over an access-unit queue: a provider fills the queue, and a stream pump
// is driven whenever the queue is empty.
#pragma once

#include "demux/IStreamPump.h"
#include "es/Queue.h"
#include "mux/MuxStream.h"

class CPumpMuxInput : public IMuxInput {
public:
    explicit CPumpMuxInput(IStreamPump* pump) : m_pPump(pump) {}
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
    CQueueAuConsumer m_consumer;
    CAccessUnit* m_pCurrent = nullptr;
};

// The multiplexer input over an access-unit queue: a provider fills the queue, and a stream pump
// is driven whenever the queue is empty. The pass it feeds hears of every block the pump moves,
// so that a long stretch of source without a unit still reports progress. With a split, the
// input ends the pass at the unit where the source goes on in a new VOB and holds that unit for
// the next pass.
#pragma once

#include "demux/IStreamPump.h"
#include "es/Queue.h"
#include "mux/MuxStream.h"
#include "mux/VobSplit.h"

class CMux;

class CPumpMuxInput : public IMuxInput {
public:
    enum class Stream { Video, Audio };

    explicit CPumpMuxInput(IStreamPump* pump, CMux* pass = nullptr, CVobSplit* split = nullptr,
                           Stream stream = Stream::Video)
        : m_pPump(pump), m_pPass(pass), m_pSplit(split), m_stream(stream)
    {
    }
    ~CPumpMuxInput() override;
    CPumpMuxInput(const CPumpMuxInput&) = delete;
    CPumpMuxInput& operator=(const CPumpMuxInput&) = delete;

    // Hands over the next unit, kept alive until the next call; a zeroed record at the end.
    bool GetNext(_tagMuxAccessUnit* record) override;

    // Where the stream's provider delivers.
    CQueueAuConsumer& Consumer() { return m_consumer; }
    const CQueueAuConsumer& Consumer() const { return m_consumer; }
    // Feeds `pass` next, starting with the unit held at the cut.
    void BeginPass(CMux* pass) { m_pPass = pass; }


private:
    void ReleaseCurrent();
    // The next unit of the queue, pumping the source while it is empty; null at its end.
    CAccessUnit* NextUnit(bool& failed);
    CVobSplit::Verdict Examine(_tagMuxAccessUnit& record) const;

    IStreamPump* m_pPump;
    CMux* m_pPass;
    CQueueAuConsumer m_consumer;
    CAccessUnit* m_pCurrent = nullptr;
    CVobSplit* m_pSplit;
    Stream m_stream;
    CAccessUnit* m_pHeld = nullptr;  // the first unit of the next VOB
};

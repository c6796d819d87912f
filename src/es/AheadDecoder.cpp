#include "es/AheadDecoder.h"

#include <system_error>
#include <utility>

#include "format/BigEndian.h"

CAheadDecoder::CAheadDecoder(CMpaDecoder& decoder, Deliver deliver) : m_decoder(decoder), m_deliver(std::move(deliver))
{
    try {
        m_thread = std::thread(&CAheadDecoder::Work, this);
    } catch (const std::system_error&) {
        // no thread to be had: Put decodes each frame itself
    }
}

CAheadDecoder::~CAheadDecoder()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_lock);
        m_bStopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CAheadDecoder::Put(const uint8_t* frame, uint32_t length, uint32_t room, const Tag& tag)
{
    // While the decoding lags behind, the caller waits for half the queue at once rather than
    // waking for every frame.
    DeliverDecoded(m_nPut - m_nDelivered == kDepth ? m_nDelivered + kDepth / 2 : 0);
    Slot& slot = SlotOf(m_nPut);
    slot.frame.assign(frame, frame + length);
    slot.pcm.resize(room);
    slot.tag = tag;
    if (!m_thread.joinable()) {
        Decode(slot);
        ++m_nPut;
        ++m_nDecoded;
        DeliverDecoded(0);
        return;
    }
    bool wake = false;
    {
        std::lock_guard lock(m_lock);
        ++m_nPut;
        wake = m_bWorkerIdle;
    }
    if (wake)
        m_changed.notify_all();
}

void CAheadDecoder::Flush() { DeliverDecoded(m_nPut); }

void CAheadDecoder::Drop()
{
    std::unique_lock lock(m_lock);
    m_nAwaited = m_nPut;
    m_changed.wait(lock, [&] { return m_nDecoded == m_nPut; });
    m_nAwaited = 0;
    m_nDelivered = m_nDecoded;
}

// m_nPut and m_nDelivered change on the caller's thread only, which reads them without the lock.
void CAheadDecoder::DeliverDecoded(uint64_t decoded)
{
    uint64_t ready = 0;
    {
        std::unique_lock lock(m_lock);
        if (m_nDecoded < decoded) {
            m_nAwaited = decoded;
            m_changed.wait(lock, [&] { return m_nDecoded >= decoded; });
            m_nAwaited = 0;
        }
        ready = m_nDecoded;
    }
    while (m_nDelivered < ready) {
        Slot& slot = SlotOf(m_nDelivered++);
        if (slot.got > 0)
            m_deliver(slot.tag, slot.pcm.data(), slot.got);
    }
}

void CAheadDecoder::Decode(Slot& slot)
{
    slot.got = m_decoder.Decode(slot.frame.data(), static_cast<uint32_t>(slot.frame.size()), slot.pcm.data(),
                                static_cast<uint32_t>(slot.pcm.size()));
    SwapWordBytes(slot.pcm.data(), slot.got);  // the decoder's samples come least significant byte first
}

// m_nDecoded changes on this thread only, which reads it without the lock.
void CAheadDecoder::Work()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_bWorkerIdle = true;
        m_changed.wait(lock, [&] { return m_bStopping || m_nDecoded < m_nPut; });
        m_bWorkerIdle = false;
        if (m_bStopping)
            return;
        Slot& slot = SlotOf(m_nDecoded);
        lock.unlock();
        Decode(slot);
        lock.lock();
        ++m_nDecoded;
        if (m_nAwaited && m_nDecoded >= m_nAwaited)
            m_changed.notify_all();
    }
}

#include "es/Queue.h"

#include <algorithm>
#include <chrono>

CQueue::~CQueue() { Drain(); }

void CQueue::Put(CQueueItem* item)
{
    std::lock_guard lock(m_lock);
    m_items.push_back(item);
    item->AddRef();
    m_signal.notify_all();
}

CQueueItem* CQueue::TakeHead()
{
    if (m_items.empty())
        return nullptr;
    CQueueItem* item = m_items.front();
    m_items.pop_front();
    return item;
}

CQueueItem* CQueue::Get()
{
    std::lock_guard lock(m_lock);
    return TakeHead();
}

void CQueue::DrainLocked()
{
    for (CQueueItem* item : m_items)
        item->Release();
    m_items.clear();
}

void CQueue::Drain()
{
    std::lock_guard lock(m_lock);
    DrainLocked();
}

void CQueue::SetEndOfStream()
{
    std::lock_guard lock(m_lock);
    m_bEndOfStream = true;
    m_signal.notify_all();
}

bool CQueue::IsEndOfStream() const
{
    std::lock_guard lock(m_lock);
    return m_bEndOfStream && m_items.empty();
}

void CQueue::Abort()
{
    std::lock_guard lock(m_lock);
    m_bAborted = true;
    m_signal.notify_all();
}

bool CQueue::IsAborted() const
{
    std::lock_guard lock(m_lock);
    return m_bAborted;
}

void CQueue::Reset()
{
    std::lock_guard lock(m_lock);
    m_bEndOfStream = false;
    DrainLocked();
}

CQueueItem* CQueue::Wait(uint32_t timeoutMs)
{
    // A reader that does not wait (the pass's own, for every unit) does not read the clock.
    using Clock = std::chrono::steady_clock;
    const auto deadline = timeoutMs == 0 ? Clock::time_point{} : Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(m_lock);
    if (m_bAborted)
        return nullptr;
    for (;;) {
        if (CQueueItem* item = TakeHead())
            return item;
        if (m_bEndOfStream || timeoutMs == 0)
            return nullptr;
        if (!m_signal.wait_until(lock, deadline, [this] { return HasNews(); }))
            return nullptr;
        if (m_bAborted)
            return nullptr;
    }
}

int CQueueAuConsumer::PutAu(CAccessUnit* unit)
{
    m_queue.Put(unit);
    m_nQueuedBytes += unit->Length();
    return 1;
}

CAccessUnit* CQueueAuConsumer::GetAu(uint32_t timeoutMs)
{
    CAccessUnit* unit = m_queue.Wait(timeoutMs);
    if (unit)
        m_nQueuedBytes -= std::min<uint64_t>(m_nQueuedBytes, unit->Length());
    return unit;
}

void CQueueAuConsumer::EndOfStream(bool abort)
{
    if (abort)
        m_queue.Abort();
    else
        m_queue.SetEndOfStream();
}

void CQueueAuConsumer::Reset()
{
    m_queue.Reset();
    m_nQueuedBytes = 0;
}

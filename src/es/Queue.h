// The locked first-in first-out queue between a provider and a multiplexer input, and the
// consumer interface through which providers deliver access units.
//
// In a pass the queue runs on one thread, the pass's own: the multiplexer's input callback pumps
// the provider, which fills the queue, and the input then takes from it without waiting
// (CPumpMuxInput calls GetAu(0)). No thread of the library writes it from elsewhere; the lock and
// the waiting read only keep it correct for a writer on another thread should one ever come.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "es/AccessUnit.h"

// Holds one reference on each queued item. A waiting reader wakes when there is something to look
// at: an item, the end of the stream or an abort. That condition is read from the queue's own
// state rather than kept in a separate flag, so no sequence of calls (a Drain, say) can leave a
// reader spinning on a stale signal.
class CQueue {
public:
    CQueue() = default;
    CQueue(const CQueue&) = delete;
    CQueue& operator=(const CQueue&) = delete;
    virtual ~CQueue();

    // Appends the item and takes a reference on it.
    void Put(CQueueItem* item);
    // The oldest item, or null; the queue's reference passes to the caller.
    CQueueItem* Get();
    // Releases every item.
    void Drain();
    void SetEndOfStream();
    // True once the writer has finished and every item has been taken.
    bool IsEndOfStream() const;
    void Abort();
    bool IsAborted() const;
    // Reopens the stream after an end of stream (not after an abort) and drops every item.
    void Reset();
    // The next item, waiting for at most timeoutMs for one; null at the end, on abort or time-out.
    CQueueItem* Wait(uint32_t timeoutMs);

private:
    // With the lock held:
    CQueueItem* TakeHead();
    void DrainLocked();
    bool HasNews() const { return !m_items.empty() || m_bEndOfStream || m_bAborted; }

    std::deque<CQueueItem*> m_items;
    mutable std::mutex m_lock;
    std::condition_variable m_signal;
    bool m_bEndOfStream = false;
    bool m_bAborted = false;
};

template <class T>
class CTypedQueue : public CQueue {
public:
    void Put(T* item) { CQueue::Put(item); }
    T* Get() { return static_cast<T*>(CQueue::Get()); }
    T* Wait(uint32_t timeoutMs) { return static_cast<T*>(CQueue::Wait(timeoutMs)); }
};

// A receiver of access units.
class CAuConsumer {
public:
    virtual ~CAuConsumer() = default;
    // Takes the unit; the caller keeps and later releases its own reference. Returns 1.
    virtual int PutAu(CAccessUnit* unit) = 0;
    // No more units will come; `abort` says the stream was abandoned.
    virtual void EndOfStream(bool abort) = 0;
    // Drops everything received.
    virtual void Reset() = 0;
};

// The consumer inside each multiplexer input: a queue the input reads with GetAu.
class CQueueAuConsumer : public CAuConsumer {
public:
    int PutAu(CAccessUnit* unit) override;
    void EndOfStream(bool abort) override;
    void Reset() override;
    // The next unit (the caller owns the reference), or null; see CQueue::Wait.
    CAccessUnit* GetAu(uint32_t timeoutMs);
    // The bytes of the units waiting: what a source stored far from its other stream costs.
    uint64_t QueuedBytes() const { return m_nQueuedBytes; }

    CTypedQueue<CAccessUnit>& Queue() { return m_queue; }
    const CTypedQueue<CAccessUnit>& Queue() const { return m_queue; }

private:
    CTypedQueue<CAccessUnit> m_queue;
    uint64_t m_nQueuedBytes = 0;  // kept on the pass's thread, as the queue is used
};

#include "io/WriteBackStarter.h"

#include <algorithm>
#include <utility>

CWriteBackStarter::CWriteBackStarter(File& file) : m_file(file), m_thread(&CWriteBackStarter::Work, this) {}

CWriteBackStarter::~CWriteBackStarter()
{
    {
        std::lock_guard lock(m_lock);
        m_bStopping = true;
    }
    m_changed.notify_one();
    m_thread.join();
}

void CWriteBackStarter::Written(uint64_t offset, uint64_t length)
{
    bool wake;
    {
        std::lock_guard lock(m_lock);
        // The writes append, so the ranges follow one another; one that does not only widens
        // the range started (starting bytes not yet written starts nothing).
        m_nBegin = m_nBegin == m_nEnd ? offset : std::min(m_nBegin, offset);
        m_nEnd = std::max(m_nEnd, offset + length);
        wake = m_bWaiting && Ready();
    }
    if (wake)
        m_changed.notify_one();
}

void CWriteBackStarter::Work()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_bWaiting = true;
        m_changed.wait(lock, [this] { return m_bStopping || Ready(); });
        m_bWaiting = false;
        if (m_bStopping)
            return;
        const uint64_t begin = std::exchange(m_nBegin, m_nEnd);
        const uint64_t end = m_nEnd;
        lock.unlock();
        m_file.StartWriteBack(begin, end - begin);
        lock.lock();
    }
}

#include "io/BackgroundWriter.h"

#include <algorithm>
#include <stdexcept>

CBackgroundWriter::CBackgroundWriter(COutputStream& output, size_t depth)
    : m_output(output), m_nDepth(std::max<size_t>(depth, 1)), m_thread(&CBackgroundWriter::Work, this)
{
}

CBackgroundWriter::~CBackgroundWriter()
{
    {
        std::lock_guard lock(m_lock);
        m_bStopping = true;
        m_runs.clear();
    }
    m_changed.notify_all();
    m_thread.join();
}

void CBackgroundWriter::Hand(const void* data, size_t n)
{
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_error || Outstanding() < m_nDepth; });
        if (m_error)
            std::rethrow_exception(m_error);
        m_runs.push_back({data, n});
    }
    m_changed.notify_all();
}

void CBackgroundWriter::Finish()
{
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return m_error || Outstanding() == 0; });
    if (m_error)
        std::rethrow_exception(m_error);
}

std::exception_ptr CBackgroundWriter::Write(const Run& run) noexcept
{
    try {
        if (m_output.Write(run.data, run.length) != run.length)
            throw std::runtime_error("the output took fewer bytes than it was given");
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

void CBackgroundWriter::Work()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_bStopping || !m_runs.empty(); });
        if (m_runs.empty())
            return;  // stopping
        const Run run = m_runs.front();
        m_runs.pop_front();
        m_bWriting = true;
        lock.unlock();
        std::exception_ptr error = Write(run);
        lock.lock();
        m_bWriting = false;
        if (error && !m_error) {
            m_error = std::move(error);
            m_runs.clear();
        }
        m_changed.notify_all();
    }
}

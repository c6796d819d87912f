#include "es/FileInputStream.h"

#include <algorithm>
#include <system_error>

#include "platform/Errors.h"
#include "platform/Win32Exception.h"

CFileInputStream::CFileInputStream(const std::wstring& path)
{
    Open(path);
    StartReading();
}

CFileInputStream::CFileInputStream(const std::wstring& path, uint64_t from)
{
    Open(path);
    if (from > static_cast<uint64_t>(INT64_MAX) ||
        m_file.Seek(static_cast<int64_t>(from), CSplitFile::Begin) == CSplitFile::kInvalidPosition)
        RaiseError(m_file.GetLastError() != 0 ? m_file.GetLastError() : static_cast<uint32_t>(Win32Error::InvalidParameter));
    m_nPosition = from;
    StartReading();
}

void CFileInputStream::Open(const std::wstring& path)
{
    if (!m_file.Open(path))
        RaiseError(m_file.GetLastError());
}

void CFileInputStream::StartReading()
{
    try {
        m_thread = std::thread(&CFileInputStream::ReadAhead, this);
    } catch (const std::system_error&) {  // no thread to be had: NextBlock reads
    }
}

void CFileInputStream::Close()
{
    {
        std::lock_guard lock(m_lock);
        m_bStopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_file.Close();
}

bool CFileInputStream::ReadBlock(Block& block)
{
    if (!block.bytes)
        block.bytes = std::make_unique_for_overwrite<uint8_t[]>(kBlockSize);
    block.length = 0;
    block.error = 0;
    if (!m_file.Read(block.bytes.get(), kBlockSize, block.length))
        block.error = m_file.GetLastError();
    // The set reads on across its files to the last one's end: a block that came short reached it.
    return block.length == kBlockSize && block.error == 0;
}

void CFileInputStream::ReadAhead()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_bStopping || (!m_bReadAll && m_nReady + m_bHolding < kBlocks); });
        if (m_bStopping)
            return;
        // Neither a block waiting to be handed over nor the caller's: this one is the thread's.
        Block& block = m_blocks[(m_nFirstReady + m_nReady) % kBlocks];
        lock.unlock();
        const bool more = ReadBlock(block);
        lock.lock();
        ++m_nReady;
        m_bReadAll = !more;
        m_changed.notify_all();
    }
}

bool CFileInputStream::NextBlock()
{
    if (m_bEnded)
        return false;
    if (m_dwError)
        RaiseError(m_dwError);
    {
        std::unique_lock lock(m_lock);
        m_bHolding = false;
        // The reading thread, ahead and waiting for room, is woken once half the blocks are free
        // (at the latest when none is ready, before this thread waits): it then reads them in one
        // go, where a wake-up for every block cost this thread more than the reading it started.
        if (m_nReady <= kBlocks / 2)
            m_changed.notify_all();
        if (!m_thread.joinable() && m_nReady == 0 && !m_bReadAll) {
            m_bReadAll = !ReadBlock(m_blocks[m_nFirstReady]);
            ++m_nReady;
        }
        m_changed.wait(lock, [this] { return m_nReady > 0 || m_bReadAll; });
        if (m_nReady == 0) {  // the block given back was the last
            m_bEnded = true;
            return false;
        }
        m_pCurrent = &m_blocks[m_nFirstReady];
        m_nFirstReady = (m_nFirstReady + 1) % kBlocks;
        --m_nReady;
        m_bHolding = true;
    }
    m_nTaken = 0;
    m_dwError = m_pCurrent->error;
    if (m_dwError)
        RaiseError(m_dwError);
    m_bEnded = m_pCurrent->length == 0;
    return !m_bEnded;
}

size_t CFileInputStream::Borrow(const uint8_t*& data, size_t n)
{
    data = nullptr;
    if (n == 0 || ((!m_pCurrent || m_nTaken == m_pCurrent->length) && !NextBlock()))
        return 0;
    const size_t count = std::min(n, m_pCurrent->length - m_nTaken);
    data = m_pCurrent->bytes.get() + m_nTaken;
    m_nTaken += count;
    m_nPosition += count;
    return count;
}

int CFileInputStream::ReadByte()
{
    uint8_t byte = 0;
    return Read(&byte, 1) == 1 ? byte : -1;
}

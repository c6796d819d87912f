#include "es/FileInputStream.h"

#include <algorithm>
#include <cstring>

#include "platform/Win32Exception.h"

namespace {
constexpr size_t kReadAheadSize = 256 * 1024;
}  // namespace

CFileInputStream::CFileInputStream(const std::wstring& path)
{
    if (!m_file.Open(path))
        RaiseError(m_file.GetLastError());
}

size_t CFileInputStream::Read(uint8_t* buffer, size_t n)
{
    if (n == 0 || (m_nTaken == m_nBuffered && !Refill()))
        return 0;
    const size_t count = std::min(n, m_nBuffered - m_nTaken);
    std::memcpy(buffer, m_readAhead.data() + m_nTaken, count);
    m_nTaken += count;
    return count;
}

bool CFileInputStream::Refill()
{
    m_readAhead.resize(kReadAheadSize);
    size_t count = 0;
    if (!m_file.Read(m_readAhead.data(), m_readAhead.size(), count) && m_file.GetLastError() != 0)
        RaiseError(m_file.GetLastError());
    m_nBuffered = count;
    m_nTaken = 0;
    return count > 0;
}

int CFileInputStream::ReadByte()
{
    uint8_t byte = 0;
    return Read(&byte, 1) == 1 ? byte : -1;
}

#include "es/FileInputStream.h"

#include <algorithm>
#include <cstring>

#include "platform/Errors.h"
#include "platform/Win32Exception.h"

namespace {
constexpr size_t kReadAheadSize = 256 * 1024;
}  // namespace

CFileInputStream::CFileInputStream(const std::wstring& path)
{
    if (!m_file.Open(path))
        RaiseError(m_file.GetLastError());
}

CFileInputStream::CFileInputStream(const std::wstring& path, uint64_t from) : CFileInputStream(path)
{
    if (from > static_cast<uint64_t>(INT64_MAX) ||
        m_file.Seek(static_cast<int64_t>(from), CSplitFile::Begin) == CSplitFile::kInvalidPosition)
        RaiseError(m_file.GetLastError() != 0 ? m_file.GetLastError() : static_cast<uint32_t>(Win32Error::InvalidParameter));
    m_nPosition = from;
}

size_t CFileInputStream::Read(uint8_t* buffer, size_t n)
{
    if (n == 0 || (m_nTaken == m_nBuffered && !Refill()))
        return 0;
    const size_t count = std::min(n, m_nBuffered - m_nTaken);
    std::memcpy(buffer, m_readAhead.data() + m_nTaken, count);
    m_nTaken += count;
    m_nPosition += count;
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

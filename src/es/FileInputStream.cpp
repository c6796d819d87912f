#include "es/FileInputStream.h"

#include "api/Win32Exception.h"

CFileInputStream::CFileInputStream(const std::wstring& path)
{
    if (!m_file.Open(path))
        RaiseError(m_file.GetLastError());
}

size_t CFileInputStream::Read(uint8_t* buffer, size_t n)
{
    size_t count = 0;
    if (!m_file.Read(buffer, n, count) && m_file.GetLastError() != 0)
        RaiseError(m_file.GetLastError());
    return count;
}

int CFileInputStream::ReadByte()
{
    uint8_t byte = 0;
    return Read(&byte, 1) == 1 ? byte : -1;
}

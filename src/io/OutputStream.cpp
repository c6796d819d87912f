#include "io/OutputStream.h"

CBrisolFileOutputStream::CBrisolFileOutputStream(const std::wstring& path, uint32_t disposition, uint32_t flags)
    : m_dwFlags(flags)
{
    m_hFile.Open(path, disposition == FileOpen::CreateAlways ? File::Mode::CreateAlways : File::Mode::OpenAlways);
    m_hFile.Seek(0, File::Origin::End);  // a failure closes the file with m_hFile's destructor
}

size_t CBrisolFileOutputStream::Write(const void* buffer, size_t n)
{
    if (!m_hFile.IsOpen())
        return 0;
    return m_hFile.Write(buffer, n);
}

void CBrisolFileOutputStream::Flush()
{
    if (!m_hFile.IsOpen() || (m_dwFlags & (FileOpen::FlagNoBuffering | FileOpen::FlagWriteThrough)) != 0)
        return;
    m_hFile.Flush();
}

bool CBrisolFileOutputStream::Close() { return m_hFile.Close(); }

#include "io/OutputStream.h"

#include <system_error>

CBrisolFileOutputStream::CBrisolFileOutputStream(const std::wstring& path, uint32_t disposition, uint32_t flags)
    : m_dwFlags(flags)
{
    m_hFile.Open(path, disposition == FileOpen::CreateAlways ? File::Mode::CreateAlways : File::Mode::OpenAlways);
    m_nPosition = m_hFile.Seek(0, File::Origin::End);  // a failure closes the file with m_hFile's destructor
    if (WritesThrough() && File::StartsWriteBack()) {
        try {
            m_starter.emplace(m_hFile);
        } catch (const std::system_error&) {  // no thread to be had: each write starts its own
        }
    }
}

size_t CBrisolFileOutputStream::Write(const void* buffer, size_t n)
{
    if (!m_hFile.IsOpen())
        return 0;
    const size_t written = m_hFile.Write(buffer, n);
    if (m_starter)
        m_starter->Written(m_nPosition, written);
    else if (WritesThrough())
        m_hFile.StartWriteBack(m_nPosition, written);
    m_nPosition += written;
    return written;
}

void CBrisolFileOutputStream::Flush()
{
    if (!m_hFile.IsOpen() || WritesThrough())
        return;
    m_hFile.Flush();
}

bool CBrisolFileOutputStream::Close()
{
    m_starter.reset();
    return m_hFile.Close();
}

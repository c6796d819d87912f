#include "io/OutputStream.h"

#include <algorithm>
#include <system_error>

CBrisolFileOutputStream::CBrisolFileOutputStream(const std::wstring& path, uint32_t disposition, uint32_t flags)
    : m_dwFlags(flags)
{
    m_hFile.Open(path, disposition == FileOpen::CreateAlways ? File::Mode::CreateAlways : File::Mode::OpenAlways);
    m_nPosition = m_hFile.Seek(0, File::Origin::End);  // a failure closes the file with m_hFile's destructor
    m_nReserveFrom = m_nPosition + kReserve;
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
    if (WritesThrough())
        ReserveFor(n);
    const size_t written = m_hFile.Write(buffer, n);
    if (m_starter)
        m_starter->Written(m_nPosition, written);
    else if (WritesThrough())
        m_hFile.StartWriteBack(m_nPosition, written);
    m_nPosition += written;
    return written;
}

void CBrisolFileOutputStream::ReserveFor(size_t n)
{
    // Otherwise each write finds its space a block at a time, which costs the writing thread
    // more than copying the bytes does. A reserve that fails is not asked for again before the
    // next kReserve bytes. A short stream (a program of a few seconds) sets nothing aside: giving
    // back what it did not use would cost it more than the reserve saves.
    if (m_nPosition + n <= std::max(m_nReserved, m_nReserveFrom))
        return;
    m_hFile.Reserve(m_nPosition, kReserve);
    m_nReserved = m_nPosition + kReserve;
}

void CBrisolFileOutputStream::GiveBackReserve() noexcept
{
    if (m_nReserved <= m_nPosition || !m_hFile.IsOpen())
        return;
    m_nReserved = 0;
    // To the file's own length: a write that failed may have put bytes past m_nPosition, and
    // cutting them is for whoever handles the failure. A failure leaves the space set aside,
    // and the bytes as they are.
    try {
        m_hFile.Truncate(m_hFile.Size());
    } catch (...) {
    }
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
    GiveBackReserve();
    return m_hFile.Close();
}

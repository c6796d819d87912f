#include "es/SplitFile.h"

#include <cwchar>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Win32Exception.h"

std::wstring CSplitFile::FileName(int32_t index) const
{
    if (index == 0)
        return m_strBaseName;
    // Formatted into a buffer of the platform's path limit: a longer name is refused, not cut.
    std::vector<wchar_t> buffer(MaxPathLength() + 1);
    const int length = std::swprintf(buffer.data(), buffer.size(), kNameFormat, m_strBaseName.c_str(), index - 1);
    if (length < 0)
        RaiseError(Win32Error::FilenameExcedRange);
    std::wstring name(buffer.data(), static_cast<size_t>(length));
    if (NativePathLength(name) > MaxPathLength())
        RaiseError(Win32Error::FilenameExcedRange);
    return name;
}

// 0 when the next file opened, else the code of the failure.
uint32_t CSplitFile::TryOpenNext()
{
    try {
        auto next = std::make_unique<_tagSplitFile>();
        next->nIndex = static_cast<int32_t>(m_files.size());
        next->file.Open(FileName(next->nIndex), File::Mode::Read);
        next->nSize = next->file.Size();
        m_files.push_back(std::move(next));
        return Win32Error::Success;
    } catch (...) {
        return CodeOfCurrentException(Win32Error::GenFailure);
    }
}

bool CSplitFile::OpenNext()
{
    const uint32_t code = TryOpenNext();
    if (code != Win32Error::Success && code != Win32Error::FileNotFound)
        m_dwLastError = code;
    return code == Win32Error::Success;
}

bool CSplitFile::Open(const std::wstring& baseName)
{
    Close();
    m_dwLastError = 0;
    m_strBaseName = baseName;
    uint32_t code;
    while ((code = TryOpenNext()) == Win32Error::Success) {
    }
    if (m_files.empty() || code != Win32Error::FileNotFound)
        m_dwLastError = code;
    if (m_files.empty() || code == Win32Error::FilenameExcedRange) {
        Close();
        return false;
    }
    m_nPosition = 0;
    m_pCurrent = m_files.front().get();
    return true;
}

void CSplitFile::Close()
{
    m_files.clear();
    m_pCurrent = nullptr;
    m_nPosition = 0;
}

uint64_t CSplitFile::KnownSize() const
{
    uint64_t size = 0;
    for (const auto& file : m_files)
        size += file->nSize;
    return size;
}

bool CSplitFile::RequireFiles()
{
    m_dwLastError = 0;
    if (m_files.empty())
        m_dwLastError = Win32Error::InvalidHandle;
    return !m_files.empty();
}

uint64_t CSplitFile::GetSize()
{
    if (!RequireFiles())
        return 0;
    try {
        m_files.back()->nSize = m_files.back()->file.Size();
    } catch (...) {
        m_dwLastError = CodeOfCurrentException(Win32Error::GenFailure);
    }
    while (OpenNext()) {
    }
    return KnownSize();
}

// The file behind `file`: the next one known, or a newly opened continuation; null at the end.
_tagSplitFile* CSplitFile::FileAfter(const _tagSplitFile* file)
{
    const size_t next = static_cast<size_t>(file->nIndex) + 1;
    if (next < m_files.size() || OpenNext())
        return m_files[next].get();
    return nullptr;
}

bool CSplitFile::Read(uint8_t* buffer, size_t n, size_t& count)
{
    count = 0;
    if (!RequireFiles())
        return false;
    try {
        while (m_pCurrent && count < n) {
            const size_t got = m_pCurrent->file.Read(buffer + count, n - count);
            m_nPosition += got;
            count += got;
            if (count == n)
                break;
            _tagSplitFile* next = FileAfter(m_pCurrent);
            if (!next)
                break;
            m_pCurrent = next;
            m_pCurrent->file.Seek(0, File::Origin::Begin);
        }
    } catch (...) {
        m_dwLastError = CodeOfCurrentException(Win32Error::GenFailure);
    }
    return count > 0;
}

int64_t CSplitFile::Seek(int64_t offset, int origin)
{
    if (!RequireFiles())
        return kInvalidPosition;
    const int64_t before = static_cast<int64_t>(m_nPosition);
    int64_t base;
    switch (origin) {
    case Begin: base = 0; break;
    case Current: base = before; break;
    case End: base = static_cast<int64_t>(GetSize()); break;
    default:
        m_dwLastError = Win32Error::InvalidParameter;
        return kInvalidPosition;
    }
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target) || target < 0) {
        m_dwLastError = Win32Error::InvalidParameter;
        return kInvalidPosition;
    }
    // A target past the files as last sized may lie in what the set has gained since: the sizes
    // as they are now, continuations included. One within them lies where it did.
    if (origin != End && static_cast<uint64_t>(target) >= KnownSize())
        GetSize();
    uint64_t remaining = static_cast<uint64_t>(target);
    _tagSplitFile* found = nullptr;
    for (const auto& file : m_files) {
        if (file->nSize > remaining) {
            found = file.get();
            break;
        }
        remaining -= file->nSize;
    }
    if (found) {
        try {
            found->file.Seek(static_cast<int64_t>(remaining), File::Origin::Begin);
        } catch (...) {
            m_dwLastError = CodeOfCurrentException(Win32Error::GenFailure);
            return kInvalidPosition;
        }
    }
    m_pCurrent = found;
    m_nPosition = static_cast<uint64_t>(target);
    return before;
}

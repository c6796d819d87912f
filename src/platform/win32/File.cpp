#include "platform/File.h"

#include <algorithm>
#include <utility>

#include "platform/Errors.h"
#include "platform/Win32Exception.h"
#include "platform/win32/Windows.h"
#include "rtav/rtav.h"

namespace {

HANDLE Native(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Reads and writes go in pieces a DWORD can count.
constexpr size_t kMaxPiece = 1u << 30;

}  // namespace

void File::Open(const std::wstring& path, Mode mode)
{
    Close();
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
    case Mode::Read: break;
    case Mode::ReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    case Mode::CreateAlways: access = GENERIC_WRITE; disposition = CREATE_ALWAYS; break;
    case Mode::OpenAlways: access = GENERIC_READ | GENERIC_WRITE; disposition = OPEN_ALWAYS; break;
    case Mode::CreateNew: access = GENERIC_WRITE; disposition = CREATE_NEW; break;
    }
    // A mode that writes opens a link itself rather than its target, and then refuses it.
    const bool writes = mode != Mode::Read;
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (writes ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    // Shared as a POSIX file is: other readers and writers, and deletion, are not refused.
    const HANDLE file = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, disposition, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // CREATE_NEW says ERROR_FILE_EXISTS; callers see the one code of a taken name, as on POSIX.
        if (::GetLastError() == ERROR_FILE_EXISTS)
            RaiseError(Win32Error::AlreadyExists);
        RaiseLastError();
    }
    m_handle = reinterpret_cast<intptr_t>(file);
    BY_HANDLE_FILE_INFORMATION info{};
    if (writes && ::GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        Close();
        RaiseError(RTAV_E_LINK_REFUSED);
    }
}

size_t File::Read(void* buffer, size_t n)
{
    if (m_handle == kNoHandle)
        RaiseError(Win32Error::InvalidHandle);
    size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < n) {
        DWORD got = 0;
        const DWORD piece = static_cast<DWORD>(std::min(n - done, kMaxPiece));
        if (!::ReadFile(Native(m_handle), p + done, piece, &got, nullptr))
            RaiseLastError();
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

size_t File::Write(const void* buffer, size_t n)
{
    if (m_handle == kNoHandle)
        RaiseError(Win32Error::InvalidHandle);
    size_t done = 0;
    const auto* p = static_cast<const char*>(buffer);
    while (done < n) {
        DWORD put = 0;
        const DWORD piece = static_cast<DWORD>(std::min(n - done, kMaxPiece));
        if (!::WriteFile(Native(m_handle), p + done, piece, &put, nullptr))
            RaiseLastError();
        if (put == 0)
            RaiseError(Win32Error::DiskFull);
        done += put;
    }
    return done;
}

uint64_t File::Seek(int64_t offset, Origin origin)
{
    const DWORD method = origin == Origin::Begin ? FILE_BEGIN : origin == Origin::Current ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER at{};
    if (!::SetFilePointerEx(Native(m_handle), distance, &at, method))
        RaiseLastError();
    return static_cast<uint64_t>(at.QuadPart);
}

uint64_t File::Size()
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(Native(m_handle), &size))
        RaiseLastError();
    return static_cast<uint64_t>(size.QuadPart);
}

void File::Truncate(uint64_t size)
{
    LARGE_INTEGER position{};
    LARGE_INTEGER at{};
    if (!::SetFilePointerEx(Native(m_handle), position, &position, FILE_CURRENT))
        RaiseLastError();
    at.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFilePointerEx(Native(m_handle), at, nullptr, FILE_BEGIN) || !::SetEndOfFile(Native(m_handle)))
        RaiseLastError();
    if (!::SetFilePointerEx(Native(m_handle), position, nullptr, FILE_BEGIN))
        RaiseLastError();
}

void File::Flush()
{
    if (!::FlushFileBuffers(Native(m_handle)))
        RaiseLastError();
}

// Windows copies and collapses nothing inside the system here: CopyBytes reads and writes.
uint64_t File::CopyTo(File&, uint64_t) { return 0; }

uint64_t File::CollapseUnit() { return 0; }

// Unbuffered and write-through handles already write at once; buffered ones flush on Flush.
void File::StartWriteBack(uint64_t, uint64_t) noexcept {}

bool File::StartsWriteBack() noexcept { return false; }

// The system finds the blocks of each write as it goes.
void File::Reserve(uint64_t, uint64_t) noexcept {}

bool File::CollapseRange(uint64_t, uint64_t) { return false; }

bool File::Close() noexcept
{
    if (m_handle == kNoHandle)
        return true;
    return ::CloseHandle(Native(std::exchange(m_handle, kNoHandle))) != 0;
}

#include "platform/RecordingLock.h"

#include <cstdio>
#include <utility>

#include "platform/Errors.h"
#include "platform/Win32Exception.h"
#include "platform/win32/Windows.h"
#include "rtav/rtav.h"

namespace {

// The folder's identity: its volume and file index, which no other folder shares while it exists.
std::wstring MutexName(HANDLE folder)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(folder, &info))
        RaiseLastError();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        RaiseError(RTAV_E_LINK_REFUSED);
    wchar_t name[64];
    std::swprintf(name, sizeof name / sizeof name[0], L"Global\\rtav-recording-%08lx-%08lx%08lx",
                  static_cast<unsigned long>(info.dwVolumeSerialNumber), static_cast<unsigned long>(info.nFileIndexHigh),
                  static_cast<unsigned long>(info.nFileIndexLow));
    return name;
}

}  // namespace

// The lock is a named mutex that exists while its holder keeps it open, named after the folder;
// only its existence counts, so no thread owns it. Share modes of the folder would do the same
// but would also refuse the renames that save the management files into it, and every program
// that lists it, for the length of a write.
void RecordingLock::Acquire(const std::wstring& folder)
{
    Release();
    const HANDLE handle = ::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        RaiseLastError();
    std::wstring name;
    try {
        name = MutexName(handle);
    } catch (...) {
        ::CloseHandle(handle);
        throw;
    }
    ::CloseHandle(handle);
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex)
        RaiseLastError();
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        RaiseError(RTAV_E_RECORDING_LOCKED);
    }
    m_handle = reinterpret_cast<intptr_t>(mutex);
}

void RecordingLock::Release() noexcept
{
    if (m_handle != kNoHandle)
        ::CloseHandle(reinterpret_cast<HANDLE>(std::exchange(m_handle, kNoHandle)));
}

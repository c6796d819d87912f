#include "platform/RecordingLock.h"

#include <utility>

#include "api/Win32Exception.h"
#include "platform/Errors.h"
#include "platform/win32/Windows.h"
#include "rtav/rtav.h"

namespace {

HANDLE Native(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

// The share modes are the lock: each holder opens the folder itself for adding files and shares
// it for reading only, so that a second holder's open meets a sharing violation. Files inside
// are opened by their own names and are not affected; readers never open the folder. Deletion
// stays shared, so that the holder can remove the folder it emptied.
void RecordingLock::Acquire(const std::wstring& folder)
{
    Release();
    const HANDLE handle = ::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_ADD_FILE,
                                        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        if (::GetLastError() == ERROR_SHARING_VIOLATION)
            RaiseError(RTAV_E_RECORDING_LOCKED);
        RaiseLastError();
    }
    m_handle = reinterpret_cast<intptr_t>(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        Release();
        RaiseError(RTAV_E_LINK_REFUSED);
    }
}

void RecordingLock::Release() noexcept
{
    if (m_handle != kNoHandle)
        ::CloseHandle(Native(std::exchange(m_handle, kNoHandle)));
}

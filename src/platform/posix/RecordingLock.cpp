#include "platform/RecordingLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Win32Exception.h"
#include "rtav/rtav.h"

namespace {

// The folder at `native` is still the one open at `fd`: the holder before us may have removed
// (or replaced) it between our open and our lock.
bool SameFolder(int fd, const std::string& native)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(native.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

}  // namespace

void RecordingLock::Acquire(const std::wstring& folder)
{
    Release();
    const std::string native = ToNativePath(folder);
    const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (IsSymbolicLink(folder))
            RaiseError(RTAV_E_LINK_REFUSED);
        RaiseLastError();
    }
    // flock, not fcntl locks: those belong to the process, so that a second handle of the same
    // process would pass, and closing any descriptor of the folder would drop them.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        RaiseError(RTAV_E_RECORDING_LOCKED);
    }
    // Any other failure is a file system that keeps no locks (some network file systems): it
    // holds as well as it can, which is what writing there did before.
    if (!SameFolder(fd, native)) {
        ::close(fd);
        RaiseError(RTAV_E_RECORDING_LOCKED);
    }
    m_handle = fd;
}

void RecordingLock::Release() noexcept
{
    if (m_handle != kNoHandle)
        ::close(static_cast<int>(std::exchange(m_handle, kNoHandle)));
}

#include "platform/FileSystem.h"

#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>

#include "platform/Errors.h"
#include "platform/Text.h"

size_t MaxPathLength() { return PATH_MAX - 1; }

size_t NativePathLength(const std::wstring& path) { return ToNativePath(path).size(); }

std::string ToNativePath(const std::wstring& path) { return WideToUtf8(path); }

std::wstring FromNativePath(const std::string& path) { return Utf8ToWide(path); }

PathKind GetPathKind(const std::wstring& path) noexcept
{
    struct stat st {};
    if (::stat(ToNativePath(path).c_str(), &st) != 0)
        return PathKind::Missing;
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::File;
}

bool IsSymbolicLink(const std::wstring& path) noexcept
{
    struct stat st {};
    return ::lstat(ToNativePath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool CanBeReplaced(const std::wstring& path) noexcept
{
#if defined(FS_IOC_GETFLAGS)
    const int fd = ::open(ToNativePath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return true;  // nothing there, or nothing to ask: the rename itself reports what fails
    int flags = 0;
    const bool asked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return !asked || (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) == 0;
#else
    static_cast<void>(path);
    return true;
#endif
}

uint32_t CurrentProcessId() noexcept { return static_cast<uint32_t>(::getpid()); }

void CreateFolder(const std::wstring& path)
{
    if (::mkdir(ToNativePath(path).c_str(), 0777) != 0)
        RaiseLastError();
}

void RemoveFolder(const std::wstring& path)
{
    if (::rmdir(ToNativePath(path).c_str()) != 0)
        RaiseLastError();
}

void RemoveFile(const std::wstring& path)
{
    if (::unlink(ToNativePath(path).c_str()) != 0)
        RaiseLastError();
}

namespace {

// Gives `to` the access of `from`: see MoveFileReplacing.
void KeepAccessOf(const std::wstring& from, const std::wstring& to) noexcept
{
    // A link in its place is replaced, not followed: its target's access is no one's to copy.
    struct stat st {};
    if (::lstat(ToNativePath(from).c_str(), &st) != 0 || S_ISLNK(st.st_mode))
        return;
    // Through a descriptor opened without following a link: the name is in a folder others may
    // write to, and a link planted there must not change some other file.
    const int fd = ::open(ToNativePath(to).c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // The owner first: changing it clears the set-id bits that the mode then sets again.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
        // only the superuser may give a file away; the mode still follows
    }
    ::fchmod(fd, st.st_mode & 07777);
    ::close(fd);
}

}  // namespace

void MoveFileReplacing(const std::wstring& from, const std::wstring& to)
{
    KeepAccessOf(to, from);
    if (std::rename(ToNativePath(from).c_str(), ToNativePath(to).c_str()) != 0)
        RaiseLastError();
}

void SyncFolder(const std::wstring& path) noexcept
{
    const int fd = ::open(ToNativePath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

uint64_t FreeSpace(const std::wstring& folder)
{
    struct statvfs st {};
    if (::statvfs(ToNativePath(folder).c_str(), &st) != 0)
        RaiseLastError();
    return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

uint64_t FileSizeLimit() noexcept
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return UINT64_MAX;
    return static_cast<uint64_t>(limit.rlim_cur);
}

std::vector<std::wstring> ListFolder(const std::wstring& folder)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(ToNativePath(folder).c_str()), &::closedir);
    if (!dir)
        RaiseLastError();
    std::vector<std::wstring> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(FromNativePath(name));
        errno = 0;
    }
    if (errno != 0)
        RaiseLastError();
    return names;
}

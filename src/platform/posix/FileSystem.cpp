#include "platform/FileSystem.h"

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

void MoveFileReplacing(const std::wstring& from, const std::wstring& to)
{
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

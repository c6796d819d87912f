#include "platform/File.h"

#include <cerrno>
#include <fcntl.h>
#if defined(__linux__)
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Win32Exception.h"
#include "rtav/rtav.h"

namespace {

int Fd(intptr_t handle) { return static_cast<int>(handle); }

#if defined(FALLOC_FL_KEEP_SIZE)
// True on the file systems whose own records hold space set aside past a file's end, so that a
// crash leaves nothing there for their repair tools to report (FAT, say, would be left with a
// cluster chain longer than its file).
bool KeepsSpacePastTheEnd(int fd)
{
    struct statfs st {};
    if (::fstatfs(fd, &st) != 0)
        return false;
    switch (static_cast<unsigned long>(st.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 alike
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        return true;
    default:
        return false;
    }
}
#endif

}  // namespace

void File::Open(const std::wstring& path, Mode mode)
{
    Close();
    // Only reading follows a link in the last component (File.h says why).
    int flags = mode == Mode::Read ? O_CLOEXEC : O_CLOEXEC | O_NOFOLLOW;
    switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::CreateAlways: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case Mode::OpenAlways: flags |= O_RDWR | O_CREAT; break;
    case Mode::CreateNew: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
    }
    const std::string native = ToNativePath(path);
    const int fd = ::open(native.c_str(), flags, 0666);
    if (fd < 0) {
        if (errno == ELOOP && (flags & O_NOFOLLOW))
            RaiseError(RTAV_E_LINK_REFUSED);
        RaiseLastError();
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        RaiseLastError();
    }
    m_handle = fd;
}

size_t File::Read(void* buffer, size_t n)
{
    if (m_handle == kNoHandle) {
        errno = EBADF;
        RaiseLastError();
    }
    size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < n) {
        const ssize_t got = ::read(Fd(m_handle), p + done, n - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            RaiseLastError();
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

size_t File::Write(const void* buffer, size_t n)
{
    if (m_handle == kNoHandle) {
        errno = EBADF;
        RaiseLastError();
    }
    size_t done = 0;
    const auto* p = static_cast<const char*>(buffer);
    while (done < n) {
        const ssize_t put = ::write(Fd(m_handle), p + done, n - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            RaiseLastError();
        }
        if (put == 0) {
            errno = ENOSPC;
            RaiseLastError();
        }
        done += static_cast<size_t>(put);
    }
    return done;
}

void File::StartWriteBack(uint64_t offset, uint64_t length) noexcept
{
#if defined(__linux__)
    ::sync_file_range(Fd(m_handle), static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
#else
    static_cast<void>(offset);
    static_cast<void>(length);
#endif
}

bool File::StartsWriteBack() noexcept
{
#if defined(__linux__)
    return true;
#else
    return false;
#endif
}

void File::Reserve(uint64_t offset, uint64_t length) noexcept
{
#if defined(FALLOC_FL_KEEP_SIZE)
    // Never past the size this process may write (`ulimit -f`): some file systems (tmpfs) treat
    // space set aside there as a write there and raise SIGXFSZ, where the writes themselves may
    // never go so far.
    const uint64_t limit = FileSizeLimit();
    length = offset < limit ? std::min(length, limit - offset) : 0;
    if (length > 0 && KeepsSpacePastTheEnd(Fd(m_handle)))
        ::fallocate(Fd(m_handle), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length));
#else
    static_cast<void>(offset);
    static_cast<void>(length);
#endif
}

uint64_t File::Seek(int64_t offset, Origin origin)
{
    const int whence = origin == Origin::Begin ? SEEK_SET : origin == Origin::Current ? SEEK_CUR : SEEK_END;
    const off_t at = ::lseek(Fd(m_handle), static_cast<off_t>(offset), whence);
    if (at < 0)
        RaiseLastError();
    return static_cast<uint64_t>(at);
}

uint64_t File::Size()
{
    struct stat st {};
    if (::fstat(Fd(m_handle), &st) != 0)
        RaiseLastError();
    return static_cast<uint64_t>(st.st_size);
}

void File::Truncate(uint64_t size)
{
    while (::ftruncate(Fd(m_handle), static_cast<off_t>(size)) != 0)
        if (errno != EINTR)
            RaiseLastError();
}

void File::Flush()
{
    if (::fsync(Fd(m_handle)) != 0 && errno != EINVAL && errno != EROFS)
        RaiseLastError();
}

// Only by sharing blocks (XFS, Btrfs and others that clone): where a file system cannot, the
// kernel's own copy (copy_file_range) splices page by page, which measured slower than reads
// and writes of large pieces through the process, and twice as slow from an offset that is not
// on a page's edge.
uint64_t File::CopyTo(File& to, uint64_t n)
{
#if defined(FICLONERANGE)
    const off_t from = ::lseek(Fd(m_handle), 0, SEEK_CUR);
    const off_t at = ::lseek(Fd(to.m_handle), 0, SEEK_CUR);
    if (from < 0 || at < 0 || n == 0)
        return 0;
    file_clone_range range{};
    range.src_fd = Fd(m_handle);
    range.src_offset = static_cast<uint64_t>(from);
    range.src_length = n;
    range.dest_offset = static_cast<uint64_t>(at);
    // Refused where the file system cannot share, or where the range does not lie on its blocks.
    if (::ioctl(Fd(to.m_handle), FICLONERANGE, &range) != 0)
        return 0;
    ::lseek(Fd(m_handle), static_cast<off_t>(from + static_cast<off_t>(n)), SEEK_SET);
    ::lseek(Fd(to.m_handle), static_cast<off_t>(at + static_cast<off_t>(n)), SEEK_SET);
    return n;
#else
    (void)to;
    (void)n;
    return 0;
#endif
}

uint64_t File::CollapseUnit()
{
#if defined(FALLOC_FL_COLLAPSE_RANGE)
    struct stat st {};
    if (::fstat(Fd(m_handle), &st) != 0)
        RaiseLastError();
    return static_cast<uint64_t>(st.st_blksize);
#else
    return 0;
#endif
}

bool File::CollapseRange(uint64_t offset, uint64_t length)
{
#if defined(FALLOC_FL_COLLAPSE_RANGE)
    int rc;
    while ((rc = ::fallocate(Fd(m_handle), FALLOC_FL_COLLAPSE_RANGE, static_cast<off_t>(offset),
                             static_cast<off_t>(length))) != 0 &&
           errno == EINTR) {
    }
    return rc == 0;
#else
    (void)offset;
    (void)length;
    return false;
#endif
}

bool File::Close() noexcept
{
    if (m_handle == kNoHandle)
        return true;
    const int rc = ::close(static_cast<int>(std::exchange(m_handle, kNoHandle)));
    return rc == 0;
}

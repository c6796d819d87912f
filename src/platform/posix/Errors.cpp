#include "platform/Errors.h"

#include <cerrno>

#include "platform/Win32Exception.h"

uint32_t MapErrno(int err) noexcept
{
    switch (err) {
    case 0: return Win32Error::Success;
    case ENOENT: return Win32Error::FileNotFound;
    case ENOTDIR: return Win32Error::PathNotFound;
    case EMFILE: return Win32Error::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR: return Win32Error::AccessDenied;
    case EBADF: return Win32Error::InvalidHandle;
    case ENOMEM: return Win32Error::NotEnoughMemory;
    case EROFS: return Win32Error::WriteProtect;
    case EBUSY: return Win32Error::SharingViolation;
    case EEXIST: return Win32Error::AlreadyExists;
    case EINVAL: return Win32Error::InvalidParameter;
    case ENOSPC:
    // A file at the largest size its file system (or the process's limit, ulimit -f) allows has
    // no more room, whatever the disk holds; a full quota alike.
    case EDQUOT:
    case EFBIG: return Win32Error::DiskFull;
    case ENOTEMPTY: return Win32Error::DirNotEmpty;
    case ENAMETOOLONG: return Win32Error::FilenameExcedRange;
    case EIO: return Win32Error::IoDevice;
    default: return Win32Error::GenFailure;
    }
}

void RaiseLastError()
{
    // Both read as a full disk to hosts; the particulars tell the user which limit it was.
    const int err = errno;
    if (err == EFBIG)
        throw CDetailedError(Win32Error::DiskFull, "a file reached the largest size that this process may write "
                                                   "(ulimit -f) or that its file system allows");
    if (err == EDQUOT)
        throw CDetailedError(Win32Error::DiskFull, "the user's disk quota is used up");
    RaiseError(MapErrno(err));
}

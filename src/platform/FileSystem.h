// Folders and file names. Paths are wide inside the system; each platform gives them to its own
// calls in its own form (UTF-8 on POSIX, UTF-16 on Windows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/File.h"

#if defined(_WIN32)
constexpr wchar_t kPathSeparator = L'\\';
#else
constexpr wchar_t kPathSeparator = L'/';
#endif

// The longest path the platform accepts, in units of its own form (PATH_MAX bytes less the
// terminating zero on POSIX, MAX_PATH characters less the zero on Windows).
size_t MaxPathLength();
// The length of `path` in those units.
size_t NativePathLength(const std::wstring& path);

#if !defined(_WIN32)
std::string ToNativePath(const std::wstring& path);
std::wstring FromNativePath(const std::string& path);
#endif

enum class PathKind { Missing, File, Folder };
// What `path` names, following links (a link to a folder is a Folder, a dangling one Missing).
PathKind GetPathKind(const std::wstring& path) noexcept;
// Whether the last component of `path` is a symbolic link (on Windows: any reparse point).
bool IsSymbolicLink(const std::wstring& path) noexcept;
// False where a rename over the file at `path` is refused whoever asks: an immutable or
// append-only file (Linux), a read-only one (Windows). True for a missing file.
bool CanBeReplaced(const std::wstring& path) noexcept;

// Each raises CWin32Exception with the system's code on failure.
void CreateFolder(const std::wstring& path);        // mode 0777 before umask on POSIX
void RemoveFolder(const std::wstring& path);        // only when empty
void RemoveFile(const std::wstring& path);
// Renames `from` (one of our own temporaries) over `to` at once. The file that takes `to`'s place
// keeps the permission bits of the one it replaces, and its owner where allowed, so that replacing
// a file keeps who may read it; best effort, and nothing where `to` is a symbolic link (replaced,
// not followed) or the system keeps no such bits (Windows: the new file inherits the folder's
// access list, which the old one had too).
void MoveFileReplacing(const std::wstring& from, const std::wstring& to);
void SyncFolder(const std::wstring& path) noexcept; // makes a rename in it durable, best effort

// The number of this process, for names no other process uses.
uint32_t CurrentProcessId() noexcept;

// A new file beside `path`, named `<path>.<process>.<n>.tmp` with the first n no file has: it is
// created exclusively, never through a link, and never truncates a file that is already there.
// `temporary` receives its name.
class File;
File CreateTemporaryBeside(const std::wstring& path, std::wstring& temporary);
// Whether the bare file name `name` has the form of a temporary of the file named `base` (as
// CreateTemporaryBeside names them: `<base>.<...>.tmp`, no folder, no "..").
bool IsTemporaryNameOf(const std::wstring& name, const std::wstring& base);

// The whole file (following a link, as File::Mode::Read does).
std::vector<uint8_t> ReadFileBytes(const std::wstring& path);

// Copies `from` over `to` through a temporary file beside `to` that is flushed and renamed, so
// that `to` is either the old file or the whole copy. A link at `to` is replaced, not followed.
void CopyFileReplacing(const std::wstring& from, const std::wstring& to);
// Writes `bytes` over `path` the same way.
void WriteFileReplacing(const std::wstring& path, const void* bytes, size_t size);

// Copies up to `count` bytes from `from`'s position to `to`'s, sharing the file system's blocks
// where it can (File::CopyTo), else in large pieces, each started on its way to the disk behind
// it; returns the bytes copied, fewer only when `from` ends first.
uint64_t CopyBytes(File& from, File& to, uint64_t count);

// The bytes that may still be written on the file system that holds `folder` (the space left to
// unprivileged users).
uint64_t FreeSpace(const std::wstring& folder);
// The largest file the process may write (a per-process limit, such as `ulimit -f`); UINT64_MAX
// when there is none.
uint64_t FileSizeLimit() noexcept;
// The names of the entries of `folder`, without "." and "..".
std::vector<std::wstring> ListFolder(const std::wstring& folder);

// Folders and file names. Paths are wide inside the system; each platform gives them to its own
// calls in its own form (UTF-8 on POSIX, UTF-16 on Windows).
#pragma once

#include <cstddef>
#include <string>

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
PathKind GetPathKind(const std::wstring& path) noexcept;

// Each raises CWin32Exception with the system's code on failure.
void CreateFolder(const std::wstring& path);        // mode 0777 before umask on POSIX
void RemoveFolder(const std::wstring& path);        // only when empty
void RemoveFile(const std::wstring& path);
void MoveFileReplacing(const std::wstring& from, const std::wstring& to);  // atomic rename over `to`
void SyncFolder(const std::wstring& path) noexcept; // makes a rename in it durable, best effort

// Copies `from` over `to` through a temporary file beside `to` that is flushed and renamed, so
// that `to` is either the old file or the whole copy.
void CopyFileReplacing(const std::wstring& from, const std::wstring& to);
// Writes `bytes` over `path` the same way.
void WriteFileReplacing(const std::wstring& path, const void* bytes, size_t size);

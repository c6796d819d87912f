// Folders and file names. Paths are wide inside the system and UTF-8 towards the system.
#pragma once

#include <cstddef>
#include <string>

constexpr wchar_t kPathSeparator = L'/';

// The longest path, in bytes of its system form, that the platform accepts (PATH_MAX less the
// terminating zero).
size_t MaxPathLength();

std::string ToNativePath(const std::wstring& path);
std::wstring FromNativePath(const std::string& path);

enum class PathKind { Missing, File, Folder };
PathKind GetPathKind(const std::wstring& path) noexcept;

// Each raises CWin32Exception with the mapped code on failure.
void CreateFolder(const std::wstring& path);        // mode 0777 before umask
void RemoveFolder(const std::wstring& path);        // only when empty
void RemoveFile(const std::wstring& path);
void ReplaceFile(const std::wstring& from, const std::wstring& to);  // atomic rename over `to`
void SyncFolder(const std::wstring& path) noexcept; // makes a rename in it durable, best effort

// Copies `from` over `to` through a temporary file beside `to` that is flushed and renamed, so
// that `to` is either the old file or the whole copy.
void CopyFileReplacing(const std::wstring& from, const std::wstring& to);
// Writes `bytes` over `path` the same way.
void WriteFileReplacing(const std::wstring& path, const void* bytes, size_t size);

// The value of an environment variable, empty when unset.
std::wstring GetEnvironmentText(const char* name);

// Path helpers of the recording and editing code.
#pragma once

#include <string>

// base + separator + name; the separator only when base is not empty and does not end with one.
std::wstring JoinPath(const std::wstring& base, const std::wstring& name);

// The folder part of a full path, ending with its separator ("" when there is none).
std::wstring GetFolderPart(const std::wstring& path);

bool FileExists(const std::wstring& path);
bool FolderExists(const std::wstring& path);

// Deletes the file when it exists; a failed deletion raises its code.
void DeleteFileIfExists(const std::wstring& path);

#include "platform/FileSystem.h"

#include "platform/Errors.h"
#include "platform/win32/Windows.h"

size_t MaxPathLength() { return MAX_PATH - 1; }

size_t NativePathLength(const std::wstring& path) { return path.size(); }

PathKind GetPathKind(const std::wstring& path) noexcept
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}

bool IsSymbolicLink(const std::wstring& path) noexcept
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

uint32_t CurrentProcessId() noexcept { return ::GetCurrentProcessId(); }

void CreateFolder(const std::wstring& path)
{
    if (!::CreateDirectoryW(path.c_str(), nullptr))
        RaiseLastError();
}

void RemoveFolder(const std::wstring& path)
{
    if (!::RemoveDirectoryW(path.c_str()))
        RaiseLastError();
}

void RemoveFile(const std::wstring& path)
{
    if (!::DeleteFileW(path.c_str()))
        RaiseLastError();
}

void MoveFileReplacing(const std::wstring& from, const std::wstring& to)
{
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        RaiseLastError();
}

// MOVEFILE_WRITE_THROUGH already returns only once the rename is on the disk.
void SyncFolder(const std::wstring&) noexcept {}

#include "platform/FileSystem.h"

#include <cstdint>

#include "platform/Errors.h"
#include "platform/win32/Windows.h"

namespace {

// `folder`\* for FindFirstFileW.
std::wstring JoinFolderPattern(const std::wstring& folder)
{
    return folder.empty() || folder.back() == L'\\' || folder.back() == L'/' ? folder + L"*" : folder + L"\\*";
}

}  // namespace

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

bool CanBeReplaced(const std::wstring& path) noexcept
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY);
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

uint64_t FreeSpace(const std::wstring& folder)
{
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr))
        RaiseLastError();
    return available.QuadPart;
}

uint64_t FileSizeLimit() noexcept { return UINT64_MAX; }

std::vector<std::wstring> ListFolder(const std::wstring& folder)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(JoinFolderPattern(folder).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        RaiseLastError();
    std::vector<std::wstring> names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (::FindNextFileW(search, &found));
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        ::SetLastError(error);
        RaiseLastError();
    }
    return names;
}

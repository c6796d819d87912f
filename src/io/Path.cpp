#include "io/Path.h"

#include "platform/FileSystem.h"

std::wstring JoinPath(const std::wstring& base, const std::wstring& name)
{
    if (base.empty())
        return name;
    if (base.back() == kPathSeparator)
        return base + name;
    return base + kPathSeparator + name;
}

std::wstring GetFolderPart(const std::wstring& path)
{
    const size_t last = path.rfind(kPathSeparator);
    return last == std::wstring::npos ? std::wstring() : path.substr(0, last + 1);
}

bool FileExists(const std::wstring& path) { return GetPathKind(path) == PathKind::File; }

bool FolderExists(const std::wstring& path) { return GetPathKind(path) == PathKind::Folder; }

void DeleteFileIfExists(const std::wstring& path)
{
    if (FileExists(path))
        RemoveFile(path);
}

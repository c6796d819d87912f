#include "api/RecordingLocation.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "api/RecordingFiles.h"
#include "io/Path.h"
#include "platform/FileSystem.h"

namespace RecordingLocation {

namespace {

bool IsSeparator(wchar_t c) { return c == kPathSeparator || c == L'/'; }

// `path` without the separators that end it (a root keeps its one).
std::wstring WithoutTrailingSeparators(std::wstring path)
{
    while (path.size() > 1 && IsSeparator(path.back()))
        path.pop_back();
    return path;
}

// The last name of a path without trailing separators.
std::wstring LastName(const std::wstring& path)
{
    const auto start = std::find_if(path.rbegin(), path.rend(), IsSeparator).base();
    return std::wstring(start, path.end());
}

bool NamedOneOf(const std::wstring& name, std::initializer_list<const wchar_t*> names)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const wchar_t* n) { return RecordingFiles::SameName(name, n); });
}

}  // namespace

std::wstring FolderOf(const std::wstring& given)
{
    const std::wstring path = WithoutTrailingSeparators(given);
    const auto end = std::find_if(path.rbegin(), path.rend(), IsSeparator).base();
    if (end == path.begin())
        return L".";
    return WithoutTrailingSeparators(std::wstring(path.begin(), end));
}

std::optional<std::wstring> Locate(const std::wstring& given)
{
    using namespace RecordingFiles;
    const std::wstring path = WithoutTrailingSeparators(given);
    if (path.empty())
        return std::nullopt;
    const PathKind kind = GetPathKind(path);
    if (kind == PathKind::File) {
        if (NamedOneOf(LastName(path), {kIfo, kBup, kMovie}))
            return FolderOf(path);
        return std::nullopt;
    }
    if (SameName(LastName(path), kFolder))
        return path;
    if (kind == PathKind::Missing)
        return JoinPath(path, kFolder);
    // Two other spellings of DVD_RTAV and none exact name no one recording.
    const std::vector<std::wstring> folder = Spellings(path, kFolder, PathKind::Folder);
    if (folder.size() > 1)
        return std::nullopt;
    if (!folder.empty())
        return JoinPath(path, folder.front());
    if (!Spellings(path, kIfo, PathKind::File).empty() || !Spellings(path, kBup, PathKind::File).empty())
        return path;
    return JoinPath(path, kFolder);
}

}  // namespace RecordingLocation

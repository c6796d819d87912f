#include "api/RecordingLocation.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "api/RecordingFiles.h"
#include "io/Path.h"
#include "platform/FileSystem.h"
#include "platform/Win32Exception.h"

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

wchar_t AsciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool SameName(const std::wstring& a, const std::wstring& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](wchar_t x, wchar_t y) { return AsciiUpper(x) == AsciiUpper(y); });
}

bool NamedOneOf(const std::wstring& name, std::initializer_list<const wchar_t*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const wchar_t* n) { return SameName(name, n); });
}

// An entry of a folder named in any case: the exact spelling when there is one (found even in a
// folder that may be searched but not listed), else the only other one; two other spellings
// are ambiguous.
struct Entry {
    std::optional<std::wstring> name;
    bool ambiguous = false;

    bool Exists() const { return name || ambiguous; }
};

Entry FindEntry(const std::wstring& folder, const wchar_t* name, PathKind kind)
{
    if (GetPathKind(JoinPath(folder, name)) == kind)
        return {name};
    std::vector<std::wstring> names;
    try {
        names = ListFolder(folder);
    } catch (const CWin32Exception&) {
        return {};
    }
    Entry found;
    for (const std::wstring& entry : names) {
        if (!SameName(entry, name) || GetPathKind(JoinPath(folder, entry)) != kind)
            continue;
        if (found.name)
            return {std::nullopt, true};
        found.name = entry;
    }
    return found;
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
    const Entry folder = FindEntry(path, kFolder, PathKind::Folder);
    if (folder.ambiguous)
        return std::nullopt;
    if (folder.name)
        return JoinPath(path, *folder.name);
    if (FindEntry(path, kIfo, PathKind::File).Exists() || FindEntry(path, kBup, PathKind::File).Exists())
        return path;
    return JoinPath(path, kFolder);
}

}  // namespace RecordingLocation

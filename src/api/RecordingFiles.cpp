#include "api/RecordingFiles.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "io/Path.h"
#include "platform/FileSystem.h"
#include "platform/Win32Exception.h"
#include "rtav/rtav.h"

namespace RecordingFiles {

namespace {

wchar_t LowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

std::wstring Lower(std::wstring name)
{
    std::transform(name.begin(), name.end(), name.begin(), LowerAscii);
    return name;
}

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) { return Lower(a) == Lower(b); }

std::vector<std::wstring> NamesIn(const std::wstring& folder)
{
    try {
        return ListFolder(folder);
    } catch (const CWin32Exception&) {
        return {};  // a folder not there (yet) holds the standard names
    }
}

// The entry of `names` that is `name` (the exact spelling first), if any.
std::optional<std::wstring> Find(const std::vector<std::wstring>& names, const wchar_t* name)
{
    if (std::find(names.begin(), names.end(), name) != names.end())
        return name;
    const auto found =
        std::find_if(names.begin(), names.end(), [&](const std::wstring& n) { return SameIgnoringCase(n, name); });
    return found == names.end() ? std::nullopt : std::optional<std::wstring>(*found);
}

}  // namespace

std::wstring Paths::Movie() const { return JoinPath(folder, movieName); }
std::wstring Paths::Ifo() const { return JoinPath(folder, ifoName); }
std::wstring Paths::Bup() const { return JoinPath(folder, bupName); }
std::wstring Paths::Journal() const { return JoinPath(folder, kJournal); }

Paths Locate(const std::wstring& folder)
{
    const std::vector<std::wstring> names = NamesIn(folder);
    const std::optional<std::wstring> movie = Find(names, kMovie), ifo = Find(names, kIfo), bup = Find(names, kBup);
    const std::array found{movie, ifo, bup};
    const bool lowerCase =
        std::any_of(found.begin(), found.end(), [](const auto& name) { return name && *name == Lower(*name); });
    const auto name = [&](const std::optional<std::wstring>& found, const wchar_t* standard) {
        return found ? *found : lowerCase ? Lower(standard) : std::wstring(standard);
    };
    return Paths{folder, name(movie, kMovie), name(ifo, kIfo), name(bup, kBup)};
}

std::wstring LocateFolder(const std::wstring& parent)
{
    const std::vector<std::wstring> names = NamesIn(parent);
    const std::optional<std::wstring> found = Find(names, kFolder);
    return JoinPath(parent, found ? *found : kFolder);
}

void RefuseLinks(std::initializer_list<std::wstring> paths)
{
    for (const std::wstring& path : paths)
        if (IsSymbolicLink(path))
            RaiseError(RTAV_E_LINK_REFUSED);
}

}  // namespace RecordingFiles

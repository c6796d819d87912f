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

// Puts the previous VR_MANGR.IFO back (or removes one that was not there); false when that
// failed, or when the previous file could not be read.
bool RestoreManagementFile(const std::wstring& ifo, bool hadIfo,
                           const std::optional<std::vector<uint8_t>>& previous) noexcept
{
    try {
        if (hadIfo && !previous)
            return false;
        if (hadIfo)
            WriteFileReplacing(ifo, previous->data(), previous->size());
        else
            RemoveFile(ifo);
        return true;
    } catch (...) {
        return false;
    }
}

// The one way `name` is written among the files of `folder`, if any.
std::optional<std::wstring> FindFile(const std::wstring& folder, const wchar_t* name)
{
    const std::vector<std::wstring> found = Spellings(folder, name, PathKind::File);
    return found.empty() ? std::nullopt : std::optional<std::wstring>(found.front());
}

}  // namespace

bool SameName(const std::wstring& a, const std::wstring& b) { return Lower(a) == Lower(b); }

std::vector<std::wstring> Spellings(const std::wstring& folder, const wchar_t* name, PathKind kind)
{
    if (GetPathKind(JoinPath(folder, name)) == kind)
        return {name};
    std::vector<std::wstring> entries;
    try {
        entries = ListFolder(folder);
    } catch (const CWin32Exception&) {
        return {};  // a folder not there (yet) holds the standard names
    }
    std::vector<std::wstring> found;
    for (std::wstring& entry : entries)
        if (SameName(entry, name) && GetPathKind(JoinPath(folder, entry)) == kind)
            found.push_back(std::move(entry));
    return found;
}

std::wstring Paths::Movie() const { return JoinPath(folder, movieName); }
std::wstring Paths::Ifo() const { return JoinPath(folder, ifoName); }
std::wstring Paths::Bup() const { return JoinPath(folder, bupName); }
std::wstring Paths::Journal() const { return JoinPath(folder, kJournal); }

Paths Locate(const std::wstring& folder)
{
    const std::optional<std::wstring> movie = FindFile(folder, kMovie), ifo = FindFile(folder, kIfo),
                                      bup = FindFile(folder, kBup);
    const std::array found{movie, ifo, bup};
    const bool lowerCase =
        std::any_of(found.begin(), found.end(), [](const auto& name) { return name && *name == Lower(*name); });
    const auto name = [&](const std::optional<std::wstring>& found, const wchar_t* standard) {
        return found ? *found : lowerCase ? Lower(standard) : std::wstring(standard);
    };
    return Paths{folder, name(movie, kMovie), name(ifo, kIfo), name(bup, kBup)};
}

void RefuseLinks(std::initializer_list<std::wstring> paths)
{
    for (const std::wstring& path : paths)
        if (IsSymbolicLink(path))
            RaiseError(RTAV_E_LINK_REFUSED);
}

void RefuseUnreplaceable(const Paths& files)
{
    if (!CanBeReplaced(files.Ifo()) || !CanBeReplaced(files.Bup()))
        RaiseError(Win32Error::AccessDenied);
}

void ReplaceManagementFiles(const Paths& files, const std::vector<uint8_t>& management, bool& ifoReplaced)
{
    const std::wstring ifo = files.Ifo();
    // A damaged VR_MANGR.IFO that cannot even be read (the backup was read in its place) cannot
    // be put back either.
    const bool hadIfo = GetPathKind(ifo) != PathKind::Missing;
    std::optional<std::vector<uint8_t>> previous;
    try {
        if (hadIfo)
            previous = ReadFileBytes(ifo);
    } catch (const CWin32Exception&) {
    }
    ifoReplaced = false;
    WriteFileReplacing(ifo, management.data(), management.size());
    ifoReplaced = true;
    try {
        WriteFileReplacing(files.Bup(), management.data(), management.size());
    } catch (...) {
        ifoReplaced = !RestoreManagementFile(ifo, hadIfo, previous);
        throw;
    }
}

}  // namespace RecordingFiles

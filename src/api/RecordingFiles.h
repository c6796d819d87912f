// The names of a recording's folder and files, how they are found in a folder, and the rule on
// links among them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace RecordingFiles {

inline constexpr wchar_t kFolder[] = L"DVD_RTAV";
inline constexpr wchar_t kMovie[] = L"VR_MOVIE.VRO";
inline constexpr wchar_t kIfo[] = L"VR_MANGR.IFO";
inline constexpr wchar_t kBup[] = L"VR_MANGR.BUP";
// The journal of an edit that shortens the movie file.
inline constexpr wchar_t kJournal[] = L"RTAV_EDIT.JNL";

// The files of one recording by the names they have in its folder. Discs and cameras write
// vr_mangr.ifo and vr_movie.vro: every name is found without regard to ASCII case, and a file
// that is missing takes the case of those that are there, so that saving never puts a second,
// differently written file beside one. Temporary files take the name of the file they replace.
struct Paths {
    std::wstring folder;
    std::wstring movieName = kMovie;
    std::wstring ifoName = kIfo;
    std::wstring bupName = kBup;

    std::wstring Movie() const;
    std::wstring Ifo() const;
    std::wstring Bup() const;
    std::wstring Journal() const;
};

// Whether two names are the same without regard to ASCII case.
bool SameName(const std::wstring& a, const std::wstring& b);

// How `name` is written among the entries of `kind` in `folder`: the exact spelling alone when
// there is one (found even in a folder that may be searched but not listed), else every other
// spelling there (none when the folder cannot be listed).
std::vector<std::wstring> Spellings(const std::wstring& folder, const wchar_t* name, PathKind kind);

// The files in `folder` as they are named there (the standard names when it cannot be listed).
Paths Locate(const std::wstring& folder);

// Raises RTAV_E_LINK_REFUSED when one of `paths` is a symbolic link: a write or an edit never
// changes a file through a link, nor replaces a link that someone put there.
void RefuseLinks(std::initializer_list<std::wstring> paths);

// Raises 5 (access denied) when VR_MANGR.IFO or VR_MANGR.BUP may not be replaced whoever asks
// (CanBeReplaced): every write, edit and repair checks before it writes anything, so that it
// never replaces one and then fails on the other.
void RefuseUnreplaceable(const Paths& files);

// Replaces VR_MANGR.IFO and then VR_MANGR.BUP of `files` by `management`, each through a
// flushed temporary file renamed over it, so that a crash leaves whole files. When the backup
// cannot be written, the previous VR_MANGR.IFO is put back (removed when there was none; left
// when it could not be read) and the failure raised; `ifoReplaced` tells whether the new VR_MANGR.IFO is in place, at the end or
// because putting the old one back failed too.
void ReplaceManagementFiles(const Paths& files, const std::vector<uint8_t>& management, bool& ifoReplaced);

}  // namespace RecordingFiles

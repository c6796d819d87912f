// The names of a recording's folder and files, how they are found in a folder, and the rule on
// links among them.
#pragma once

#include <initializer_list>
#include <string>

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

// The files in `folder` as they are named there (the standard names when it cannot be listed).
Paths Locate(const std::wstring& folder);

// The recording folder in `parent`: DVD_RTAV, also when written in another case.
std::wstring LocateFolder(const std::wstring& parent);

// Raises RTAV_E_LINK_REFUSED when one of `paths` is a symbolic link: a write or an edit never
// changes a file through a link, nor replaces a link that someone put there.
void RefuseLinks(std::initializer_list<std::wstring> paths);

}  // namespace RecordingFiles

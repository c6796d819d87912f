// The names of a recording's folder and files, and the rule on links among them.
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

// Raises RTAV_E_LINK_REFUSED when one of `names` in `folder` is a symbolic link: a write or an
// edit never changes a file through a link, nor replaces a link that someone put there.
void RefuseLinks(const std::wstring& folder, std::initializer_list<const wchar_t*> names);

}  // namespace RecordingFiles

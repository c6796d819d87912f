// The names of a recording's folder and files, and the rule on links among them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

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

// Replaces VR_MANGR.IFO and then VR_MANGR.BUP in `folder` by `management`, each through a
// flushed temporary file renamed over it, so that a crash leaves whole files. When the backup
// cannot be written, the previous VR_MANGR.IFO is put back (removed when there was none) and the
// failure raised; `ifoReplaced` tells whether the new VR_MANGR.IFO is in place, at the end or
// because putting the old one back failed too.
void ReplaceManagementFiles(const std::wstring& folder, const std::vector<uint8_t>& management, bool& ifoReplaced);

}  // namespace RecordingFiles

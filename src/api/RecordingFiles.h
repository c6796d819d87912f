// The names of a recording's files in its DVD_RTAV folder.
#pragma once

namespace RecordingFiles {
inline constexpr wchar_t kFolder[] = L"DVD_RTAV";
inline constexpr wchar_t kMovie[] = L"VR_MOVIE.VRO";
inline constexpr wchar_t kIfo[] = L"VR_MANGR.IFO";
inline constexpr wchar_t kBup[] = L"VR_MANGR.BUP";
// The journal of an edit that shortens the movie file.
inline constexpr wchar_t kJournal[] = L"RTAV_EDIT.JNL";
}  // namespace RecordingFiles

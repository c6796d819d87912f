// Where a recording is, from any of the ways people point at one: the folder that holds
// DVD_RTAV, the DVD_RTAV folder itself, or a file of it. Discs and cameras write the names in any
// case (dvd_rtav, vr_mangr.ifo), so they are matched in any case.
#pragma once

#include <optional>
#include <string>

namespace RecordingLocation {

// The recording folder that `path` names, in this order:
//  1. an existing file named VR_MANGR.IFO, VR_MANGR.BUP or VR_MOVIE.VRO: the folder it is in;
//  2. a path whose last name is DVD_RTAV: that folder (existing or not);
//  3. a folder holding a folder named DVD_RTAV: that one (the exact spelling first; two other
//     spellings and none exact name nothing);
//  4. a folder holding VR_MANGR.IFO or VR_MANGR.BUP: that folder, whatever its name;
//  5. otherwise: DVD_RTAV under `path` (a write creates it).
// The result is formed from `path` by names alone: no link is resolved into its target, so that
// a link named DVD_RTAV stays the link that writes and deletions refuse. nullopt for an empty
// path, a file that is none of the recording's, or two spellings of DVD_RTAV.
std::optional<std::wstring> Locate(const std::wstring& path);

// The folder that `path` is in, by its names: "." for a bare name.
std::wstring FolderOf(const std::wstring& path);

}  // namespace RecordingLocation

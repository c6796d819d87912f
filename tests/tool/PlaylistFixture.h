// Play lists added to a recording the tool wrote, as another editor would have made them: the
// management-information classes read VR_MANGR.IFO, add a user-defined PGC of the cells asked
// for and a play list that plays it, and write VR_MANGR.IFO and VR_MANGR.BUP back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tooltest {

struct PlaylistCell {
    unsigned vob = 1;
    double from = 0;   // seconds from the VOB's start
    double to = -1;    // seconds from the VOB's start; negative: the VOB's end
};

// `folder` is the recording's DVD_RTAV folder.
void AddPlaylist(const std::filesystem::path& folder, const std::string& title, const std::vector<PlaylistCell>& cells);

}  // namespace tooltest

// Changes to a recording the tool wrote, as another editor would have made them: the
// management-information classes read VR_MANGR.IFO, change it and write VR_MANGR.IFO and
// VR_MANGR.BUP back.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tooltest {

struct PlaylistCell {
    unsigned vob = 1;
    double from = 0;   // seconds from the VOB's start
    double to = -1;    // seconds from the VOB's start; negative: the VOB's end
};

// `folder` is the recording's DVD_RTAV folder. Adds a user-defined PGC of the cells asked for,
// each with an entry point at its start, and a play list that plays it.
void AddPlaylist(const std::filesystem::path& folder, const std::string& title, const std::vector<PlaylistCell>& cells);

// Gives every VOB the recording time "2026-12-18 11:56:23".
void SetRecordingTimes(const std::filesystem::path& folder);

// Declares the zone of the recording's times in its time-zone word, keeping the times as
// stored: a local zone `utcOffset` minutes east of UTC, or UTC itself (type 0) without one.
void SetTimeZone(const std::filesystem::path& folder, std::optional<int> utcOffset);

}  // namespace tooltest

// After a deletion the library lowers the start sectors of the VOBs behind a removed one, as if
// its sectors had been taken out of VR_MOVIE.VRO, and leaves the file to its host. These take
// them out, so that the movie file and the management information agree again.
#pragma once

#include <filesystem>
#include <vector>

#include "Recording.h"

namespace rtavtool {

struct SectorSpan {
    uint64_t first = 0;
    uint64_t count = 0;
};

// The sectors of the VOBs in `before` that are not in `after` (VOBs keep their order; a VOB is
// known by its times, size and recording time). Throws ToolError when the VOBs left do not start
// where the removal puts them.
std::vector<SectorSpan> RemovedSectors(const std::vector<Vob>& before, const std::vector<Vob>& after);

// Writes `movie` without `removed` to `movie` + ".tmp"; the caller renames it into place once the
// management information is saved. Returns the temporary file.
std::filesystem::path WriteCompactedMovie(const std::filesystem::path& movie, const std::vector<SectorSpan>& removed);

}  // namespace rtavtool

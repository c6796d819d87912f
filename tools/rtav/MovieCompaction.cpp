#include "MovieCompaction.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "Library.h"

namespace rtavtool {

namespace {

bool SameVob(const Vob& a, const Vob& b)
{
    return a.startPtm == b.startPtm && a.endPtm == b.endPtm && a.sectorCount == b.sectorCount &&
           std::memcmp(&a.recorded, &b.recorded, sizeof a.recorded) == 0;
}

// Copies `count` sectors from `in` to `out`.
void CopySectors(std::ifstream& in, std::ofstream& out, uint64_t count)
{
    constexpr uint64_t kChunk = 512;
    std::vector<char> buffer(kChunk * kSectorSize);
    while (count > 0) {
        const auto bytes = static_cast<std::streamsize>(std::min(kChunk, count) * kSectorSize);
        in.read(buffer.data(), bytes);
        out.write(buffer.data(), in.gcount());
        if (in.gcount() != bytes)
            return;  // the file ends here
        count -= std::min(kChunk, count);
    }
}

}  // namespace

std::vector<SectorSpan> RemovedSectors(const std::vector<Vob>& before, const std::vector<Vob>& after)
{
    std::vector<SectorSpan> removed;
    uint64_t removedBefore = 0;
    size_t kept = 0;
    for (const Vob& vob : before) {
        if (kept < after.size() && SameVob(vob, after[kept])) {
            if (after[kept].startSector != vob.startSector - removedBefore)
                throw ToolError("VOB " + std::to_string(after[kept].number) +
                                " does not start where the deletion moves it; VR_MOVIE.VRO is left as it was");
            ++kept;
        } else {
            removed.push_back({vob.startSector, vob.sectorCount});
            removedBefore += vob.sectorCount;
        }
    }
    if (kept != after.size())
        throw ToolError("the VOBs left after the deletion are not those of the recording; VR_MOVIE.VRO is left as it was");
    std::sort(removed.begin(), removed.end(), [](const SectorSpan& a, const SectorSpan& b) { return a.first < b.first; });
    return removed;
}

std::filesystem::path WriteCompactedMovie(const std::filesystem::path& movie, const std::vector<SectorSpan>& removed)
{
    const std::filesystem::path temporary = movie.string() + ".tmp";
    std::ifstream in(movie, std::ios::binary);
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!in || !out)
        throw ToolError("cannot rewrite " + movie.string());
    uint64_t position = 0;
    for (const SectorSpan& span : removed) {
        CopySectors(in, out, span.first - position);
        in.seekg(static_cast<std::streamoff>((span.first + span.count) * kSectorSize));
        position = span.first + span.count;
    }
    out << in.rdbuf();
    out.close();
    if (!out) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw ToolError("cannot write " + temporary.string());
    }
    return temporary;
}

}  // namespace rtavtool

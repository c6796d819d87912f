// The deletions and `rtav remove`. A deletion saves the recording only when it succeeded; the
// library takes the sectors of the VOBs it removed out of VR_MOVIE.VRO as it saves. What it
// changed is told from the recording read before and after, and from the movie file's sizes.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "Commands.h"
#include "Library.h"
#include "Maker.h"
#include "Recording.h"
#include "TerminalText.h"
#include "TimeArgument.h"

namespace rtavtool {

namespace {

using nlohmann::json;

// The VOBs the cells play, each once, in order of their cells.
json VobsPlayed(const std::vector<Cell>& cells)
{
    json vobs = json::array();
    for (const Cell& cell : cells)
        if (!cell.still && std::find(vobs.begin(), vobs.end(), cell.vob) == vobs.end())
            vobs.push_back(cell.vob);
    return vobs;
}

json TextsAndCells(const std::string& title, const std::string& label, const std::vector<Cell>& cells)
{
    return {{"title", title},
            {"label", label},
            {"cells", cells.size()},
            {"duration", TicksToSeconds(Recording::Duration(cells))},
            {"vobs", VobsPlayed(cells)}};
}

json CellJson(const Cell& cell)
{
    json item = {{"cell", cell.number}, {"kind", cell.still ? "still" : "movie"}};
    if (!cell.still) {
        item["vob"] = cell.vob;
        item["duration"] = TicksToSeconds(Recording::CellDuration(cell));
    }
    return item;
}

// One deletion: what it names (for messages), the library call, and what it took away as the
// recording read before it describes it (called once the call succeeded, so the numbers name
// something).
struct Deletion {
    std::string what;
    // Throws where the numbers name nothing in the recording, which says what there is.
    std::function<void(const Recording& before)> require;
    std::function<int(RtavHandle, const RtavManufacturerInfo*)> run;
    std::function<json(const Recording& before, const Recording& after)> deleted;
};

uint64_t FileSize(const std::string& path)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// Opens the recording, runs the deletion, saves what it changed and tells what that was.
void Edit(const std::string& folder, const MakerOptions& makerOptions, bool asJson, const Deletion& deletion)
{
    const MakerRecord maker(makerOptions);
    const RecordingPath path(folder);
    OpenRecording recording{path};
    const Recording before = ReadRecording(recording.get(), path);
    const std::string movie = RecordingFile(recording.get(), RTAV_FILE_MOVIE);
    const uint64_t movieBefore = FileSize(movie);
    deletion.require(before);
    Check(deletion.run(recording.get(), maker.get()), "deleting " + deletion.what);
    const Recording after = ReadRecording(recording.get(), path);
    // Told before the save, so that nothing after it can fail the command.
    json deleted = deletion.deleted(before, after);
    recording.CloseCompacting();
    const uint64_t movieAfter = FileSize(movie);
    const uint64_t bytesRemoved = movieBefore > movieAfter ? movieBefore - movieAfter : 0;
    const size_t vobsRemoved = before.vobs.size() - after.vobs.size();
    if (asJson) {
        std::cout << JsonText({{"folder", folder},
                               {"recording", path.Name()},
                               {"deleted", std::move(deleted)},
                               {"vobsRemoved", vobsRemoved},
                               {"bytesRemoved", bytesRemoved},
                               {"movieBytes", movieAfter},
                               {"programs", after.programs.size()},
                               {"playlists", after.playlists.size()},
                               {"vobs", after.vobs.size()}});
        return;
    }
    std::cout << "Deleted " << deletion.what << " of " << folder << "\n"
              << (vobsRemoved == 0 ? "No VOB was removed"
                                   : "Removed " + Counted(vobsRemoved, "VOB") + " (" + Counted(bytesRemoved, "byte") +
                                         ") from VR_MOVIE.VRO")
              << "; " << Counted(after.programs.size(), "program") << ", "
              << Counted(after.playlists.size(), "play list") << " and " << Counted(after.vobs.size(), "VOB")
              << " remain\n";
}

// The play list that plays PGC `pgc`.
const Playlist& PlaylistOfPgc(const Recording& recording, int pgc)
{
    const auto playlist = std::find_if(recording.playlists.begin(), recording.playlists.end(),
                                       [&](const Playlist& p) { return p.pgc == pgc; });
    if (playlist == recording.playlists.end())
        throw ToolError("no play list plays PGC " + std::to_string(pgc));
    return *playlist;
}

// Cell `cell` of the PGC: of the original PGC's program `program` (pgc 0), else of a play list's.
const Cell& CellOf(const Recording& recording, int pgc, int program, int cell)
{
    if (pgc == 0)
        return recording.CellNumbered(program, cell);
    const Playlist& playlist = PlaylistOfPgc(recording, pgc);
    if (cell < 1 || static_cast<size_t>(cell) > playlist.cells.size())
        throw ToolError("there is no cell " + std::to_string(cell) + " in play list " + std::to_string(playlist.number) +
                        " (it has " + std::to_string(playlist.cells.size()) + ")");
    return playlist.cells[static_cast<size_t>(cell) - 1];
}

}  // namespace

void RunDeleteCell(const std::string& folder, int pgc, int program, int cell, const MakerOptions& maker, bool json)
{
    const std::string what = "cell " + std::to_string(cell) +
                             (pgc == 0 ? " of program " + std::to_string(program) : " of PGC " + std::to_string(pgc));
    Edit(folder, maker, json,
         {what, [&](const Recording& before) { CellOf(before, pgc, program, cell); },
          [&](RtavHandle handle, const RtavManufacturerInfo* record) {
              return RtavDeleteCell(handle, pgc, program, cell, record);
          },
          [&](const Recording& before, const Recording& after) -> nlohmann::json {
              nlohmann::json item = CellJson(CellOf(before, pgc, program, cell));
              item["pgc"] = pgc;
              if (pgc == 0) {
                  item["program"] = program;
                  item["programDeleted"] = after.programs.size() < before.programs.size();
              } else {
                  item["playlist"] = PlaylistOfPgc(before, pgc).number;
              }
              return item;
          }});
}

void RunDeleteProgram(const std::string& folder, int program, const MakerOptions& maker, bool json)
{
    Edit(folder, maker, json,
         {"program " + std::to_string(program), [&](const Recording& before) { before.ProgramNumbered(program); },
          [&](RtavHandle handle, const RtavManufacturerInfo* record) {
              return RtavDeleteProgram(handle, 0, program, record);
          },
          [&](const Recording& before, const Recording&) {
              const Program& deleted = before.ProgramNumbered(program);
              nlohmann::json item = TextsAndCells(deleted.title, deleted.label, deleted.cells);
              item["program"] = program;
              return item;
          }});
}

void RunDeletePlaylist(const std::string& folder, int playlist, const MakerOptions& maker, bool json)
{
    Edit(folder, maker, json,
         {"play list " + std::to_string(playlist), [&](const Recording& before) { before.PlaylistNumbered(playlist); },
          [&](RtavHandle handle, const RtavManufacturerInfo* record) {
              return RtavDeletePlaylist(handle, playlist, record);
          },
          [&](const Recording& before, const Recording&) {
              const Playlist& deleted = before.PlaylistNumbered(playlist);
              nlohmann::json item = TextsAndCells(deleted.title, deleted.label, deleted.cells);
              item["playlist"] = playlist;
              return item;
          }});
}

void RunRemove(const std::string& folder)
{
    // The library removes the folder it finds for `folder`, which is the one named here. Opening
    // names it to the handle even when VR_MANGR.IFO turns out to be missing or damaged, so that a
    // recording that no longer reads can still be removed. A link named DVD_RTAV is looked at,
    // not followed: the library refuses to remove through it.
    const RecordingPath path(folder);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path.folder(), error);
    Handle handle;
    const int opened = RtavOpen(handle.get(), Utf8ToWide(folder).c_str());
    if (opened != RTAV_OK) {
        const std::optional<std::string> missing = path.Missing();
        const std::string why =
            missing ? *missing
                    : DescribeFailure(LibraryError(
                          WithReadNotes("reading the recording in " + path.Name(), handle.get()), opened));
        if (!std::filesystem::is_directory(status) && !std::filesystem::is_symlink(status))
            throw ToolError(why);
        std::cerr << "rtav: warning: " << why << "; removing its files all the same\n";
    }
    Check(RtavDeleteRecording(handle.get()), "removing the recording in " + path.Name());
    if (std::filesystem::exists(std::filesystem::symlink_status(path.folder(), error)))
        throw ToolError("the recording in " + path.Name() + " is still there");
    std::cout << "Removed the recording in " << path.Name() << "\n";
}

}  // namespace rtavtool

// The deletions and `rtav remove`. A deletion saves the recording only when it succeeded; the
// library takes the sectors of the VOBs it removed out of VR_MOVIE.VRO as it saves.
#include <filesystem>
#include <iostream>
#include <optional>

#include "Commands.h"
#include "Library.h"
#include "Maker.h"

namespace rtavtool {

namespace {

// Opens the recording, runs one deletion and saves what it changed.
template <class Deletion>
void Edit(const std::string& folder, const MakerOptions& makerOptions, const std::string& what, Deletion&& deletion)
{
    const MakerRecord maker(makerOptions);
    OpenRecording recording{RecordingPath(folder)};
    Check(deletion(recording.get(), maker.get()), "deleting " + what);
    recording.CloseCompacting();
    std::cout << "Deleted " << what << " of " << folder << "\n";
}

}  // namespace

void RunDeleteCell(const std::string& folder, int pgc, int program, int cell, const MakerOptions& maker)
{
    const std::string what = "cell " + std::to_string(cell) +
                             (pgc == 0 ? " of program " + std::to_string(program) : " of PGC " + std::to_string(pgc));
    Edit(folder, maker, what, [&](RtavHandle handle, const RtavManufacturerInfo* record) {
        return RtavDeleteCell(handle, pgc, program, cell, record);
    });
}

void RunDeleteProgram(const std::string& folder, int program, const MakerOptions& maker)
{
    Edit(folder, maker, "program " + std::to_string(program),
         [&](RtavHandle handle, const RtavManufacturerInfo* record) {
             return RtavDeleteProgram(handle, 0, program, record);
         });
}

void RunDeletePlaylist(const std::string& folder, int playlist, const MakerOptions& maker)
{
    Edit(folder, maker, "play list " + std::to_string(playlist),
         [&](RtavHandle handle, const RtavManufacturerInfo* record) {
             return RtavDeletePlaylist(handle, playlist, record);
         });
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

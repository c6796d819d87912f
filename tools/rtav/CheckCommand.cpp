// `rtav check`: the structural checker over a whole recording, streamed VOB by VOB, every
// violation with its pack (the first of each kind when there are many), then a summary; exit
// status 1 on any violation.
#include <filesystem>
#include <iostream>
#include <optional>

#include "Commands.h"
#include "Library.h"

#include "VroCheck.h"

namespace rtavtool {

namespace {

// A deletion killed after its commit point is completed by opening the recording, as every other
// command does, before the checker reads the files as they are. A recording that is not there is
// named as such; any other failure of the opening is the checker's to report in detail.
void CompleteInterruptedEdit(const RecordingPath& path)
{
    Handle handle;
    const int opened = RtavOpen(handle.get(), Utf8ToWide(path.given()).c_str());
    if (opened == RTAV_E_INCOMPLETE_EDIT)
        Check(opened, "completing an interrupted edit of the recording in " + path.Name());
    if (opened != RTAV_OK)
        if (const std::optional<std::string> missing = path.Missing())
            throw ToolError(*missing);
}

}  // namespace

int RunCheck(const std::string& folder)
{
    const RecordingPath path(folder);
    CompleteInterruptedEdit(path);
    const VroCheck::Report report =
        VroCheck::CheckRecording(path.File(RTAV_FILE_IFO), path.File(RTAV_FILE_MOVIE));
    std::cout << report.Describe() << report.packs << " packs, " << report.vobus.size() << " VOBUs: ";
    if (report.ok()) {
        std::cout << "no violations\n";
        return 0;
    }
    const uint64_t count = report.ViolationCount();
    std::cout << count << (count == 1 ? " violation\n" : " violations\n");
    return 1;
}

}  // namespace rtavtool

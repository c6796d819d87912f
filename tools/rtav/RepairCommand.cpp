// `rtav repair`: the management files rebuilt from VR_MOVIE.VRO, what came back and what could
// not.
#include <iostream>

#include "Commands.h"
#include "Info.h"
#include "Library.h"
#include "Maker.h"
#include "Recording.h"
#include "TimeArgument.h"

namespace rtavtool {

namespace {

// The program whose cell plays `vob`, 0 for none.
int ProgramOf(const Recording& recording, int vob)
{
    for (const Program& program : recording.programs)
        for (const Cell& cell : program.cells)
            if (!cell.still && cell.vob == vob)
                return program.number;
    return 0;
}

void PrintRecovered(const Recording& recording, const RtavRepairReport& report, std::ostream& out)
{
    out << "Repaired the recording in " << recording.folder << " from VR_MOVIE.VRO: " << report.vobCount
        << (report.vobCount == 1 ? " VOB" : " VOBs") << " in " << recording.programs.size()
        << (recording.programs.size() == 1 ? " program" : " programs") << ", " << FormatTime(report.duration)
        << "\n";
    for (const Vob& vob : recording.vobs) {
        const auto recorded = KnownTime(vob.recorded);
        out << "  VOB " << vob.number << " (program " << ProgramOf(recording, vob.number) << "): recorded "
            << (recorded ? FormatDate(*recorded, ' ') : "(unknown)") << ", " << FormatTime(vob.Duration())
            << ", sectors " << vob.startSector << " to " << uint64_t{vob.startSector} + vob.sectorCount - 1 << "\n";
    }
    out << "Lost with the old management files: the programs' titles and texts, entry points other than each "
           "cell's start, play lists\n";
    if (report.droppedBytes > 0)
        out << "Dropped: " << report.droppedBytes << " bytes behind the last VOB (" << report.droppedVobus
            << (report.droppedVobus == 1 ? " VOBU start" : " VOBU starts")
            << " among them), which no VOB could be rebuilt from; they stay in VR_MOVIE.VRO until the next record into "
            << recording.folder << " cuts them\n";
}

}  // namespace

void RunRepair(const std::string& folder, bool force, const MakerOptions& makerOptions)
{
    const MakerRecord maker(makerOptions);
    Handle handle;
    RtavRepairReport report{};
    report.cbSize = sizeof report;
    const int code = RtavRepair(handle.get(), Utf8ToWide(folder).c_str(), force ? RTAV_REPAIR_FORCE : 0, maker.get(),
                                &report);
    if (code == RTAV_E_REPAIR_NOT_NEEDED)
        throw LibraryError("repairing the recording in " + folder + " (--force rebuilds it all the same)", code);
    Check(code, "repairing the recording in " + folder);
    PrintRecovered(ReadRecording(handle.get(), folder), report, std::cout);
}

}  // namespace rtavtool

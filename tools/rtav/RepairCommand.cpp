// `rtav repair`: the management files rebuilt from VR_MOVIE.VRO, what came back and what could
// not.
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "Commands.h"
#include "Info.h"
#include "Library.h"
#include "Maker.h"
#include "Recording.h"
#include "RecordingPath.h"
#include "TerminalText.h"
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

// What only the old management files held, which no repair brings back.
const char* const kLost[] = {"titles and labels", "entry points other than each cell's start", "play lists"};

void PrintRecovered(const Recording& recording, const RtavRepairReport& report, std::ostream& out)
{
    out << "Repaired the recording in " << recording.folder << " from VR_MOVIE.VRO: "
        << Counted(report.vobCount, "VOB") << " in " << Counted(recording.programs.size(), "program") << ", "
        << FormatTime(report.duration) << "\n";
    for (const Vob& vob : recording.vobs) {
        const auto recorded = KnownTime(vob.recorded);
        out << "  VOB " << vob.number << " (program " << ProgramOf(recording, vob.number) << "): recorded "
            << (recorded ? FormatDate(*recorded, ' ') : "(unknown)") << ", " << FormatTime(vob.Duration())
            << ", sectors " << vob.startSector << " to " << uint64_t{vob.startSector} + vob.sectorCount - 1 << "\n";
    }
    out << "Lost with the old management files: the programs' " << kLost[0] << ", " << kLost[1] << ", " << kLost[2]
        << "\n";
    if (report.droppedBytes > 0)
        out << "Dropped: " << Counted(report.droppedBytes, "byte") << " behind the last VOB ("
            << Counted(report.droppedVobus, "VOBU start") << " among them), which no VOB could be rebuilt from; they "
            << "stay in VR_MOVIE.VRO until the next record into " << recording.folder << " cuts them\n";
}

nlohmann::json RecoveredJson(const Recording& recording, const RtavRepairReport& report)
{
    using nlohmann::json;
    json vobs = json::array();
    for (const Vob& vob : recording.vobs) {
        const auto recorded = KnownTime(vob.recorded);
        vobs.push_back({{"number", vob.number},
                        {"program", ProgramOf(recording, vob.number)},
                        {"recorded", recorded ? json(FormatDate(*recorded, 'T')) : json(nullptr)},
                        {"duration", TicksToSeconds(vob.Duration())},
                        {"startSector", vob.startSector},
                        {"sectorCount", vob.sectorCount}});
    }
    return {{"folder", recording.folder},
            {"recording", recording.location},
            {"vobs", std::move(vobs)},
            {"programs", recording.programs.size()},
            {"duration", TicksToSeconds(report.duration)},
            {"recoveredBytes", report.recoveredBytes},
            {"lost", kLost},
            {"droppedBytes", report.droppedBytes},
            {"droppedVobuStarts", report.droppedVobus}};
}

}  // namespace

// Why the library found no recording folder to repair at `path` (87), with a remedy.
std::string NoFolder(const RecordingPath& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path.given(), error))
        return path.given() + " does not exist; name the folder that holds DVD_RTAV, the DVD_RTAV folder or its "
                              "VR_MOVIE.VRO";
    return "there is no folder " + path.Name() + "; name the folder that holds DVD_RTAV or the DVD_RTAV folder";
}

void RunRepair(const std::string& folder, bool force, const MakerOptions& makerOptions, bool json)
{
    const RecordingPath path(folder);
    const MakerRecord maker(makerOptions);
    Handle handle;
    RtavRepairReport report{};
    report.cbSize = sizeof report;
    const int code = RtavRepair(handle.get(), Utf8ToWide(path.given()).c_str(), force ? RTAV_REPAIR_FORCE : 0,
                                maker.get(), &report);
    const std::string what = "repairing the recording in " + path.given();
    if (code == RTAV_E_REPAIR_NOT_NEEDED)
        throw LibraryError(what + " (--force rebuilds it all the same)", code);
    if (code == RTAV_ERROR_INVALID_PARAMETER && !std::filesystem::is_directory(path.folder()))
        throw ToolError(what + ": " + NoFolder(path));
    Check(code, WithAccessNote(what, code));
    const Recording repaired = ReadRecording(handle.get(), path);
    if (json)
        std::cout << JsonText(RecoveredJson(repaired, report));
    else
        PrintRecovered(repaired, report, std::cout);
}

}  // namespace rtavtool

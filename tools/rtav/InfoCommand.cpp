// `rtav info` and `rtav find`: queries of an opened recording.
#include <iostream>

#include "Commands.h"
#include "Info.h"
#include "Library.h"
#include "TimeArgument.h"

namespace rtavtool {

namespace {

constexpr uint64_t kUnit525 = 450450;  // one field at 59.94 Hz, in 27 MHz ticks
constexpr uint64_t kUnit625 = 540000;  // one field at 50 Hz

// The time-map unit of a VOB: one video field of its system.
uint64_t TimeUnit(RtavHandle handle, const RtavVobRecord& vob)
{
    RtavVobStreamRecord set{};
    set.cbSize = sizeof set;
    if (RtavGetVobStreamInfo(handle, static_cast<int>(vob.streamInfoNumber), &set) != RTAV_OK)
        return kUnit525;
    return set.video.lines625 ? kUnit625 : kUnit525;
}

}  // namespace

void RunInfo(const std::string& folder, bool json)
{
    const RecordingPath path(folder);
    OpenRecording recording(path);
    const Recording model = ReadRecording(recording.get(), path);
    if (json)
        std::cout << InfoJsonText(model);
    else
        PrintInfo(model, std::cout);
}

void RunFind(const std::string& folder, int vob, int64_t time, bool json)
{
    OpenRecording recording{RecordingPath(folder)};
    RtavVobRecord info{};
    info.cbSize = sizeof info;
    Check(RtavGetVobInfo(recording.get(), vob, &info), "reading VOB " + std::to_string(vob));
    uint64_t aligned = static_cast<uint64_t>(time);
    RtavVobuRecord vobu{};
    vobu.cbSize = sizeof vobu;
    Check(RtavFindVobu(recording.get(), vob, &aligned, &vobu),
          "finding " + FormatTime(static_cast<uint64_t>(time)) + " in VOB " + std::to_string(vob));
    const uint64_t unit = TimeUnit(recording.get(), info);
    const uint64_t sector = uint64_t{info.startSector} + vobu.address;
    if (json) {
        const nlohmann::json document = {{"vob", vob},
                                         {"requestedPtm", time},
                                         {"ptm", aligned},
                                         {"vobuAddress", vobu.address},
                                         {"vobuSector", sector},
                                         {"vobuSize", vobu.size},
                                         {"vobuFields", vobu.playbackTime},
                                         {"offsetFields", vobu.offset},
                                         {"fieldTicks", unit},
                                         {"referenceInfo", vobu.referenceInfo}};
        std::cout << document.dump(2) << "\n";
        return;
    }
    std::cout << "VOB " << vob << " at " << FormatTime(static_cast<uint64_t>(time)) << ": time map gives "
              << FormatTime(aligned) << "\n"
              << "  VOBU at sector " << vobu.address << " of the VOB (sector " << sector << " of VR_MOVIE.VRO), "
              << vobu.size << " sectors, " << FormatTime(vobu.playbackTime * unit) << " ("
              << unsigned{vobu.playbackTime} << " fields)\n"
              << "  the time lies " << FormatTime(vobu.offset * unit) << " (" << vobu.offset
              << " fields) after the VOBU's start\n"
              << "  its first reference picture ends in pack " << unsigned{vobu.referenceInfo} << "\n";
}

}  // namespace rtavtool

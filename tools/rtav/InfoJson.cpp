// The JSON form of `rtav info` (schema in docs/cli.md). Times are exact 27 MHz tick counts
// ("...Ptm") beside durations in seconds; absent dates are null.
#include "Info.h"
#include "StreamDescription.h"
#include "TerminalText.h"
#include "TimeArgument.h"

namespace rtavtool {

using nlohmann::json;

json EntryPointsJson(const Cell& cell)
{
    json points = json::array();
    for (const EntryPoint& point : cell.entryPoints)
        points.push_back({{"number", point.number},
                          {"ptm", point.ptm},
                          {"offset", TicksToSeconds(Recording::EntryOffset(cell, point))},
                          {"title", point.title},
                          {"label", point.label}});
    return points;
}

namespace {

json Date(const RtavSystemTime& time)
{
    const auto known = KnownTime(time);
    return known ? json(FormatDate(*known, 'T')) : json(nullptr);
}

json CellsJson(const std::vector<Cell>& cells)
{
    json list = json::array();
    for (const Cell& cell : cells) {
        json item = {{"number", cell.number}, {"kind", cell.still ? "still" : "movie"}};
        if (cell.still) {
            item["stillGroup"] = cell.vob;
        } else {
            item["vob"] = cell.vob;
            item["startPtm"] = cell.startPtm;
            item["endPtm"] = cell.endPtm;
            item["duration"] = TicksToSeconds(Recording::CellDuration(cell));
            item["entryPoints"] = EntryPointsJson(cell);
        }
        list.push_back(std::move(item));
    }
    return list;
}

json ProgramsJson(const Recording& recording)
{
    json list = json::array();
    for (const Program& program : recording.programs) {
        const auto recorded = recording.Recorded(program);
        list.push_back({{"number", program.number},
                        {"title", program.title},
                        {"label", program.label},
                        {"type", program.type},
                        {"protected", program.IsProtected()},
                        {"recorded", recorded ? Date(*recorded) : json(nullptr)},
                        {"duration", TicksToSeconds(Recording::Duration(program.cells))},
                        {"cells", CellsJson(program.cells)}});
    }
    return list;
}

json VobsJson(const Recording& recording)
{
    json list = json::array();
    for (const Vob& vob : recording.vobs)
        list.push_back({{"number", vob.number},
                        {"recorded", Date(vob.recorded)},
                        {"streamSet", vob.streamSet},
                        {"startPtm", vob.startPtm},
                        {"endPtm", vob.endPtm},
                        {"duration", TicksToSeconds(vob.Duration())},
                        {"startSector", vob.startSector},
                        {"sectorCount", vob.sectorCount},
                        {"bytes", vob.sectorCount * kSectorSize}});
    return list;
}

json AudioJson(const RtavAudioAttributes& audio)
{
    return {{"coding", AudioCodingName(audio)},
            {"codingCode", audio.coding},
            {"channels", ChannelCount(audio)},
            {"dualMono", audio.channels == kDualMonoChannelCode},
            {"bitRate", audio.bitRate ? json(audio.bitRate) : json(nullptr)}};
}

json StreamSetsJson(const Recording& recording)
{
    json list = json::array();
    for (const StreamSet& set : recording.streamSets) {
        json audio = json::array();
        for (const RtavAudioAttributes& stream : set.audio)
            audio.push_back(AudioJson(stream));
        const RtavVideoAttributes& v = set.video;
        list.push_back({{"number", set.number},
                        {"video",
                         {{"coding", VideoCodingName(v)},
                          {"width", v.width},
                          {"height", v.height},
                          {"aspect", AspectName(v)},
                          {"lines", LineCount(v)}}},
                        {"audio", std::move(audio)}});
    }
    return list;
}

json PlaylistsJson(const Recording& recording)
{
    json list = json::array();
    for (const Playlist& playlist : recording.playlists)
        list.push_back({{"number", playlist.number},
                        {"title", playlist.title},
                        {"label", playlist.label},
                        {"type", playlist.type},
                        {"pgc", playlist.pgc},
                        {"created", Date(playlist.created)},
                        {"duration", TicksToSeconds(Recording::Duration(playlist.cells))},
                        {"cells", CellsJson(playlist.cells)}});
    return list;
}

json LeftOutJson(uint32_t leftOut)
{
    json names = json::array();
    for (const auto& [bit, name] : LeftOutTables())
        if (leftOut & bit)
            names.push_back(name);
    return names;
}

}  // namespace

const std::vector<std::pair<uint32_t, const char*>>& LeftOutTables()
{
    static const std::vector<std::pair<uint32_t, const char*>> tables = {
        {RTAV_TABLE_PLAYLISTS, "playlists"}, {RTAV_TABLE_TEXTS, "texts"}, {RTAV_TABLE_MAKERS, "makers"}};
    return tables;
}

json InfoJson(const Recording& recording)
{
    const ReadState& read = recording.read;
    return {{"schema", kInfoSchemaVersion},
            {"folder", recording.folder},
            {"recording", recording.location},
            {"managementFile", read.managementFile},
            {"readFromBackup", read.fromBackup},
            {"leftOut", LeftOutJson(read.leftOut)},
            {"notes", read.notes},
            {"copyProtected", read.copyProtected},
            {"programs", ProgramsJson(recording)},
            {"vobs", VobsJson(recording)},
            {"streamSets", StreamSetsJson(recording)},
            {"playlists", PlaylistsJson(recording)}};
}

std::string InfoJsonText(const Recording& recording)
{
    return JsonText(InfoJson(recording));
}

}  // namespace rtavtool

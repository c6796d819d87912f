#include "Recording.h"

#include <algorithm>
#include <filesystem>

#include "Library.h"

namespace rtavtool {

namespace {

constexpr int kMaxVobs = 999;
constexpr int kMaxStreamSets = 64;

template <class Record>
Record Sized()
{
    Record record{};
    record.cbSize = sizeof(Record);
    return record;
}

// The whole texts of a program or play list, which the records' 65-byte areas may cut: the
// library's primary text is the label, its secondary text the title.
template <class Read>
void ReadWholeTexts(std::string& title, std::string& label, Read&& read, const std::string& what)
{
    char primary[RTAV_WHOLE_TEXT_SIZE], secondary[RTAV_WHOLE_TEXT_SIZE];
    Check(read(primary, secondary), "reading the texts of " + what);
    title = secondary;
    label = primary;
}

// Lists without a count (VOBs, stream attribute sets) are read until a number names nothing.
template <class Read>
void ReadUntilMissing(int limit, Read&& read)
{
    for (int number = 1; number <= limit; ++number)
        if (!read(number))
            return;
}

std::vector<EntryPoint> ReadEntryPoints(RtavHandle handle, int pgc, int program, int cell, int count)
{
    std::vector<EntryPoint> points;
    for (int e = 1; e <= count; ++e) {
        auto record = Sized<RtavEntryPointRecord>();
        Check(RtavGetEntryPointInfo(handle, pgc, program, cell, e, &record),
              "reading entry point " + std::to_string(e) + " of cell " + std::to_string(cell));
        points.push_back({e, record.ptm, FieldText(record.secondaryText), FieldText(record.primaryText)});
    }
    return points;
}

std::vector<Cell> ReadCells(RtavHandle handle, int pgc, int program, int count)
{
    std::vector<Cell> cells;
    for (int c = 1; c <= count; ++c) {
        auto record = Sized<RtavCellRecord>();
        Check(RtavGetCellInfo(handle, pgc, program, c, &record), "reading cell " + std::to_string(c));
        Cell cell;
        cell.number = c;
        cell.still = record.kind != 0;
        cell.vob = static_cast<int>(record.number);
        if (!cell.still) {
            cell.startPtm = record.startPtm;
            cell.endPtm = record.endPtm;
            cell.entryPoints =
                ReadEntryPoints(handle, pgc, program, c, static_cast<int>(record.entryPointCount));
        }
        cells.push_back(std::move(cell));
    }
    return cells;
}

std::vector<Program> ReadPrograms(RtavHandle handle)
{
    int programs = 0, cells = 0;
    Check(RtavGetPgcCounts(handle, 0, &programs, &cells), "counting the programs");
    std::vector<Program> list;
    for (int p = 1; p <= programs; ++p) {
        auto record = Sized<RtavProgramRecord>();
        Check(RtavGetProgramInfo(handle, 0, p, &record), "reading program " + std::to_string(p));
        Program program;
        program.number = p;
        program.type = record.programType;
        ReadWholeTexts(
            program.title, program.label,
            [&](char* primary, char* secondary) {
                return RtavGetProgramTexts(handle, 0, p, primary, RTAV_WHOLE_TEXT_SIZE, secondary, RTAV_WHOLE_TEXT_SIZE);
            },
            "program " + std::to_string(p));
        program.cells = ReadCells(handle, 0, p, static_cast<int>(record.cellCount));
        list.push_back(std::move(program));
    }
    return list;
}

std::vector<Vob> ReadVobs(RtavHandle handle)
{
    std::vector<Vob> vobs;
    ReadUntilMissing(kMaxVobs, [&](int v) {
        auto record = Sized<RtavVobRecord>();
        const int code = RtavGetVobInfo(handle, v, &record);
        if (code == RTAV_ERROR_INVALID_PARAMETER)
            return false;
        Check(code, "reading VOB " + std::to_string(v));
        vobs.push_back({v, record.recorded, static_cast<int>(record.streamInfoNumber), record.startPtm,
                        record.endPtm, record.startSector, record.sectorCount});
        return true;
    });
    return vobs;
}

std::vector<StreamSet> ReadStreamSets(RtavHandle handle)
{
    std::vector<StreamSet> sets;
    ReadUntilMissing(kMaxStreamSets, [&](int s) {
        auto record = Sized<RtavVobStreamRecord>();
        const int code = RtavGetVobStreamInfo(handle, s, &record);
        if (code == RTAV_ERROR_INVALID_PARAMETER)
            return false;
        Check(code, "reading stream attribute set " + std::to_string(s));
        StreamSet set{s, record.video, {}};
        if (record.audioStreamCount >= 1)
            set.audio.push_back(record.audio0);
        if (record.audioStreamCount == 2)
            set.audio.push_back(record.audio1);
        sets.push_back(std::move(set));
        return true;
    });
    return sets;
}

std::vector<Playlist> ReadPlaylists(RtavHandle handle)
{
    int count = 0;
    Check(RtavGetPlaylistCount(handle, &count), "counting the play lists");
    std::vector<Playlist> list;
    for (int l = 1; l <= count; ++l) {
        auto record = Sized<RtavPlaylistRecord>();
        Check(RtavGetPlaylistInfo(handle, l, &record), "reading play list " + std::to_string(l));
        Playlist playlist{l, record.type, static_cast<int>(record.pgcNumber), record.created, {}, {}, {}};
        ReadWholeTexts(
            playlist.title, playlist.label,
            [&](char* primary, char* secondary) {
                return RtavGetPlaylistTexts(handle, l, primary, RTAV_WHOLE_TEXT_SIZE, secondary, RTAV_WHOLE_TEXT_SIZE);
            },
            "play list " + std::to_string(l));
        int programs = 0, cells = 0;
        Check(RtavGetPgcCounts(handle, playlist.pgc, &programs, &cells),
              "counting the cells of play list " + std::to_string(l));
        playlist.cells = ReadCells(handle, playlist.pgc, 0, cells);
        list.push_back(std::move(playlist));
    }
    return list;
}

ReadState ReadReadState(RtavHandle handle)
{
    RtavRecordingRecord record{};
    record.cbSize = sizeof record;
    Check(RtavGetRecordingInfo(handle, &record), "reading how the recording was read");
    ReadState state;
    state.fromBackup = (record.readFlags & RTAV_READ_FROM_BACKUP) != 0;
    const std::string read = RecordingFile(handle, state.fromBackup ? RTAV_FILE_BUP : RTAV_FILE_IFO);
    state.managementFile = std::filesystem::path(read).filename().string();
    state.leftOut = record.leftOutTables;
    state.copyProtected = (record.protection & RTAV_PROTECTION_DECLARED) != 0;
    state.notes = ReadNotes(handle);
    if (record.zoneFlags & RTAV_ZONE_DECLARED)
        state.utcOffset = record.utcOffset;
    return state;
}

}  // namespace

const Vob* Recording::FindVob(int number) const
{
    auto it = std::find_if(vobs.begin(), vobs.end(), [&](const Vob& v) { return v.number == number; });
    return it == vobs.end() ? nullptr : &*it;
}

namespace {

std::string NoSuch(const std::string& what, int number, const std::string& where, size_t there)
{
    return "there is no " + what + " " + std::to_string(number) + " in " + where + " (it has " + std::to_string(there) + ")";
}

}  // namespace

const Program& Recording::ProgramNumbered(int number) const
{
    if (number < 1 || static_cast<size_t>(number) > programs.size())
        throw ToolError(NoSuch("program", number, folder, programs.size()));
    return programs[static_cast<size_t>(number) - 1];
}

const Playlist& Recording::PlaylistNumbered(int number) const
{
    const auto it = std::find_if(playlists.begin(), playlists.end(), [&](const Playlist& p) { return p.number == number; });
    if (it == playlists.end())
        throw ToolError(NoSuch("play list", number, folder, playlists.size()));
    return *it;
}

const Cell& Recording::CellNumbered(int program, int cell) const
{
    const std::vector<Cell>& cells = ProgramNumbered(program).cells;
    if (cell < 1 || static_cast<size_t>(cell) > cells.size())
        throw ToolError(NoSuch("cell", cell, "program " + std::to_string(program), cells.size()));
    return cells[static_cast<size_t>(cell) - 1];
}

uint64_t Recording::CellDuration(const Cell& cell)
{
    return !cell.still && cell.endPtm > cell.startPtm ? cell.endPtm - cell.startPtm : 0;
}

uint64_t Recording::Duration(const std::vector<Cell>& cells)
{
    uint64_t total = 0;
    for (const Cell& cell : cells)
        total += CellDuration(cell);
    return total;
}

uint64_t Recording::EntryOffset(const Cell& cell, const EntryPoint& point)
{
    return point.ptm > cell.startPtm ? point.ptm - cell.startPtm : 0;
}

std::optional<RtavSystemTime> Recording::Recorded(const Program& program) const
{
    for (const Cell& cell : program.cells)
        if (const Vob* vob = cell.still ? nullptr : FindVob(cell.vob))
            return KnownTime(vob->recorded);
    return std::nullopt;
}

Recording ReadRecording(RtavHandle handle, const RecordingPath& path)
{
    Recording recording;
    recording.folder = path.given();
    recording.location = path.Name();
    recording.read = ReadReadState(handle);
    recording.programs = ReadPrograms(handle);
    recording.vobs = ReadVobs(handle);
    recording.streamSets = ReadStreamSets(handle);
    recording.playlists = ReadPlaylists(handle);
    return recording;
}

std::optional<RtavSystemTime> KnownTime(const RtavSystemTime& time)
{
    if (time.wYear == 0 && time.wMonth == 0 && time.wDay == 0)
        return std::nullopt;
    return time;
}

}  // namespace rtavtool

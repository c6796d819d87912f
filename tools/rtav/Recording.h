// What `rtav info` shows: the whole recording read once through the query functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RecordingPath.h"
#include "rtav/rtav.h"

namespace rtavtool {

// VR_MOVIE.VRO is addressed in sectors of this size.
constexpr uint64_t kSectorSize = 2048;

// The two texts of a program, play list or entry point, named as readers of the format name
// them: the second is the title, the first a label shown as stored.
struct EntryPoint {
    int number = 0;
    uint64_t ptm = 0;
    std::string title;
    std::string label;
};

struct Cell {
    int number = 0;
    bool still = false;
    int vob = 0;  // movie cell: the VOB it plays; still cell: its still picture VOB group
    uint64_t startPtm = 0;
    uint64_t endPtm = 0;
    std::vector<EntryPoint> entryPoints;
};

struct Program {
    int number = 0;
    uint32_t type = 0;
    std::string title;
    std::string label;
    std::vector<Cell> cells;

    bool IsProtected() const { return (type & 0x80) != 0; }
};

struct Vob {
    int number = 0;
    RtavSystemTime recorded{};
    int streamSet = 0;
    uint64_t startPtm = 0;
    uint64_t endPtm = 0;
    uint32_t startSector = 0;
    uint32_t sectorCount = 0;

    uint64_t Duration() const { return endPtm > startPtm ? endPtm - startPtm : 0; }
};

struct StreamSet {
    int number = 0;
    RtavVideoAttributes video{};
    std::vector<RtavAudioAttributes> audio;
};

struct Playlist {
    int number = 0;
    uint32_t type = 0;
    int pgc = 0;
    RtavSystemTime created{};
    std::string title;
    std::string label;
    std::vector<Cell> cells;
};

// How the management information was read (RtavGetRecordingInfo, RtavGetReadNotes) and whether
// it declares the recording protected against copying.
struct ReadState {
    std::string managementFile;  // the name of the file read: VR_MANGR.IFO, or VR_MANGR.BUP in its place
    bool fromBackup = false;
    uint32_t leftOut = 0;  // RTAV_TABLE_...: damaged optional tables that were not read
    bool copyProtected = false;
    std::vector<std::string> notes;
    // Minutes east of UTC of the zone the recording's times are in, when it names one; else
    // they are the machine's local times.
    std::optional<int> utcOffset = std::nullopt;
};

struct Recording {
    std::string folder;    // as the command line named it
    std::string location;  // the recording's own folder
    ReadState read;
    std::vector<Program> programs;
    std::vector<Vob> vobs;
    std::vector<StreamSet> streamSets;
    std::vector<Playlist> playlists;

    const Vob* FindVob(int number) const;
    // A program, a play list or a program's cell by its number. A number that names nothing
    // throws a ToolError that says what there is: "there is no program 5 in DIR (it has 2)".
    const Program& ProgramNumbered(int number) const;
    const Playlist& PlaylistNumbered(int number) const;
    const Cell& CellNumbered(int program, int cell) const;
    // A movie cell's playing time; 0 for a still cell or one whose end is before its start.
    static uint64_t CellDuration(const Cell& cell);
    static uint64_t Duration(const std::vector<Cell>& cells);
    // An entry point's time from the start of its cell.
    static uint64_t EntryOffset(const Cell& cell, const EntryPoint& point);
    // The recording time of the first VOB the program plays.
    std::optional<RtavSystemTime> Recorded(const Program& program) const;
};

// Reads everything an opened handle reports; the path is only carried into the result.
Recording ReadRecording(RtavHandle handle, const RecordingPath& path);

// The time field of a VOB or play list; nullopt when the file holds no date (all zero).
std::optional<RtavSystemTime> KnownTime(const RtavSystemTime& time);

}  // namespace rtavtool

// The text form of `rtav info`.
#include <cstdio>

#include "Info.h"
#include "StreamDescription.h"
#include "TerminalText.h"
#include "TimeArgument.h"

namespace rtavtool {

std::string Plural(size_t count, const char* noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

namespace {

// Texts come from the file: whatever they hold is shown, never sent to the terminal raw.
std::string Quoted(const std::string& text) { return "\"" + EscapeForTerminal(text) + "\""; }

// A recorder leaves the label empty or blank.
bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

bool HasTexts(const std::string& title, const std::string& label) { return !title.empty() || !IsBlank(label); }

// The title as readers show it, then a label that says something. A recording made by earlier
// versions of rtav has its title in the first text, which shows here as its label.
std::string Texts(const std::string& title, const std::string& label)
{
    if (IsBlank(label))
        return Quoted(title);
    return (title.empty() ? "" : Quoted(title) + ", ") + "label " + Quoted(label);
}

void PrintCells(const std::vector<Cell>& cells, std::ostream& out)
{
    for (const Cell& cell : cells) {
        out << "    Cell " << cell.number << ": ";
        if (cell.still) {
            out << "still pictures, group " << cell.vob << "\n";
            continue;
        }
        out << "VOB " << cell.vob << ", " << FormatTime(Recording::CellDuration(cell)) << ", time stamps "
            << FormatTime(cell.startPtm) << " - " << FormatTime(cell.endPtm) << "\n";
        for (const EntryPoint& point : cell.entryPoints) {
            out << "      Entry point " << point.number << ": " << FormatTime(Recording::EntryOffset(cell, point))
                << " into the cell";
            if (HasTexts(point.title, point.label))
                out << " " << Texts(point.title, point.label);
            out << "\n";
        }
    }
}

void PrintPrograms(const Recording& recording, std::ostream& out)
{
    out << "Programs: " << recording.programs.size() << "\n";
    for (const Program& program : recording.programs) {
        out << "  Program " << program.number << ": " << Texts(program.title, program.label)
            << (program.IsProtected() ? " (protected)" : "") << "\n";
        const auto recorded = recording.Recorded(program);
        out << "    recorded " << (recorded ? FormatDate(*recorded, ' ') : "(unknown)") << ", duration "
            << FormatTime(Recording::Duration(program.cells)) << ", " << Plural(program.cells.size(), "cell") << "\n";
        PrintCells(program.cells, out);
    }
}

void PrintVobs(const Recording& recording, std::ostream& out)
{
    out << "VOBs: " << recording.vobs.size() << "\n";
    for (const Vob& vob : recording.vobs) {
        const auto recorded = KnownTime(vob.recorded);
        out << "  VOB " << vob.number << ": recorded " << (recorded ? FormatDate(*recorded, ' ') : "(unknown)")
            << ", " << FormatTime(vob.Duration()) << ", stream set "
            << vob.streamSet << "\n";
        out << "    from sector " << vob.startSector << " (" << Plural(vob.sectorCount, "sector") << ", " << uint64_t{vob.sectorCount} * kSectorSize
            << " bytes), time stamps " << FormatTime(vob.startPtm) << " - " << FormatTime(vob.endPtm) << "\n";
    }
}

void PrintStreamSets(const Recording& recording, std::ostream& out)
{
    out << "Stream attribute sets: " << recording.streamSets.size() << "\n";
    for (const StreamSet& set : recording.streamSets) {
        out << "  Set " << set.number << ": video " << DescribeVideo(set.video) << "\n";
        for (size_t a = 0; a < set.audio.size(); ++a)
            out << "    audio " << a + 1 << ": " << DescribeAudio(set.audio[a]) << "\n";
    }
}

// The names of the optional tables a read left out.
std::string LeftOutNames(uint32_t leftOut)
{
    std::string names;
    for (const auto& [bit, name] : LeftOutTables())
        if (leftOut & bit)
            names += (names.empty() ? "" : ", ") + std::string(name);
    return names;
}

void PrintReadState(const ReadState& read, std::ostream& out)
{
    out << "Management information: " << EscapeForTerminal(read.managementFile)
        << (read.fromBackup ? " (the backup, read in place of VR_MANGR.IFO)" : "") << "\n";
    for (const std::string& note : read.notes)
        out << "  note: " << EscapeForTerminal(note) << "\n";
    if (read.leftOut != 0)
        out << "Not read (damaged): " << LeftOutNames(read.leftOut) << "\n";
    out << "Copy protection: "
        << (read.copyProtected ? "declared (the management information carries protection data; scrambled "
                                 "programs cannot be extracted)"
                               : "none")
        << "\n";
}

void PrintPlaylists(const Recording& recording, std::ostream& out)
{
    if (recording.read.leftOut & RTAV_TABLE_PLAYLISTS) {
        out << "Play lists: not read (their table is damaged)\n";
        return;
    }
    out << "Play lists: " << recording.playlists.size() << "\n";
    for (const Playlist& playlist : recording.playlists) {
        const auto created = KnownTime(playlist.created);
        out << "  Play list " << playlist.number << ": " << Texts(playlist.title, playlist.label) << ", type "
            << playlist.type << ", PGC " << playlist.pgc << ", created "
            << (created ? FormatDate(*created, ' ') : "(unknown)") << ", duration "
            << FormatTime(Recording::Duration(playlist.cells)) << ", " << Plural(playlist.cells.size(), "cell")
            << "\n";
        PrintCells(playlist.cells, out);
    }
}

}  // namespace

std::string FormatDate(const RtavSystemTime& time, char separator)
{
    char text[48];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u%c%02u:%02u:%02u", time.wYear, time.wMonth, time.wDay, separator,
                  time.wHour, time.wMinute, time.wSecond);
    return text;
}

void PrintInfo(const Recording& recording, std::ostream& out)
{
    out << "Recording in " << recording.location << "\n";
    PrintReadState(recording.read, out);
    PrintPrograms(recording, out);
    PrintVobs(recording, out);
    PrintStreamSets(recording, out);
    PrintPlaylists(recording, out);
}

}  // namespace rtavtool

// `rtav playlist create|add|remove|move|delete|show`: play lists built from programs and parts of
// their cells. Every command but show saves its change, then prints the play list as it is now.
#include <iostream>

#include "Info.h"
#include "Recording.h"
#include "Reshape.h"
#include "TerminalText.h"
#include "TimeArgument.h"

namespace rtavtool {

namespace {

using nlohmann::json;

// The program cell whose stretch of the VOB a play list's cell plays (program 0: none found).
struct Source {
    // A cell found nowhere keeps program at 0, which the callers test before they use the other
    // two fields.
    int program = 0;
    int cell = 0;
    // Where the program's cell starts, not the play list's; positions are shown relative to it.
    uint64_t startPtm = 0;
};

Source FindSource(const Recording& recording, const Cell& cell)
{
    // The cell must lie wholly inside the candidate, in the same VOB; both ends may coincide. If
    // several cells qualify, the first in program order is taken. Still cells are passed over, as
    // their vob field holds a picture group.
    for (const Program& program : recording.programs)
        for (const Cell& candidate : program.cells)
            if (!candidate.still && candidate.vob == cell.vob && candidate.startPtm <= cell.startPtm &&
                cell.endPtm <= candidate.endPtm)
                return {program.number, candidate.number, candidate.startPtm};
    return {};
}

json CellJson(const Recording& recording, const Cell& cell)
{
    // A still cell has no source or times to give, so its object is shorter, and its vob is
    // reported as the still group.
    if (cell.still)
        return {{"position", cell.number}, {"kind", "still"}, {"stillGroup", cell.vob}};
    const Source source = FindSource(recording, cell);
    // With a source cell starting at 900000, a play list cell starting at 1350000 is given as
    // 450000 ticks into it, converted to seconds. Without a source there is nothing to count from,
    // so start and end are null while startPtm and endPtm still tell the position.
    const auto fromSource = [&](uint64_t ptm) { return source.program ? json(TicksToSeconds(ptm - source.startPtm)) : json(nullptr); };
    return {{"position", cell.number},
            {"kind", "movie"},
            {"program", source.program ? json(source.program) : json(nullptr)},
            {"cell", source.program ? json(source.cell) : json(nullptr)},
            {"vob", cell.vob},
            {"start", fromSource(cell.startPtm)},
            {"end", fromSource(cell.endPtm)},
            {"startPtm", cell.startPtm},
            {"endPtm", cell.endPtm},
            {"duration", TicksToSeconds(Recording::CellDuration(cell))},
            {"entryPoints", EntryPointsJson(cell)}};
}

json PlaylistJson(const Recording& recording, const Playlist& playlist)
{
    // Made an array from the start, so that a play list without cells prints [] and not null.
    json cells = json::array();
    for (const Cell& cell : playlist.cells)
        cells.push_back(CellJson(recording, cell));
    const auto created = KnownTime(playlist.created);
    return {{"playlist", playlist.number},
            {"title", playlist.title},
            {"label", playlist.label},
            {"type", playlist.type},
            {"pgc", playlist.pgc},
            {"created", created ? json(FormatDate(*created, 'T')) : json(nullptr)},
            {"duration", TicksToSeconds(Recording::Duration(playlist.cells))},
            {"cells", std::move(cells)}};
}

void PrintPlaylist(const Recording& recording, const Playlist& playlist, std::ostream& out)
{
    out << "Play list " << playlist.number << " \"" << EscapeForTerminal(playlist.title) << "\"";
    if (!playlist.label.empty())
        out << " (label \"" << EscapeForTerminal(playlist.label) << "\")";
    // The total runs over the cells of the play list, still cells included, as Recording::Duration
    // counts them.
    out << ": " << Counted(playlist.cells.size(), "cell") << ", " << FormatTime(Recording::Duration(playlist.cells)) << "\n";
    for (const Cell& cell : playlist.cells) {
        out << "  " << cell.number << ": ";
        if (cell.still) {
            out << "still pictures of group " << cell.vob << "\n";
            continue;
        }
        const Source source = FindSource(recording, cell);
        if (source.program)
            out << "program " << source.program << " cell " << source.cell << ", "
                << FormatTime(cell.startPtm - source.startPtm) << " to " << FormatTime(cell.endPtm - source.startPtm);
        else
            out << "no program's cell";
        // Printed for cells with and without a source, so the VOB number identifies the material
        // either way.
        out << " (VOB " << cell.vob << ", " << FormatTime(Recording::CellDuration(cell)) << ", "
            << Counted(cell.entryPoints.size(), "entry point") << ")\n";
    }
}

std::vector<RtavPlaylistItem> ParseItems(const std::vector<std::string>& texts)
{
    // The items keep the order of the arguments, which is the order they are handed to the library
    // in.
    std::vector<RtavPlaylistItem> items;
    for (const std::string& text : texts)
        items.push_back(ParsePlaylistItem(text));
    return items;
}

// Throws where an item names a program or a cell the recording does not hold.
void RequireSources(const Recording& recording, const std::vector<RtavPlaylistItem>& items)
{
    // Cell 0 means that the item names a program without a cell, so only the program is looked up.
    // The lookups are made for their refusal; what they return is not used.
    for (const RtavPlaylistItem& item : items) {
        if (item.cell)
            recording.CellNumbered(item.program, item.cell);
        else
            recording.ProgramNumbered(item.program);
    }
}

// Prints the play list after a change: the sentence (or `change` in the JSON document) first.
void Report(const EditOptions& edit, const EditSession& session, int number, const std::string& sentence, json change)
{
    // Read again from the session, because a Recording taken before the change would show the old
    // cells and positions. The playlist reference points into this object, which therefore has to
    // live until the printing is done.
    const Recording recording = session.Read();
    const Playlist& playlist = recording.PlaylistNumbered(number);
    // With JSON the document is the only output, so the sentence is left out and the change goes
    // in as a member.
    if (edit.json) {
        json document = PlaylistJson(recording, playlist);
        document["change"] = std::move(change);
        std::cout << JsonText(document);
        return;
    }
    std::cout << sentence << "\n";
    PrintPlaylist(recording, playlist, std::cout);
}

}  // namespace

void RunPlaylistCreate(const PlaylistOptions& options)
{
    // Label, title and items are checked before the session is opened, so a wrong argument ends
    // the command without the recording being touched.
    if (options.label)
        CheckLabel(*options.label);
    if (options.title && !IsUtf8(*options.title))
        throw UsageError("--title must be UTF-8 text");
    const std::vector<RtavPlaylistItem> items = ParseItems(options.items);
    EditSession session(options.edit);
    RequireSources(session.Read(), items);
    // Filled in by the library call; Report needs it to find the new play list.
    int number = 0;
    // A null pointer stands for a label or title that was not given, which differs from one given
    // as empty text. The pointers refer to strings in options, which outlive the call.
    const int code = RtavCreatePlaylist(session.get(), items.data(), static_cast<int>(items.size()),
                                        options.label ? options.label->c_str() : nullptr,
                                        options.title ? options.title->c_str() : nullptr, session.maker(), &number);
    Check(code, "creating a play list" + TextLimitNote(code), session.get());
    // Saved before Report, so the success message is not printed when saving throws.
    session.Save();
    Report(options.edit, session, number,
           "Created play list " + std::to_string(number) + " of " + options.edit.folder,
           {{"kind", "create"}, {"items", items.size()}});
}

void RunPlaylistAdd(const PlaylistOptions& options)
{
    const std::vector<RtavPlaylistItem> items = ParseItems(options.items);
    EditSession session(options.edit);
    const Recording recording = session.Read();
    // Looked up only so that an unknown play list is refused before the items are examined; the
    // result is dropped.
    recording.PlaylistNumbered(options.playlist);
    RequireSources(recording, items);
    // Position 0 is passed when no --at was given; the JSON report gives null in that case.
    Check(RtavAddPlaylistItems(session.get(), options.playlist, options.at.value_or(0), items.data(),
                               static_cast<int>(items.size()), session.maker()),
          "adding to play list " + std::to_string(options.playlist), session.get());
    session.Save();
    Report(options.edit, session, options.playlist,
           "Added " + Counted(items.size(), "item") + " to play list " +
               std::to_string(options.playlist) + " of " + options.edit.folder,
           {{"kind", "add"}, {"items", items.size()}, {"at", options.at ? json(*options.at) : json(nullptr)}});
}

void RunPlaylistRemove(const PlaylistOptions& options)
{
    EditSession session(options.edit);
    // Only the play list's number is tested here. The position goes to the library as given, and
    // Check turns its return code into the error.
    session.Read().PlaylistNumbered(options.playlist);
    Check(RtavRemovePlaylistItem(session.get(), options.playlist, options.position, session.maker()),
          "removing cell " + std::to_string(options.position) + " of play list " + std::to_string(options.playlist),
          session.get());
    session.Save();
    // The cells printed are those left after the removal, so the position in the sentence may by
    // now belong to another cell.
    Report(options.edit, session, options.playlist,
           "Removed cell " + std::to_string(options.position) + " of play list " + std::to_string(options.playlist) +
               " of " + options.edit.folder,
           {{"kind", "remove"}, {"position", options.position}});
}

void RunPlaylistMove(const PlaylistOptions& options)
{
    // Follows the same order as removing: look up, change, check, save, report. Changing that
    // order could report or save a change that the library refused.
    EditSession session(options.edit);
    session.Read().PlaylistNumbered(options.playlist);
    Check(RtavMovePlaylistItem(session.get(), options.playlist, options.position, options.to, session.maker()),
          "moving cell " + std::to_string(options.position) + " of play list " + std::to_string(options.playlist),
          session.get());
    session.Save();
    // Both numbers are the ones the user gave; the list printed below the sentence shows where the
    // cell ended up.
    Report(options.edit, session, options.playlist,
           "Moved cell " + std::to_string(options.position) + " of play list " + std::to_string(options.playlist) +
               " to " + std::to_string(options.to) + " in " + options.edit.folder,
           {{"kind", "move"}, {"from", options.position}, {"to", options.to}});
}

void RunPlaylistDelete(const PlaylistOptions& options)
{
    EditSession session(options.edit);
    // Taken before the change, since the title, label and cell count are still printed once the
    // play list is gone.
    const Recording before = session.Read();
    const Playlist deleted = before.PlaylistNumbered(options.playlist);
    Check(RtavDeletePlaylist(session.get(), options.playlist, session.maker()),
          "deleting play list " + std::to_string(options.playlist), session.get());
    session.Save();
    // Report cannot serve here, because it looks the play list up again after the change.
    if (options.edit.json) {
        // The count is from before the deletion, so 1 comes off: of 3 play lists, 2 are left.
        std::cout << JsonText({{"playlist", deleted.number},
                               {"title", deleted.title},
                               {"label", deleted.label},
                               {"deleted", true},
                               {"playlists", before.playlists.size() - 1}});
        return;
    }
    std::cout << "Deleted play list " << deleted.number << " \"" << EscapeForTerminal(deleted.title) << "\" ("
              << Counted(deleted.cells.size(), "cell") << ") of " << options.edit.folder << "\n";
}

void RunPlaylistShow(const PlaylistOptions& options)
{
    // Opened without an EditSession, as nothing is changed or saved. The path and the opened
    // recording are named objects because both are needed for the read that follows.
    const RecordingPath path(options.edit.folder);
    OpenRecording opened(path);
    const Recording recording = ReadRecording(opened.get(), path);
    // A reference into recording, so recording must stay in scope until the output is written.
    const Playlist& playlist = recording.PlaylistNumbered(options.playlist);
    if (options.edit.json)
        std::cout << JsonText(PlaylistJson(recording, playlist));
    else
        PrintPlaylist(recording, playlist, std::cout);
}

}  // namespace rtavtool

// The parsers of `rtav rename`, `rtav playlist ...` and `rtav entry ...`. Only one command runs,
// so the commands of a group share one set of options.
#include <memory>

#include "CommandLine.h"
#include "Reshape.h"
#include "ReshapeCommands.h"

namespace rtavtool {

namespace {

const char* const kItemHelp =
    "P (every cell of program P), P.C (cell C of program P) or P.C@START-END (part of that cell, times from "
    "its start as hh:mm:ss.fff or seconds; either may be empty)";

// The folder and --json of a command; an edit's also --maker and --maker-data.
void AddEditOptions(CLI::App* command, EditOptions& edit, bool changes = true)
{
    command->add_option("DIR", edit.folder, kFolderHelp)->required();
    if (changes)
        AddMakerOptions(command, edit.maker);
    command->add_flag("--json", edit.json, changes ? "print what changed as JSON" : "print it as JSON");
}

// Play lists, cells, positions and entry points count from 1 (after kNumber has passed the digits).
const CLI::Validator kFromOne(
    [](const std::string& text) {
        return text.find_first_not_of('0') == std::string::npos ? "'" + text + "': numbers count from 1"
                                                                : std::string();
    },
    "", "");

// A required number counting from 1.
CLI::Option* AddNumber(CLI::App* command, const std::string& name, int& value, const std::string& help)
{
    return command->add_option(name, value, help)->required()->check(kNumber)->check(kFromOne);
}

void AddRename(CLI::App& app, CommandList& commands)
{
    auto options = std::make_shared<RenameOptions>();
    CLI::App* c = app.add_subcommand("rename", "set the title and label of a program or a play list, then save");
    AddEditOptions(c, options->edit);
    c->add_option("--program", options->program, "the program, from 1")->check(kNumber)->check(kFromOne);
    c->add_option("--playlist", options->playlist, "the play list, from 1")->check(kNumber)->check(kFromOne);
    c->add_option("--title", options->title,
                  "the title, as players and readers show it (at most 64 bytes in the recording's character set)");
    c->add_option("--label", options->label, "the label, the first text (printable ASCII, at most 64 characters)");
    commands.emplace_back(c, [options] {
        RunRename(*options);
        return 0;
    });
}

void AddPlaylists(CLI::App& app, CommandList& commands)
{
    auto options = std::make_shared<PlaylistOptions>();
    CLI::App* group = app.add_subcommand("playlist", "create, change, delete or show a play list");
    group->require_subcommand(1);
    auto add = [&](const std::string& name, const std::string& description, void (*run)(const PlaylistOptions&),
                   bool changes = true) {
        CLI::App* c = group->add_subcommand(name, description);
        AddEditOptions(c, options->edit, changes);
        commands.emplace_back(c, [options, run] {
            run(*options);
            return 0;
        });
        return c;
    };
    auto items = [&](CLI::App* c) {
        c->add_option("ITEM", options->items, kItemHelp)->required()->type_name("ITEM");
    };

    CLI::App* create = add("create", "create a play list of the items, then save", RunPlaylistCreate);
    items(create);
    create->add_option("--title", options->title, "the play list's name, as players and readers show it");
    create->add_option("--label", options->label, "its label, the first text (printable ASCII)");

    CLI::App* extend = add("add", "add items to a play list, then save", RunPlaylistAdd);
    AddNumber(extend, "PLAYLIST", options->playlist, "the play list, from 1");
    items(extend);
    extend->add_option("--at", options->at, "put the items before this cell of the play list (default: at the end)")
        ->check(kNumber)
        ->check(kFromOne);

    CLI::App* remove = add("remove", "remove a cell from a play list, then save", RunPlaylistRemove);
    AddNumber(remove, "PLAYLIST", options->playlist, "the play list, from 1");
    AddNumber(remove, "POSITION", options->position, "the cell of the play list, from 1");

    CLI::App* move = add("move", "move a cell of a play list to another position, then save", RunPlaylistMove);
    AddNumber(move, "PLAYLIST", options->playlist, "the play list, from 1");
    AddNumber(move, "FROM", options->position, "the cell to move, from 1");
    AddNumber(move, "TO", options->to, "its new position, from 1");

    CLI::App* drop = add("delete", "delete a play list with its PGC, then save", RunPlaylistDelete);
    AddNumber(drop, "PLAYLIST", options->playlist, "the play list, from 1");

    CLI::App* show = add("show", "show a play list's cells with their programs, VOBs and times", RunPlaylistShow,
                         false);
    AddNumber(show, "PLAYLIST", options->playlist, "the play list, from 1");
}

void AddEntries(CLI::App& app, CommandList& commands)
{
    auto options = std::make_shared<EntryOptions>();
    CLI::App* group = app.add_subcommand("entry", "add or remove an entry point (chapter) of a program's cell");
    group->require_subcommand(1);
    auto add = [&](const std::string& name, const std::string& description, void (*run)(const EntryOptions&)) {
        CLI::App* c = group->add_subcommand(name, description);
        AddEditOptions(c, options->edit);
        AddNumber(c, "PROGRAM", options->program, "the program, from 1");
        AddNumber(c, "CELL", options->cell, "the cell of the program, from 1");
        commands.emplace_back(c, [options, run] {
            run(*options);
            return 0;
        });
        return c;
    };
    CLI::App* mark = add("add", "add an entry point at TIME from the cell's start, then save", RunEntryAdd);
    mark->add_option("TIME", options->time, "time from the cell's start, hh:mm:ss.fff or seconds")
        ->required()
        ->type_name("TIME")
        ->check(TimeCheck, "");
    CLI::App* unmark = add("remove", "remove an entry point of the cell, then save", RunEntryRemove);
    AddNumber(unmark, "ENTRY", options->entry, "the entry point, from 1");
}

}  // namespace

void AddReshapeCommands(CLI::App& app, CommandList& commands)
{
    AddRename(app, commands);
    AddPlaylists(app, commands);
    AddEntries(app, commands);
}

}  // namespace rtavtool

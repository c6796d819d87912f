// The command line: CLI11 parses it, one subcommand runs, and every failure becomes the
// message "rtav: ..." on stderr with exit status 1 (a failure) or 2 (a usage error).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <new>
#include <optional>

#include "CommandLine.h"
#include "Commands.h"
#include "Library.h"
#include "NameTemplate.h"
#include "NearestNames.h"
#include "ProgramList.h"
#include "ReshapeCommands.h"
#include "TimeArgument.h"

#ifndef RTAV_VERSION
#error "RTAV_VERSION names the version the tool reports"
#endif

namespace rtavtool {

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitSignalBase = 128;  // 130 after SIGINT, 143 after SIGTERM, 129 after SIGHUP

const char* const kRecordFooter = R"(Each source is a program-stream FILE, or --video FILE --audio FILE, or '-' for a
program stream on standard input (ffmpeg -i in.mkv -target ntsc-dvd -f vob - | rtav record out -).
The options --title, --label, --entry and --lpcm follow the source they belong to:
  rtav record out a.mpg --title "First" --entry 0:30 --video b.m2v --audio b.ac3 --lpcm
A program without --title is named after its file. With no source, an empty
recording is written. DEST is the folder that holds DVD_RTAV, the DVD_RTAV folder
or its VR_MANGR.IFO; it is created when it does not exist, and removed again when
the write fails.)";

// The validator without its name, which the help would print after the type.
const CLI::Validator kExistingFile = CLI::ExistingFile.description("");
// A source file, or '-' for standard input.
const CLI::Validator kSourceFile(
    [](std::string& text) { return text == "-" ? std::string() : CLI::ExistingFile(text); }, "", "");

}  // namespace

// The parts the commands of other files share (CommandLine.h).
const char* const kFolderHelp = "the folder that holds DVD_RTAV, the DVD_RTAV folder or its VR_MANGR.IFO";

std::string TimeCheck(const std::string& text)
{
    try {
        ParseTime(text);
        return {};
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
}

// A validator that constructs T from the argument: its std::invalid_argument is the message.
template <class T>
std::string Parses(const std::string& text)
{
    try {
        T{text};
        return {};
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
}

// Numbers are plain decimal digits: the parser alone would also take "0x101" (257), " 12" or a
// sign; it refuses what does not fit an int.
const CLI::Validator kNumber(
    [](const std::string& text) {
        const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        return digits ? std::string() : "'" + text + "' is not a number (decimal digits, from 0)";
    },
    "", "");

void AddMakerOptions(CLI::App* command, MakerOptions& maker)
{
    command->add_option("--maker", maker.id, "manufacturer identifier stored in the recording (at most 32 bytes)")
        ->capture_default_str();
    command->add_option("--maker-data", maker.dataFile, "file with the manufacturer's data (at most 10240 bytes)")
        ->type_name("FILE")
        ->check(kExistingFile);
}

namespace {

// The per-source options of `record`, raw: their order among the sources decides what they
// belong to.
struct SourceSwitches {
    CLI::Option* files = nullptr;
    CLI::Option* video = nullptr;
    CLI::Option* audio = nullptr;
    CLI::Option* title = nullptr;
    CLI::Option* label = nullptr;
    CLI::Option* subtitle = nullptr;  // gone: named to say what took its place
    CLI::Option* entry = nullptr;
    CLI::Option* lpcm = nullptr;
};

CLI::Option* AddRaw(CLI::App* command, const std::string& name, const std::string& description)
{
    return command->add_option(name, CLI::callback_t{}, description)->take_all()->expected(1)->type_name("TEXT");
}

// Walks the record command's options in command-line order and groups them into sources.
std::vector<SourceOptions> GroupSources(const CLI::App& command, const SourceSwitches& s)
{
    std::vector<SourceOptions> sources;
    std::map<const CLI::Option*, size_t> taken;
    auto current = [&](const CLI::Option* option) -> SourceOptions& {
        if (sources.empty())
            throw UsageError(option->get_name() + " must follow the source it belongs to");
        return sources.back();
    };
    for (const CLI::Option* option : command.parse_order()) {
        const std::string value = option->results().at(taken[option]++);
        if (option == s.files) {
            sources.push_back({});
            sources.back().programStream = value;
        } else if (option == s.video) {
            sources.push_back({});
            sources.back().video = value;
        } else if (option == s.audio) {
            SourceOptions& source = current(option);
            if (source.video.empty() || !source.audio.empty())
                throw UsageError("--audio must follow the --video it goes with");
            source.audio = value;
        } else if (option == s.subtitle) {
            throw UsageError("--subtitle is gone: --title now sets the program's title as players and readers "
                             "show it (the second text), and --label the first text (ASCII)");
        } else if (option == s.title || option == s.label) {
            SourceOptions& source = current(option);
            if (option == s.title ? source.title.has_value() : !source.label.empty())
                throw UsageError(option->get_name() + " is given twice for " + source.Name());
            (option == s.title ? source.title.emplace() : source.label) = value;
        } else if (option == s.entry) {
            current(option).entries.push_back(ParseTime(value));
        } else if (option == s.lpcm) {
            current(option).lpcm = true;
        }
    }
    for (const SourceOptions& source : sources)
        if (!source.video.empty() && source.audio.empty())
            throw UsageError("--video " + source.video + " needs an --audio file");
    if (std::count_if(sources.begin(), sources.end(), [](const SourceOptions& s) { return s.FromStandardInput(); }) > 1)
        throw UsageError("'-' (standard input) can be read once: give it as one source only");
    return sources;
}

// The command line's parser and the values it fills; the subcommands share them, since only one
// runs.
struct Tool {
    CLI::App app{"Records and edits DVD Video Recording (DVD-VR) file sets.", "rtav"};
    std::vector<std::pair<CLI::App*, std::function<int()>>> commands;

    RecordOptions record;
    SourceSwitches switches;
    CLI::App* recordCommand = nullptr;
    std::string folder;
    bool json = false;
    bool all = false;
    int vob = 0, pgc = 0, program = 0, cell = 0, playlist = 0;
    std::string time;
    MakerOptions maker;
    ExtractOptions extract;
    bool force = false;

    Tool()
    {
        app.set_version_flag("--version", std::string("rtav ") + RTAV_VERSION);
        app.require_subcommand(1);
        app.footer("Exit status: 0 on success, 1 when the library or a file operation fails, 2 on a usage error,\n"
                   "128 + the signal when SIGINT, SIGTERM or SIGHUP stopped a write (130, 143, 129).\n"
                   "Run 'rtav COMMAND --help' for the options of a command.");
        AddRecord();
        AddQueries();
        AddEdits();
        AddExtract();
        AddRepair();
        AddReshapeCommands(app, commands);
    }

    CLI::App* Command(const std::string& name, const std::string& description, std::function<int()> run)
    {
        CLI::App* command = app.add_subcommand(name, description);
        commands.emplace_back(command, std::move(run));
        return command;
    }

    void AddFolder(CLI::App* command)
    {
        command->add_option("DIR", folder, kFolderHelp)->required();
    }

    void AddRecord()
    {
        CLI::App* c = recordCommand = Command("record", "record sources into the recording DEST names, one program per source", [this] {
            record.sources = GroupSources(*recordCommand, switches);
            RunRecord(record);
            return 0;
        });
        c->add_option("DEST", record.destination, "where to record: " + std::string(kFolderHelp))->required();
        switches.files = c->add_option("SOURCE", CLI::callback_t{}, "program-stream file, or - for standard input")
                             ->take_all()
                             ->expected(0, CLI::detail::expected_max_vector_size)
                             ->allow_extra_args()
                             ->type_name("FILE")
                             ->check(kSourceFile);
        switches.video = AddRaw(c, "--video", "video elementary-stream file of a source")->type_name("FILE")->check(kExistingFile);
        switches.audio = AddRaw(c, "--audio", "audio elementary-stream file of that source")->type_name("FILE")->check(kExistingFile);
        switches.title = AddRaw(c, "--title", "title of the program, as players and readers show it (at most 64 bytes in the recording's character set)");
        switches.label = AddRaw(c, "--label", "label of the program, its first text (printable ASCII, at most 64 characters)");
        switches.subtitle = AddRaw(c, "--subtitle", "")->group("");
        switches.entry = AddRaw(c, "--entry", "entry point at TIME from the start, hh:mm:ss.fff or seconds; repeatable")
                             ->type_name("TIME")
                             ->check(TimeCheck, "");
        switches.lpcm = c->add_flag("--lpcm")->description("record the source's MPEG audio as 16-bit LPCM (AC-3 and LPCM audio are recorded as they are)")->take_all();
        AddMakerOptions(c, record.maker);
        c->add_flag("-q,--quiet", record.quiet, "show no progress and no summary");
        c->add_flag("--json", record.json, "print what was written as one JSON document (schema in docs/cli.md)");
        c->footer(kRecordFooter);
    }

    void AddQueries()
    {
        CLI::App* info = Command("info", "show programs, cells, entry points, VOBs, stream attributes and play lists",
                                 [this] {
                                     RunInfo(folder, json);
                                     return 0;
                                 });
        AddFolder(info);
        info->add_flag("--json", json, "print one JSON document (schema in docs/cli.md)");

        CLI::App* find = Command("find", "find the VOBU that holds a time of a VOB (time-map lookup)", [this] {
            RunFind(folder, vob, ParseTime(time), json);
            return 0;
        });
        AddFolder(find);
        find->add_option("VOB", vob, "VOB number, from 1")->required()->check(kNumber);
        find->add_option("TIME", time, "time from the VOB's start, hh:mm:ss.fff or seconds")
            ->required()
            ->type_name("TIME")
            ->check(TimeCheck, "");
        find->add_flag("--json", json, "print the result as JSON");

        CLI::App* check = Command("check", "check the structure of the whole recording",
                                  [this] { return RunCheck(folder, all, json); });
        AddFolder(check);
        check->add_flag("--all", all, "list every violation the checker keeps (the first 50 of each kind), not only a page");
        check->add_flag("--json", json, "print the summary and every violation as one JSON document");
    }

    // An edit's --json: what it changed, as one document.
    void AddJson(CLI::App* command) { command->add_flag("--json", json, "print what was changed as one JSON document"); }

    void AddEdits()
    {
        CLI::App* cellCommand = Command("delete-cell", "delete a cell (and its program with its last cell), then save",
                                        [this] {
                                            RunDeleteCell(folder, pgc, program, cell, maker, json);
                                            return 0;
                                        });
        AddFolder(cellCommand);
        cellCommand->add_option("PGC", pgc, "0 for the recorded programs, n for the n-th play list's PGC")->required()->check(kNumber);
        cellCommand->add_option("PROGRAM", program, "program number in PGC 0; 0 in a play list's PGC")->required()->check(kNumber);
        cellCommand->add_option("CELL", cell, "cell number within the program, or within the PGC")->required()->check(kNumber);
        AddMakerOptions(cellCommand, maker);
        AddJson(cellCommand);

        CLI::App* programCommand = Command("delete-program", "delete a program with all its cells, then save", [this] {
            RunDeleteProgram(folder, program, maker, json);
            return 0;
        });
        AddFolder(programCommand);
        programCommand->add_option("PROGRAM", program, "program number, from 1")->required()->check(kNumber);
        AddMakerOptions(programCommand, maker);
        AddJson(programCommand);

        CLI::App* playlistCommand = Command("delete-playlist", "delete a play list with its PGC, then save", [this] {
            RunDeletePlaylist(folder, playlist, maker, json);
            return 0;
        });
        AddFolder(playlistCommand);
        playlistCommand->add_option("N", playlist, "play list number, from 1")->required()->check(kNumber);
        AddMakerOptions(playlistCommand, maker);
        AddJson(playlistCommand);

        CLI::App* remove = Command("remove", "delete the recording: its three files and its DVD_RTAV folder", [this] {
            RunRemove(folder);
            return 0;
        });
        AddFolder(remove);
    }

    void AddExtract()
    {
        CLI::App* c = Command("extract", "write programs or a play list as plain MPEG program streams", [this] {
            RunExtract(extract);
            return 0;
        });
        c->add_option("DIR", extract.folder, kFolderHelp)->required();
        c->add_option("--program", extract.programs, "programs to write: numbers and ranges, such as 1,3,5-8 (default: all)")
            ->type_name("LIST")
            ->check(Parses<ProgramList>, "");
        c->add_option("--playlist", extract.playlist, "write the play list N instead, its cells cut to their times")
            ->type_name("N")
            ->check(kNumber);
        c->add_option("-d,--directory", extract.directory, "folder for the files, named by --name (default: the current folder)")
            ->type_name("FOLDER");
        c->add_option("-o,--output", extract.output, "write one program (or the play list) to FILE, or to standard output with '-'")
            ->type_name("FILE");
        c->add_option("--name", extract.name,
                      "name of each file in the folder, from {date} {time} {title} {label} {program} (default: " +
                          std::string(NameTemplate::kDefault) + ")")
            ->type_name("TEMPLATE")
            ->check(Parses<NameTemplate>, "");
        c->add_flag("--force", extract.force, "replace files that exist instead of choosing another name");
        c->add_flag("--chapters", extract.chapters, "write the entry points beside each file as FFmpeg metadata (.ffmeta)");
        c->add_flag("--raw", extract.raw, "keep the recording's packs as they are (no DVD-Video navigation packs)");
        c->add_flag("--skip-errors", extract.skipErrors,
                    "leave out sectors that are damaged or cannot be read, and what a cut VR_MOVIE.VRO lacks");
        c->add_flag("--json", extract.json, "print what was written as JSON");
    }

    void AddRepair()
    {
        CLI::App* c = Command("repair", "rebuild VR_MANGR.IFO and VR_MANGR.BUP from VR_MOVIE.VRO", [this] {
            RunRepair(folder, force, maker, json);
            return 0;
        });
        AddFolder(c);
        c->add_flag("--force", force, "rebuild even when VR_MANGR.IFO or VR_MANGR.BUP still reads");
        AddMakerOptions(c, maker);
        c->add_flag("--json", json, "print what was rebuilt as one JSON document");
    }

    // require_subcommand(1) lets no command line through without one.
    int Run()
    {
        for (auto& [command, run] : commands)
            if (command->parsed())
                return run();
        return kExitUsage;
    }
};

int Fail(int status, const std::string& message)
{
    std::cerr << "rtav: " << message << "\n";
    return status;
}

std::vector<std::string> CommandNames(const CLI::App& app)
{
    std::vector<std::string> names;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(command->get_name());
    return names;
}

// "'a', 'b' or 'c'"
std::string Alternatives(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + ("'" + names[i] + "'");
    return text;
}

// The words of argv that name a command and its subcommands, as far as they go: the message for
// the first word where a command is expected and that names none, with the nearest names.
std::optional<std::string> MistypedCommand(const CLI::App& app, int argc, char** argv)
{
    const CLI::App* at = &app;
    std::string path = "rtav";
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const std::vector<std::string> names = CommandNames(*at);
        if (names.empty() || word.empty() || word[0] == '-')
            return std::nullopt;  // what follows is CLI11's to judge
        if (std::find(names.begin(), names.end(), word) == names.end()) {
            const std::vector<std::string> nearest = NearestNames(word, names);
            return "'" + word + "' is not " + (at == &app ? "a command" : "a command of " + path) +
                   (nearest.empty() ? "; run '" + path + " --help' for the commands"
                                    : "; did you mean " + Alternatives(nearest) + "?");
        }
        at = at->get_subcommand(word);
        path += " " + word;
    }
    return std::nullopt;
}

// CLI11's refusal of a command line, as the tool's other usage errors read, with where to look
// for the right form. Help and the version are printed as asked.
int ParseFailure(const CLI::App& app, int argc, char** argv, const CLI::ParseError& e)
{
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
        return app.exit(e);
    if (const std::optional<std::string> mistyped = MistypedCommand(app, argc, argv))
        return Fail(kExitUsage, *mistyped);
    const CLI::App* command = &app;
    std::string path = "rtav";
    while (!command->get_subcommands().empty()) {
        command = command->get_subcommands().front();
        path += " " + command->get_name();
    }
    const std::vector<std::string> names = CommandNames(*command);
    const bool commandMissing = !names.empty() && e.get_name() == "RequiredError";
    const std::string message = commandMissing ? "a command is required: " + Alternatives(names) : std::string(e.what());
    return Fail(kExitUsage, message + "\nRun '" + path + " --help' for more information.");
}

}  // namespace

int RunTool(int argc, char** argv)
{
    Tool tool;
    try {
        tool.app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return ParseFailure(tool.app, argc, argv, e);
    }
    try {
        return tool.Run();
    } catch (const UsageError& e) {
        return Fail(kExitUsage, e.what());
    } catch (const StopSignalError& e) {
        return Fail(kExitSignalBase + e.signal(), e.what());
    } catch (const LibraryError& e) {
        return Fail(kExitFailure, DescribeFailure(e));
    } catch (const ToolError& e) {
        return Fail(kExitFailure, e.what());
    } catch (const std::bad_alloc&) {
        return Fail(kExitFailure, "out of memory");
    } catch (const std::exception& e) {
        return Fail(kExitFailure, e.what());
    }
}

}  // namespace rtavtool

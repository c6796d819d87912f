// The man page (docs/rtav.1) and the bash completion (scripts/rtav-completion.bash) held to the
// tool itself: the commands and options its help lists are exactly those the page documents and
// the completion offers, in both directions. A command the page documents that the tool lacks
// fails here by name, as does one the tool has that the page leaves out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "ToolProcess.h"

namespace tooltest {
namespace {

namespace fs = std::filesystem;

using Names = std::set<std::string>;

const fs::path kSource = RTAV_SOURCE_DIR;
const Names kHelpOptions = {"-h", "--help"};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::string Join(const Names& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text.empty() ? "(none)" : text;
}

// The first word of each line of a section of CLI11's help ("Options:", "Subcommands:").
std::vector<std::string> HelpSection(const std::string& help, const std::string& heading)
{
    std::vector<std::string> firsts;
    bool in = false;
    for (const std::string& line : Lines(help)) {
        if (line == heading) {
            in = true;
        } else if (in && line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ') {
            firsts.push_back(Words(line).front());
        } else if (in) {
            in = false;
        }
    }
    return firsts;
}

// A command as the tool's help shows it: its options and its subcommands.
struct Command {
    Names options;
    Names subcommands;
};

// Every command path of the tool ("" for the tool itself, "playlist create"), from the help of
// each: `rtav --help`, `rtav record --help`, `rtav playlist create --help` ...
std::map<std::string, Command> ToolCommands()
{
    std::map<std::string, Command> commands;
    std::vector<std::string> pending = {""};
    while (!pending.empty()) {
        const std::string path = pending.back();
        pending.pop_back();
        std::vector<std::string> args = Words(path);
        args.push_back("--help");
        const ProcessResult help = RunRtav(args);
        EXPECT_EQ(help.status, 0) << "rtav " << path << " --help: " << help.err;
        Command& command = commands[path];
        for (const std::string& first : HelpSection(help.out, "Options:")) {
            std::istringstream names(first);
            for (std::string name; std::getline(names, name, ',');)
                command.options.insert(name);
        }
        for (const std::string& sub : HelpSection(help.out, "Subcommands:")) {
            command.subcommands.insert(sub);
            pending.push_back(path.empty() ? sub : path + " " + sub);
        }
    }
    return commands;
}

Names Leaves(const std::map<std::string, Command>& commands)
{
    Names leaves;
    for (const auto& [path, command] : commands)
        if (!path.empty() && command.subcommands.empty())
            leaves.insert(path);
    return leaves;
}

// Options named in roff text: "\-\-maker\-data" and "\-q" read as --maker-data and -q, font
// changes left out; a word's inner hyphen ("delete\-cell") is no option.
Names RoffOptions(std::string text)
{
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    Names options;
    const std::regex option(R"((?:^|[\s\[(|"])(--?[a-z][a-z0-9-]*))");
    for (std::sregex_iterator i(text.begin(), text.end(), option), end; i != end; ++i)
        options.insert((*i)[1]);
    return options;
}

std::string RoffText(std::string text)
{
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

// The man page read the way its head comment lays down: the COMMANDS section's subsections, each
// with the options of its synopsis and of its .TP tags; the tags of OPTIONS and COMMON OPTIONS.
struct ManPage {
    struct Subsection {
        Names synopsis;
        Names tagged;
    };
    std::map<std::string, Subsection> commands;
    Names options;        // OPTIONS: the tool's own
    Names commonOptions;  // COMMON OPTIONS

    explicit ManPage(const std::string& roff)
    {
        std::string section;
        Subsection* sub = nullptr;
        bool inSynopsis = false, tag = false;
        for (const std::string& line : Lines(roff)) {
            if (line.rfind(".\\\"", 0) == 0)
                continue;
            if (line.rfind(".SH ", 0) == 0) {
                section = RoffText(line.substr(4));
                sub = nullptr;
                continue;
            }
            if (section == "COMMANDS" && line.rfind(".SS ", 0) == 0) {
                sub = &commands[RoffText(line.substr(4))];
                inSynopsis = true;
                continue;
            }
            if (line == ".PP" || line == ".TP") {
                inSynopsis = false;
                tag = line == ".TP";
                continue;
            }
            if (sub && inSynopsis)
                for (const std::string& o : RoffOptions(line))
                    sub->synopsis.insert(o);
            if (tag) {
                Names& into = sub ? sub->tagged : section == "OPTIONS" ? options : commonOptions;
                if (sub || section == "OPTIONS" || section == "COMMON OPTIONS")
                    for (const std::string& o : RoffOptions(line))
                        into.insert(o);
                tag = false;
            }
        }
    }
};

ManPage ReadManPage() { return ManPage(ReadText(kSource / "docs/rtav.1")); }

const char* const kMissing = " (docs/rtav.1 and scripts/rtav-completion.bash follow the tool: change them with it)";

TEST(ManPage, DocumentsEveryCommandOfTheToolAndNoOther)
{
    const Names tool = Leaves(ToolCommands());
    Names documented;
    for (const auto& [name, sub] : ReadManPage().commands)
        documented.insert(name);
    Names lacking, undocumented;
    for (const std::string& name : documented)
        if (!tool.count(name))
            lacking.insert(name);
    for (const std::string& name : tool)
        if (!documented.count(name))
            undocumented.insert(name);
    EXPECT_TRUE(undocumented.empty()) << "commands the man page leaves out: " << Join(undocumented);
    EXPECT_TRUE(lacking.empty()) << "documented commands the tool lacks: " << Join(lacking) << kMissing;
}

TEST(ManPage, GivesEachCommandExactlyTheToolsOptions)
{
    const std::map<std::string, Command> tool = ToolCommands();
    const ManPage page = ReadManPage();
    EXPECT_EQ(page.options, tool.at("").options) << "the OPTIONS section against `rtav --help`";
    for (const auto& [name, sub] : page.commands) {
        const auto found = tool.find(name);
        if (found == tool.end())
            continue;  // named by the test above
        Names expected = found->second.options;
        for (const std::string& help : kHelpOptions)
            expected.erase(help);
        EXPECT_EQ(Join(sub.synopsis), Join(expected)) << "the synopsis of " << name << kMissing;
        for (const std::string& option : sub.synopsis)
            EXPECT_TRUE(sub.tagged.count(option) || page.commonOptions.count(option))
                << name << ": " << option << " is described neither under the command nor in COMMON OPTIONS";
        for (const std::string& option : sub.tagged)
            EXPECT_TRUE(sub.synopsis.count(option)) << name << ": " << option << " is described but not in the synopsis";
    }
}

TEST(ManPage, FormatsWithoutWarnings)
{
    if (RunProcess({"/bin/sh", "-c", "command -v groff"}).status != 0)
        GTEST_SKIP() << "groff is not installed";
    const ProcessResult formatted = RunProcess({"/usr/bin/env", "groff", "-man", "-Tutf8", "-ww", "-z", (kSource / "docs/rtav.1").string()});
    EXPECT_EQ(formatted.status, 0);
    EXPECT_EQ(formatted.err, "");
}

// What the completion function offers for a command line whose last word is being typed.
Names Completed(const std::vector<std::string>& words)
{
    std::vector<std::string> argv = {"/usr/bin/env", "bash", "-c",
                                     "source \"$0\" && COMP_WORDS=(\"$@\") && COMP_CWORD=$(($# - 1)) && _rtav && "
                                     "printf '%s\\n' \"${COMPREPLY[@]}\"",
                                     (kSource / "scripts/rtav-completion.bash").string()};
    argv.insert(argv.end(), words.begin(), words.end());
    const ProcessResult result = RunProcess(argv);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    Names offered;
    for (const std::string& line : Lines(result.out))
        if (!line.empty())
            offered.insert(line);
    return offered;
}

std::vector<std::string> Line(const std::string& path, const std::string& typing)
{
    std::vector<std::string> words = {"rtav"};
    for (const std::string& word : Words(path))
        words.push_back(word);
    words.push_back(typing);
    return words;
}

TEST(Completion, OffersTheToolsCommandsAndTheOptionsOfEach)
{
    for (const auto& [path, command] : ToolCommands()) {
        EXPECT_EQ(Join(Completed(Line(path, "-"))), Join(command.options))
            << "the options of 'rtav " << path << "'" << kMissing;
        if (!command.subcommands.empty()) {
            EXPECT_EQ(Join(Completed(Line(path, ""))), Join(command.subcommands))
                << "the commands of 'rtav " << path << "'" << kMissing;
        }
    }
}

TEST(Completion, OffersFoldersAndFilesWhereAnArgumentNamesOne)
{
    TestFolder scratch;
    fs::create_directories(scratch / "disc one/DVD_RTAV");
    std::ofstream(scratch / "data.bin") << "x";
    std::ofstream(scratch / "disc.mpg") << "x";
    const std::string at = scratch.path().string() + "/";
    struct Case {
        std::vector<std::string> words;
        Names offered;
    };
    const std::vector<Case> cases = {
        {{"rtav", "info", at + "di"}, {at + "disc one", at + "disc.mpg"}},
        {{"rtav", "record", at + "out", at + "d"}, {at + "data.bin", at + "disc one", at + "disc.mpg"}},
        {{"rtav", "delete-program", at + "disc one", "1", "--maker-data", at + "da"}, {at + "data.bin"}},
        {{"rtav", "extract", at + "disc one", "-d", at}, {at + "disc one"}},
        {{"rtav", "record", at + "out", at + "disc.mpg", "--title", ""}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Join(Completed(c.words)), Join(c.offered)) << c.words[1] << " " << c.words.back();
}

}  // namespace
}  // namespace tooltest

// The conventions of the rtav command line: help, version, usage errors (exit 2) and library
// failures (exit 1) with their one-line message.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "ToolProcess.h"

namespace tooltest {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;
namespace fs = std::filesystem;

const std::vector<std::string> kCommands = {"record",          "info",   "find",  "delete-cell", "delete-program",
                                            "delete-playlist", "remove", "check", "extract",     "repair"};

TEST(CommandLine, HelpListsEveryCommand)
{
    const ProcessResult result = RunRtav({"--help"});
    EXPECT_EQ(result.status, 0);
    for (const std::string& command : kCommands)
        EXPECT_THAT(result.out, HasSubstr("  " + command + " ")) << command;
    EXPECT_THAT(result.out, HasSubstr("Exit status"));
}

TEST(CommandLine, EveryCommandHasItsHelp)
{
    for (const std::string& command : kCommands) {
        const ProcessResult result = RunRtav({command, "--help"});
        EXPECT_EQ(result.status, 0) << command;
        EXPECT_THAT(result.out, HasSubstr("Usage: rtav " + command)) << command;
    }
}

TEST(CommandLine, RecordHelpExplainsHowOptionsJoinTheirSource)
{
    const ProcessResult result = RunRtav({"record", "--help"});
    for (const char* option : {"--video", "--audio", "--title", "--label", "--entry", "--lpcm", "--maker",
                               "--maker-data", "--quiet"})
        EXPECT_THAT(result.out, HasSubstr(option)) << option;
    EXPECT_THAT(result.out, HasSubstr("follow the source they belong to"));
    EXPECT_THAT(result.out, Not(HasSubstr("--subtitle")));
}

TEST(CommandLine, VersionIsTheProjectVersion)
{
    const ProcessResult result = RunRtav({"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "rtav " RTAV_VERSION "\n");
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // a part of what stderr must say
};

void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

class UsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageError, ExitsWithTwoAndSaysWhy)
{
    TestFolder folder;
    std::ofstream(folder / "big.bin") << std::string(10241, 'x');
    std::ofstream(folder / "source.mpg") << "not checked before the library sees it";
    std::vector<std::string> args;
    for (std::string arg : GetParam().args) {
        if (arg.rfind("@", 0) == 0)
            arg = folder / arg.substr(1);
        args.push_back(arg);
    }
    const ProcessResult result = RunRtav(args);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_THAT(result.err, HasSubstr(GetParam().message));
    EXPECT_THAT(result.err, StartsWith("rtav: ")) << "the parser's own messages read as the tool's";
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, UsageError,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "rtav: a command is required: 'record', 'info', "},
        UsageCase{"UnknownCommand", {"burn", "x"}, "rtav: 'burn' is not a command; run 'rtav --help' for the commands"},
        UsageCase{"MistypedCommand", {"delte-program", "@", "1"},
                  "rtav: 'delte-program' is not a command; did you mean 'delete-program'?\n"},
        UsageCase{"CommandsSwapped", {"ifno", "@"}, "did you mean 'info'?"},
        UsageCase{"StartOfSeveral", {"delete", "@", "1"},
                  "did you mean 'delete-cell', 'delete-program' or 'delete-playlist'?"},
        UsageCase{"UnknownOption", {"check", "@", "--every"}, "rtav: The following argument was not expected: --every\n"
                                                               "Run 'rtav check --help' for more information.\n"},
        UsageCase{"InfoWithoutFolder", {"info"}, "rtav: DIR is required\nRun 'rtav info --help'"},
        UsageCase{"FindWithoutTime", {"find", "@", "1"}, "TIME is required"},
        UsageCase{"FindWithBadTime", {"find", "@", "1", "1:75"}, "not a time"},
        UsageCase{"FindWithWordForVob", {"find", "@", "first", "0"}, "VOB"},
        UsageCase{"DeleteCellWithoutCell", {"delete-cell", "@", "0", "1"}, "CELL is required"},
        UsageCase{"ExtraArgument", {"remove", "@", "again"}, "again"},
        UsageCase{"MissingSource", {"record", "@out", "@absent.mpg"}, "absent.mpg"},
        UsageCase{"TitleBeforeAnySource", {"record", "@out", "--title", "A", "@source.mpg"},
                  "--title must follow the source"},
        UsageCase{"TitleTwice", {"record", "@out", "@source.mpg", "--title", "A", "--title", "B"}, "given twice"},
        UsageCase{"TitleNotUtf8", {"record", "@out", "@source.mpg", "--title", "Caf\xE9"}, "UTF-8"},
        UsageCase{"LabelNotAscii", {"record", "@out", "@source.mpg", "--label", "Caf\xC3\xA9"}, "printable ASCII"},
        UsageCase{"LabelWithControl", {"record", "@out", "@source.mpg", "--label", "a\x1b[2J"}, "printable ASCII"},
        UsageCase{"LabelTwice", {"record", "@out", "@source.mpg", "--label", "A", "--label", "B"}, "given twice"},
        UsageCase{"LabelBeforeAnySource", {"record", "@out", "--label", "A", "@source.mpg"},
                  "--label must follow the source"},
        UsageCase{"SubtitleIsGone", {"record", "@out", "@source.mpg", "--subtitle", "Evening"},
                  "--title now sets the program's title"},
        UsageCase{"AudioWithoutVideo", {"record", "@out", "@source.mpg", "--audio", "@source.mpg"},
                  "--audio must follow the --video"},
        UsageCase{"VideoWithoutAudio", {"record", "@out", "--video", "@source.mpg"}, "needs an --audio"},
        UsageCase{"EntryNotATime", {"record", "@out", "@source.mpg", "--entry", "soon"}, "not a time"},
        UsageCase{"MakerTooLong", {"record", "@out", "--maker", std::string(33, 'm')}, "at most 32"},
        UsageCase{"MakerDataTooLarge", {"delete-program", "@", "1", "--maker-data", "@big.bin"}, "10240"},
        // Numbers are decimal digits that fit: nothing is read as another number.
        UsageCase{"ProgramInHex", {"delete-program", "@", "0x101"}, "not a number"},
        UsageCase{"ProgramNegative", {"delete-program", "@", "-255"}, "not a number"},
        UsageCase{"ProgramWithSpace", {"delete-program", "@", " 1"}, "not a number"},
        UsageCase{"ProgramOverflow", {"delete-program", "@", "4294967297"}, "PROGRAM"},
        UsageCase{"ProgramFarTooLarge", {"delete-program", "@", "99999999999999999999"}, "PROGRAM"},
        UsageCase{"CellWithUnit", {"delete-cell", "@", "0", "1", "1e3"}, "not a number"},
        UsageCase{"PgcNegative", {"delete-cell", "@", "-1", "1", "1"}, "not a number"},
        UsageCase{"PlaylistWord", {"delete-playlist", "@", "two"}, "not a number"},
        UsageCase{"VobInOctal", {"find", "@", "0o17", "0"}, "not a number"},
        UsageCase{"ExtractProgramWord", {"extract", "@", "--program", "one"}, "not a number"}),
    [](const auto& info) { return std::string(info.param.name); });

// A failure of the library: "rtav: <what failed>: <its message> (code 0x........)", exit 1.
const char* const kLibraryFailure = "rtav: [^\n]+: [^\n]+ \\(code 0x[0-9A-F]{8}\\)\n";

TEST(CommandLine, LibraryFailuresExitWithOneAndTheLibrarysMessage)
{
    TestFolder folder;  // a DVD_RTAV whose VR_MANGR.IFO is no management information
    fs::create_directory(folder / "DVD_RTAV");
    std::ofstream(folder / "DVD_RTAV/VR_MANGR.IFO") << "not a management-information file";
    const std::string dir = folder.path().string();
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"info", dir},
             {"info", dir, "--json"},
             {"find", dir, "1", "0"},
             {"delete-cell", dir, "0", "1", "1"},
             {"delete-program", dir, "1"},
             {"delete-program", dir, "1", "--json"},
             {"delete-playlist", dir, "1"},
             {"extract", dir, "-o", folder / "out.mpg"}}) {
        const ProcessResult result = RunRtav(args);
        EXPECT_EQ(result.status, 1) << args[0];
        EXPECT_THAT(result.err, MatchesRegex(kLibraryFailure)) << args[0];
        EXPECT_THAT(result.err, HasSubstr(dir)) << args[0];
        EXPECT_EQ(result.out, "") << args[0];
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "out.mpg"));
}

// A refused source's message carries the library's particulars: here both bit rates and the limit.
TEST(CommandLine, ARefusedSourceNamesItsParticulars)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    TestFolder folder;
    const std::string video = (folder / "9800k.m2v").string();
    ASSERT_EQ(RunCommand("ffmpeg -v error -f lavfi -i testsrc2=size=720x480:rate=30000/1001:duration=1 -c:v mpeg2video "
                         "-b:v 9800k -minrate 9800k -maxrate 9800k -bufsize 1835k -aspect 4:3 -f mpeg2video '" + video + "' 2>&1")
                  .status,
              0);
    const std::string dest = (folder / "out").string();
    const ProcessResult result = RunRtav({"record", dest, "--video", video, "--audio", TestData("tone.ac3").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, MatchesRegex(kLibraryFailure));
    EXPECT_THAT(result.err, HasSubstr("video 9800 kbit/s with audio 448 kbit/s; beside this audio the packs carry at "
                                      "most 9430 kbit/s of video (code 0x20000110)"));
    EXPECT_FALSE(std::filesystem::exists(dest));
}

TEST(CommandLine, ExtractRefusesToWriteToATerminal)
{
    TestFolder folder;
    const ProcessResult result = RunOnTerminal({RtavPath(), "extract", folder.path().string(), "-o", "-"});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.out, HasSubstr("standard output is a terminal"));
}

}  // namespace
}  // namespace tooltest

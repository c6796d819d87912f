// `rtav rename`, `rtav playlist ...` and `rtav entry ...` as a user runs them: each command's JSON
// document says what changed, `info --json` and the structural checker read the result, and a
// usage error or a refused edit leaves the recording's files as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "ToolProcess.h"

namespace tooltest {
namespace {

using ::testing::HasSubstr;
using nlohmann::json;
namespace fs = std::filesystem;

// The arguments with the folder after the command's name ("playlist show", "rename").
std::vector<std::string> WithFolder(std::vector<std::string> args, const std::string& folder)
{
    // The group commands take a subcommand, so the folder goes third: "playlist show 1" becomes
    // "playlist show FOLDER 1", while "rename --program 2" becomes "rename FOLDER --program 2".
    // The list must not be empty, and a group name must come with its subcommand, or the insert
    // position lies past the end.
    const bool group = args[0] == "playlist" || args[0] == "entry";
    args.insert(args.begin() + (group ? 2 : 1), folder);
    return args;
}

// Two programs (a 525-line and a 625-line one) recorded once; each test edits a copy.
class ReshapeCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_recorded = new TestFolder;
        // The order of the inputs fixes the numbers used below: the NTSC file is program 1 and the
        // PAL file program 2, each title following the file it belongs to.
        const ProcessResult recorded = RunRtav({"record", *s_recorded / "rec", "-q", Fixture("ntsc_mp2.mpg"), "--title",
                                                "One", Fixture("pal_ac3.mpg"), "--title", "Two"});
        ASSERT_EQ(recorded.status, 0) << recorded.err;
    }
    static void TearDownTestSuite()
    {
        delete s_recorded;
        s_recorded = nullptr;
    }
    // Runs before each test, after the members are initialised, so m_folder already names its
    // place in this test's own scratch folder. The shared recording is only copied from, which
    // keeps the tests independent of their order.
    void SetUp() override { fs::copy(*s_recorded / "rec", m_folder, fs::copy_options::recursive); }

    // The command's JSON document; the command must succeed.
    json Run(std::vector<std::string> args)
    {
        args = WithFolder(std::move(args), m_folder);
        args.push_back("--json");
        const ProcessResult result = RunRtav(args);
        EXPECT_EQ(result.status, 0) << args[0] << " " << args[1] << ": " << result.err;
        // A failed command is recorded as a test failure and yields a null document instead of
        // parsing whatever was printed. On success standard output must hold exactly one JSON
        // document, since the parser throws on anything left over.
        return result.status == 0 ? json::parse(result.out) : json();
    }
    json Info() { return Run({"info"}); }
    // The raw bytes of the management file, for finding texts the JSON leaves out and for
    // comparing the file before and after a command.
    std::string Ifo() const { return ReadText(fs::path(m_folder) / "DVD_RTAV" / "VR_MANGR.IFO"); }

    static inline TestFolder* s_recorded = nullptr;
    TestFolder m_scratch;
    // Built from m_scratch, so it has to stay declared after it.
    std::string m_folder = m_scratch / "rec";
};

std::vector<int> Programs(const json& playlist)
{
    std::vector<int> programs;
    for (const json& cell : playlist.at("cells"))
        programs.push_back(cell.at("program").get<int>());
    return programs;
}

TEST_F(ReshapeCommand, EachCommandSavesItsChangeAndReportsItAsJson)
{
    const std::string makerData = m_scratch / "maker.bin";
    std::ofstream(makerData) << "edited by the test";
    const json renamed = Run({"rename", "--program", "2", "--title", "Zwei", "--label", "Z", "--maker", "RESHAPER",
                              "--maker-data", makerData});
    // The whole document is compared, so an extra key would fail too. The maker name and data are
    // not part of this answer, which is why they are looked for in the file itself.
    EXPECT_EQ(renamed, (json{{"program", 2}, {"title", "Zwei"}, {"label", "Z"}}));
    // Commands count programs from 1, JSON arrays from 0: program 2 is element 1.
    EXPECT_EQ(Info()["programs"][1]["title"], "Zwei");
    EXPECT_EQ(Info()["programs"][1]["label"], "Z");
    EXPECT_THAT(Ifo(), HasSubstr("RESHAPER"));
    EXPECT_THAT(Ifo(), HasSubstr("edited by the test"));

    // Program 2 plays 25 pictures a second: 0.2 s and 0.8 s are pictures 5 and 20.
    const json created = Run({"playlist", "create", "1", "2.1@0.2-0.8", "--title", "Best of", "--label", "B"});
    EXPECT_EQ(created["playlist"], 1);
    EXPECT_EQ(created["title"], "Best of");
    EXPECT_EQ(created["label"], "B");
    EXPECT_EQ(created["change"]["kind"], "create");
    // Fatal on purpose: indexing a const JSON array past its end is undefined, and the next line
    // takes element 1.
    ASSERT_EQ(created["cells"].size(), 2u);
    const json& part = created["cells"][1];
    EXPECT_EQ(part["program"], 2);
    EXPECT_EQ(part["cell"], 1);
    EXPECT_EQ(part["vob"], 2);
    EXPECT_DOUBLE_EQ(part["start"].get<double>(), 0.2);
    EXPECT_DOUBLE_EQ(part["end"].get<double>(), 0.8);
    // Time stamps count 27 MHz ticks, 1080000 to a picture at 25 Hz. From picture 5 to picture 20
    // is 15 pictures, 16200000 ticks or 0.6 s.
    EXPECT_EQ(part["endPtm"].get<uint64_t>() - part["startPtm"].get<uint64_t>(), 15u * 1080000);
    EXPECT_EQ(created["cells"][0]["start"], 0.0);
    // An item without times plays the program from its start to its full duration.
    EXPECT_EQ(created["cells"][0]["end"], Info()["programs"][0]["duration"]);

    EXPECT_EQ(Run({"rename", "--playlist", "1", "--title", "Best"})["title"], "Best");
    // The list held program 1 and the part of program 2; the whole program 2 goes in ahead of
    // both.
    EXPECT_EQ(Programs(Run({"playlist", "add", "1", "2", "--at", "1"})), (std::vector<int>{2, 1, 2}));
    const json moved = Run({"playlist", "move", "1", "1", "3"});
    // The target is the position the cell has afterwards: the whole program 2 leaves position 1
    // and ends up third, behind the part.
    EXPECT_EQ(Programs(moved), (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(moved["change"], (json{{"kind", "move"}, {"from", 1}, {"to", 3}}));
    const json removed = Run({"playlist", "remove", "1", "2"});
    // Removing either cell of program 2 would give the same program numbers, so the start time
    // below tells which one is left: 0.0 for the whole program, 0.2 for the part.
    EXPECT_EQ(Programs(removed), (std::vector<int>{1, 2}));
    EXPECT_EQ(removed["cells"][1]["start"], 0.0);  // the part went, the whole program 2 stayed
    json shown = Run({"playlist", "show", "1"});
    json expected = removed;
    // An edit answers with the same document as "show", plus the description of its change.
    expected.erase("change");
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(Info()["playlists"][0]["title"], "Best");
    EXPECT_EQ(Info()["playlists"][0]["cells"].size(), 2u);

    // 0.5 s of 29.97 Hz video is 14.985 pictures: the entry point goes on picture 14.
    const json added = Run({"entry", "add", "1", "1", "0.5"});
    // The cell already has an entry point at its start, so the new one at about 0.467 s is
    // numbered second.
    EXPECT_EQ(added["entry"], 2);
    EXPECT_EQ(added["entryPoints"], 2);
    EXPECT_DOUBLE_EQ(added["offset"].get<double>(), 14 * 900900 / 27e6);
    const json points = Info()["programs"][0]["cells"][0]["entryPoints"];
    ASSERT_EQ(points.size(), 2u);
    EXPECT_DOUBLE_EQ(points[1]["offset"].get<double>(), 14 * 900900 / 27e6);
    EXPECT_EQ(Run({"entry", "remove", "1", "1", "1"})["entryPoints"], 1);
    // With the first entry point gone, the added one moves up to index 0 and keeps its offset.
    EXPECT_EQ(Info()["programs"][0]["cells"][0]["entryPoints"][0]["offset"], added["offset"]);

    // Checked before the play list is deleted, so the checker sees the result of all the edits
    // above.
    const ProcessResult checked = RunRtav({"check", m_folder});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    const json deleted = Run({"playlist", "delete", "1"});
    // The label is still the one given at creation, as the rename passed only a title; "playlists"
    // is the number left.
    EXPECT_EQ(deleted, (json{{"playlist", 1}, {"title", "Best"}, {"label", "B"}, {"deleted", true}, {"playlists", 0}}));
    EXPECT_TRUE(Info()["playlists"].empty());
}

TEST_F(ReshapeCommand, UsageErrorsAndRefusedEditsLeaveTheFilesAsTheyWere)
{
    // Gives the play list cases a target with exactly one cell: adding at position 3, moving to
    // position 2 and removing the only cell are all refused because of that count.
    ASSERT_EQ(Run({"playlist", "create", "1"})["playlist"], 1);
    const std::string before = Ifo();
    // Status 2 stands for arguments that are missing, malformed or contradictory, status 1 for a
    // well-formed request that is refused, such as a program that does not exist or a title of 65
    // bytes, one over the limit.
    const struct {
        std::vector<std::string> args;  // the folder goes after the command's name
        int status;
        const char* message;
    } cases[] = {
        {{"rename", "--title", "X"}, 2, "one of --program N and --playlist N"},
        {{"rename", "--program", "1", "--playlist", "1", "--title", "X"}, 2, "one of --program N and --playlist N"},
        {{"rename", "--program", "1"}, 2, "needs --title TEXT, --label TEXT or both"},
        {{"rename", "--program", "1", "--label", "caf\xC3\xA9"}, 2, "printable ASCII"},
        {{"rename", "--program", "0", "--title", "X"}, 2, "numbers count from 1"},
        {{"rename", "--program", "3", "--title", "X"}, 1, "there is no program 3 in "},
        {{"rename", "--playlist", "2", "--title", "X"}, 1, "there is no play list 2 in "},
        {{"rename", "--program", "1", "--title", std::string(65, 'x')}, 1, "a text takes at most 64 bytes"},
        {{"playlist", "create"}, 2, "ITEM is required"},
        {{"playlist", "create", "1.x"}, 2, "item '1.x': the cell is not a number"},
        {{"playlist", "create", "1@1-2"}, 2, "times need a cell"},
        {{"playlist", "create", "1.1@2-1"}, 2, "the end is not behind the start"},
        {{"playlist", "create", "1.1@x-"}, 2, "not a time"},
        {{"playlist", "create", "3"}, 1, "there is no program 3 in "},
        {{"playlist", "create", "1.2"}, 1, "there is no cell 2 in program 1 (it has 1)"},
        {{"playlist", "create", "1", "--title", std::string(65, 'x')}, 1, "a text takes at most 64 bytes"},
        {{"playlist", "create", "1.1@99-"}, 1, "in a cell of 2.002 s"},
        {{"playlist", "add", "0", "1"}, 2, "numbers count from 1"},
        {{"playlist", "add", "1", "1", "--at", "0"}, 2, "numbers count from 1"},
        {{"playlist", "add", "1", "1", "--at", "3"}, 1, "the play list has 1 cell"},
        {{"playlist", "remove", "1"}, 2, "POSITION is required"},
        {{"playlist", "remove", "1", "1"}, 1, "delete the play list instead"},
        {{"playlist", "move", "1", "1"}, 2, "TO is required"},
        {{"playlist", "move", "1", "1", "2"}, 1, "moving cell 1 of play list 1"},
        {{"playlist", "move", "2", "1", "1"}, 1, "there is no play list 2 in "},
        {{"playlist", "add", "1", "5"}, 1, "there is no program 5 in "},
        {{"playlist", "delete"}, 2, "PLAYLIST is required"},
        {{"playlist", "show", "x"}, 2, "'x' is not a number"},
        {{"playlist", "show", "2"}, 1, "there is no play list 2"},
        {{"entry", "add", "1", "1", "abc"}, 2, "not a time"},
        {{"entry", "add", "1", "1", "99"}, 1, "an entry point at 99.000 s"},
        {{"entry", "add", "1", "1", "0"}, 1, "has an entry point at 0.000 s already"},
        {{"entry", "remove", "1", "1"}, 2, "ENTRY is required"},
        {{"entry", "remove", "1", "1", "2"}, 1, "there is no entry point 2"},
        {{"entry", "add", "1", "2", "0:01"}, 1, "there is no cell 2 in program 1 (it has 1)"},
        {{"entry", "remove", "3", "1", "1"}, 1, "there is no program 3 in "},
    };
    // The cases run one after another on the same folder, so each relies on the ones before it
    // having changed nothing. The checks are not fatal, so one failing case does not hide the
    // rest.
    for (const auto& c : cases) {
        const std::vector<std::string> args = WithFolder(c.args, m_folder);
        const ProcessResult result = RunRtav(args);
        EXPECT_EQ(result.status, c.status) << args[0] << " " << args[1] << ": " << result.err;
        EXPECT_THAT(result.err, HasSubstr(c.message)) << args[0] << " " << args[1];
        EXPECT_EQ(result.out, "") << args[0] << " " << args[1];
        // Compared after every case, so a change is reported with the command that made it.
        EXPECT_EQ(Ifo(), before) << args[0] << " " << args[1];
    }
}

}  // namespace
}  // namespace tooltest

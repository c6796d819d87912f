// What the deletions and `rtav repair` say they changed, as text and with --json, held to the
// recording as `rtav info --json` reads it before and after and to the movie file's sizes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "InfoDocument.h"
#include "ToolProcess.h"

namespace tooltest {
namespace {

using ::testing::HasSubstr;
using nlohmann::json;
namespace fs = std::filesystem;

// Runs a command that has to succeed without a word on stderr and parses its whole stdout as one
// JSON document. The expectations here do not stop the test, so output that is empty or not JSON
// makes json::parse throw, which googletest reports as a failure of the calling test.
json Document(const std::vector<std::string>& args)
{
    const ProcessResult result = RunRtav(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return json::parse(result.out);
}

// Gives each test a fresh recording of three programs with one VOB each. Because the tests delete
// from it, none may rely on what another left behind.
class EditOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Options belong to the source before them, so "Film" and "FILM" go to pal_ac3.mpg, which
        // becomes program 2.
        const ProcessResult recorded = RunRtav({"record", m_out, Fixture("ntsc_mp2.mpg"), Fixture("pal_ac3.mpg"),
                                                "--title", "Film", "--label", "FILM", Fixture("ntsc_lpcm.mpg"), "-q"});
        ASSERT_EQ(recorded.status, 0) << recorded.err;
    }

    uint64_t MovieSize() const { return fs::file_size(fs::path(m_out) / "DVD_RTAV/VR_MOVIE.VRO"); }

    // Has to be declared before m_out, because members are initialized in the order of their
    // declaration and m_out is built from this folder.
    TestFolder m_scratch;
    const std::string m_out = (m_scratch / "out").string();
};

TEST_F(EditOutput, DeleteProgramTellsWhatWentAndWhatRemains)
{
    const json before = Info(m_out);
    // Taken before the deletion, because the command shortens the movie file and the difference is
    // compared with bytesRemoved below.
    const uint64_t sizeBefore = MovieSize();
    const json doc = Document({"delete-program", m_out, "2", "--json"});
    const json after = Info(m_out);

    const json& deleted = doc["deleted"];
    EXPECT_EQ(deleted["program"], 2);
    EXPECT_EQ(deleted["title"], "Film");
    EXPECT_EQ(deleted["label"], "FILM");
    EXPECT_EQ(deleted["cells"], before["programs"][1]["cells"].size());
    EXPECT_EQ(deleted["duration"], before["programs"][1]["duration"]);
    // The VOB is named by the number it had before the deletion, as are the program and its index
    // in `before`.
    EXPECT_EQ(deleted["vobs"], json::array({2}));
    EXPECT_EQ(doc["vobsRemoved"], 1);
    EXPECT_EQ(doc["bytesRemoved"], before["vobs"][1]["bytes"]);
    EXPECT_EQ(doc["bytesRemoved"], sizeBefore - MovieSize());
    EXPECT_EQ(doc["movieBytes"], MovieSize());
    EXPECT_EQ(doc["programs"], after["programs"].size());
    EXPECT_EQ(doc["programs"], 2);
    EXPECT_EQ(doc["vobs"], after["vobs"].size());
    EXPECT_EQ(doc["playlists"], 0);
    EXPECT_EQ(doc["folder"], m_out);
    EXPECT_EQ(doc["recording"], m_out + "/DVD_RTAV");
    EXPECT_EQ(RunRtav({"check", m_out}).status, 0);
}

TEST_F(EditOutput, DeleteCellTellsWhetherItsProgramWentWithIt)
{
    const json before = Info(m_out);
    // The three numbers are the PGC, the program and the cell; PGC 0 holds the recorded programs.
    const json doc = Document({"delete-cell", m_out, "0", "1", "1", "--json"});
    const json& deleted = doc["deleted"];
    EXPECT_EQ(deleted["pgc"], 0);
    EXPECT_EQ(deleted["program"], 1);
    EXPECT_EQ(deleted["cell"], 1);
    EXPECT_EQ(deleted["kind"], "movie");
    EXPECT_EQ(deleted["vob"], 1);
    EXPECT_EQ(deleted["duration"], before["programs"][0]["cells"][0]["duration"]);
    EXPECT_EQ(deleted["programDeleted"], true) << "the program's only cell";
    EXPECT_EQ(doc["vobsRemoved"], 1);
    EXPECT_EQ(doc["bytesRemoved"], before["vobs"][0]["bytes"]);
    EXPECT_EQ(doc["programs"], 2);
}

TEST_F(EditOutput, TheTextSaysTheSameWithItsCountsInWords)
{
    const json before = Info(m_out);
    const ProcessResult first = RunRtav({"delete-program", m_out, "1"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "Deleted program 1 of " + m_out + "\nRemoved 1 VOB (" +
                             std::to_string(before["vobs"][0]["bytes"].get<uint64_t>()) +
                             " bytes) from VR_MOVIE.VRO; 2 programs, 0 play lists and 2 VOBs remain\n");
    // Programs are renumbered after each deletion, so naming program 1 three times empties the
    // recording: 3, 2, 1, then 0 left. Zero takes the plural.
    ASSERT_EQ(RunRtav({"delete-program", m_out, "1"}).status, 0);
    const ProcessResult last = RunRtav({"delete-program", m_out, "1"});
    ASSERT_EQ(last.status, 0) << last.err;
    EXPECT_THAT(last.out, HasSubstr("; 0 programs, 0 play lists and 0 VOBs remain\n"));
    // Two programs recorded into the emptied recording and one deleted leave exactly one, which
    // needs the singular "1 program" and "1 VOB" beside the plural "0 play lists".
    const ProcessResult one = RunRtav({"record", m_out, Fixture("ntsc_mp2.mpg"), Fixture("pal_ac3.mpg"), "-q"});
    ASSERT_EQ(one.status, 0);
    const ProcessResult left = RunRtav({"delete-program", m_out, "1"});
    EXPECT_THAT(left.out, HasSubstr("; 1 program, 0 play lists and 1 VOB remain\n"));
}

TEST_F(EditOutput, AFailedDeletionPrintsNoDocument)
{
    const uint64_t size = MovieSize();
    // The recording has three programs. Even with --json a failure leaves stdout empty and
    // explains itself on stderr, so a caller has to look at the status before parsing.
    const ProcessResult missing = RunRtav({"delete-program", m_out, "9", "--json"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_THAT(missing.err, HasSubstr("there is no program 9 in " + m_out + " (it has 3)"));
    EXPECT_EQ(MovieSize(), size);
}

TEST_F(EditOutput, RepairTellsWhatCameBackAndWhatIsLost)
{
    const json before = Info(m_out);
    const fs::path folder = fs::path(m_out) / "DVD_RTAV";
    // With the backup gone as well, repair has only the movie file to work from; `before` had to
    // be read while the files still existed.
    fs::remove(folder / "VR_MANGR.IFO");
    fs::remove(folder / "VR_MANGR.BUP");
    const json doc = Document({"repair", m_out, "--json"});
    ASSERT_EQ(doc["vobs"].size(), before["vobs"].size());
    for (size_t v = 0; v < doc["vobs"].size(); ++v) {
        const json& vob = doc["vobs"][v];
        // The index counts from 0 and the numbers from 1. Repair puts each VOB in a program of its
        // own, so VOB 2 is found in program 2.
        EXPECT_EQ(vob["number"], v + 1);
        EXPECT_EQ(vob["program"], v + 1);
        EXPECT_EQ(vob["startSector"], before["vobs"][v]["startSector"]);
        EXPECT_EQ(vob["sectorCount"], before["vobs"][v]["sectorCount"]);
        EXPECT_EQ(vob["recorded"], before["vobs"][v]["recorded"]);
        EXPECT_NEAR(vob["duration"].get<double>(), before["vobs"][v]["duration"].get<double>(), 0.001);
    }
    EXPECT_EQ(doc["programs"], before["programs"].size());
    EXPECT_EQ(doc["recoveredBytes"], fs::file_size(folder / "VR_MOVIE.VRO"));
    EXPECT_EQ(doc["droppedBytes"], 0);
    EXPECT_EQ(doc["droppedVobuStarts"], 0);
    // The list is compared whole and in order. The fixture's "Film" and "FILM" are among what
    // cannot come back.
    EXPECT_EQ(doc["lost"],
              json::array({"titles and labels", "entry points other than each cell's start", "play lists"}));
    EXPECT_EQ(Info(m_out)["programs"].size(), before["programs"].size());
}

TEST(RepairOutput, OneVobInOneProgram)
{
    TestFolder scratch;
    const std::string out = (scratch / "one").string();
    ASSERT_EQ(RunRtav({"record", out, Fixture("ntsc_mp2.mpg"), "-q"}).status, 0);
    fs::remove(fs::path(out) / "DVD_RTAV/VR_MANGR.IFO");
    fs::remove(fs::path(out) / "DVD_RTAV/VR_MANGR.BUP");
    // Run without --json to check the text form, where a count of one takes the singular for both
    // nouns.
    const ProcessResult repaired = RunRtav({"repair", out});
    EXPECT_EQ(repaired.status, 0) << repaired.err;
    EXPECT_THAT(repaired.out, HasSubstr("from VR_MOVIE.VRO: 1 VOB in 1 program, "));
}

}  // namespace
}  // namespace tooltest

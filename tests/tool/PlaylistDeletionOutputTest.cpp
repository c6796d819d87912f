// What delete-playlist and delete-cell in a play list's PGC report, on a recording that holds
// play lists (built from the tests' rich management-information tree, its movie file a sparse
// file of zeros: the deletions read no packs).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "ToolProcess.h"
#include "support/RichTree.h"

namespace tooltest {
namespace {

using ::testing::HasSubstr;
using nlohmann::json;
namespace fs = std::filesystem;

// SetUp writes a recording with play lists into a scratch folder and keeps what `info --json` says
// of it in m_before. The tests then delete a play list or a cell and compare the command's report
// with that earlier state, which has to be read first because the deletion takes the title, cells
// and duration away. Document runs a command and parses its JSON report, while the test of the
// plain text calls RunOnTree itself.
class PlaylistDeletionOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path folder = m_scratch / "DVD_RTAV";
        fs::create_directory(folder);
        const std::vector<uint8_t> ifo = BuildRichFile();
        // The backup file gets the same bytes as the original.
        for (const char* name : {"VR_MANGR.IFO", "VR_MANGR.BUP"})
            std::ofstream(folder / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(ifo.data()), static_cast<std::streamsize>(ifo.size()));
        // resize_file needs an existing file, so an empty one is created first. It then grows to
        // 64 << 20 = 67,108,864 bytes without any data being written.
        std::ofstream(folder / "VR_MOVIE.VRO", std::ios::binary).flush();
        fs::resize_file(folder / "VR_MOVIE.VRO", uint64_t{64} << 20);
        const ProcessResult info = RunRtav({"info", m_scratch.path().string(), "--json"});
        ASSERT_EQ(info.status, 0) << info.err;
        m_before = json::parse(info.out);
        // The tests index into this array, so a wrong count stops them here.
        ASSERT_EQ(m_before["playlists"].size(), rich_tree::kPlaylists);
    }

    // The tool without the structural checker after it: the movie file is no stream.
    static ProcessResult RunOnTree(std::vector<std::string> args)
    {
        args.insert(args.begin(), RtavPath());
        return RunProcess(args);
    }

    json Document(const std::vector<std::string>& args)
    {
        const ProcessResult result = RunOnTree(args);
        EXPECT_EQ(result.status, 0) << result.err;
        // json::parse throws on text that is not JSON, so the output of a failed run is not
        // parsed.
        return result.status == 0 ? json::parse(result.out) : json();
    }

    TestFolder m_scratch;
    json m_before;
};

TEST_F(PlaylistDeletionOutput, DeletePlaylistTellsWhichWentAndThatNoVobDid)
{
    const json doc = Document({"delete-playlist", m_scratch.path().string(), "1", "--json"});
    // The command line counts play lists from 1 and the JSON array from 0: play list 1 is
    // playlists[0].
    const json& list = m_before["playlists"][0];
    EXPECT_EQ(doc["deleted"]["playlist"], 1);
    EXPECT_EQ(doc["deleted"]["title"], list["title"]);
    EXPECT_EQ(doc["deleted"]["cells"], list["cells"].size());
    EXPECT_EQ(doc["deleted"]["duration"], list["duration"]);
    EXPECT_EQ(doc["vobsRemoved"], 0);
    EXPECT_EQ(doc["bytesRemoved"], 0);
    EXPECT_EQ(doc["playlists"], rich_tree::kPlaylists - 1);
    EXPECT_EQ(doc["programs"], rich_tree::kPrograms);
}

TEST_F(PlaylistDeletionOutput, DeleteCellOfAPlaylistNamesThePlaylist)
{
    const json& list = m_before["playlists"][0];
    // The PGC number is taken from the info report, so the test does not depend on how the tree
    // numbers its PGCs. Cell 2 is cells[1] in that report.
    const json doc = Document({"delete-cell", m_scratch.path().string(), std::to_string(list["pgc"].get<int>()), "0", "2",
                               "--json"});
    EXPECT_EQ(doc["deleted"]["pgc"], list["pgc"]);
    EXPECT_EQ(doc["deleted"]["playlist"], 1);
    EXPECT_EQ(doc["deleted"]["cell"], 2);
    EXPECT_EQ(doc["deleted"]["vob"], list["cells"][1]["vob"]);
    EXPECT_EQ(doc["vobsRemoved"], 0);
    EXPECT_EQ(doc["playlists"], rich_tree::kPlaylists);
}

TEST_F(PlaylistDeletionOutput, TheTextCountsThePlaylistsLeft)
{
    const ProcessResult deleted = RunOnTree({"delete-playlist", m_scratch.path().string(), "2"});
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    // The leading line break ties the match to the start of a line, and "1 play list" also checks
    // the singular form.
    EXPECT_THAT(deleted.out, HasSubstr("\nNo VOB was removed; 3 programs, 1 play list and 5 VOBs remain\n"));
}

}  // namespace
}  // namespace tooltest

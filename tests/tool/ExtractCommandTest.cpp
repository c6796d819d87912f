// `rtav extract -o`: never onto a file of the recording, whatever path or link names it; onto an
// existing file only with --force; and a failed extract leaves no partial file behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "ToolProcess.h"

namespace tooltest {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

class Extract : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ProcessResult recorded = RunRtav({"record", m_folder, Fixture("ntsc_mp2.mpg"), "-q"});
        ASSERT_EQ(recorded.status, 0) << recorded.err;
        for (const char* name : {"VR_MOVIE.VRO", "VR_MANGR.IFO", "VR_MANGR.BUP"})
            m_files[name] = ReadText(Recording() / name);
        const std::string reference = m_scratch / "reference.mpg";
        ASSERT_EQ(RunRtav({"extract", m_folder, "-o", reference}).status, 0);
        m_program = ReadText(reference);
        ASSERT_FALSE(m_program.empty());
    }
    fs::path Recording() const { return fs::path(m_folder) / "DVD_RTAV"; }
    void ExpectRecordingUntouched() const
    {
        for (const auto& [name, bytes] : m_files)
            EXPECT_TRUE(ReadText(Recording() / name) == bytes) << name << " changed";
        EXPECT_EQ(std::distance(fs::directory_iterator(Recording()), fs::directory_iterator()), 3);
    }

    TestFolder m_scratch;
    const std::string m_folder = m_scratch / "recording";
    std::map<std::string, std::string> m_files;
    std::string m_program;
};

TEST_F(Extract, NeverOntoAFileOfTheRecording)
{
    const std::string rtav = (Recording()).string();
    fs::create_symlink(Recording() / "VR_MANGR.BUP", m_scratch / "link-to-backup");
    fs::create_hard_link(Recording() / "VR_MOVIE.VRO", m_scratch / "hard-link-to-movie");
    for (const std::string& output : {rtav + "/VR_MOVIE.VRO", rtav + "/../DVD_RTAV/VR_MANGR.IFO",
                                      m_folder + "//DVD_RTAV/./VR_MANGR.BUP", (m_scratch / "link-to-backup").string(),
                                      (m_scratch / "hard-link-to-movie").string()}) {
        for (bool force : {false, true}) {
            std::vector<std::string> args = {"extract", m_folder, "-o", output};
            if (force)
                args.push_back("--force");
            const ProcessResult result = RunRtav(args);
            EXPECT_EQ(result.status, 2) << output;
            EXPECT_THAT(result.err, HasSubstr("a file of the recording")) << output;
        }
    }
    ExpectRecordingUntouched();
}

TEST_F(Extract, AnExistingFileOnlyWithForce)
{
    const std::string output = m_scratch / "existing.mpg";
    std::ofstream(output) << "keep me";
    const ProcessResult refused = RunRtav({"extract", m_folder, "-o", output});
    EXPECT_EQ(refused.status, 2);
    EXPECT_THAT(refused.err, HasSubstr("--force"));
    EXPECT_EQ(ReadText(output), "keep me");

    const ProcessResult forced = RunRtav({"extract", m_folder, "-o", output, "--force"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(ReadText(output) == m_program);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_scratch.path()), fs::directory_iterator()), 3)
        << "a temporary file was left beside the output";
    ExpectRecordingUntouched();
}

// A movie file that ends before the program does: the extract fails, and the file it would have
// replaced (or none) is left as it was.
TEST_F(Extract, AFailedExtractLeavesNoPartialFile)
{
    fs::resize_file(Recording() / "VR_MOVIE.VRO", fs::file_size(Recording() / "VR_MOVIE.VRO") / 2);
    const std::string fresh = m_scratch / "fresh.mpg";
    const std::string existing = m_scratch / "existing.mpg";
    std::ofstream(existing) << "keep me";
    EXPECT_EQ(RunRtav({"extract", m_folder, "-o", fresh}).status, 1);
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(RunRtav({"extract", m_folder, "-o", existing, "--force"}).status, 1);
    EXPECT_EQ(ReadText(existing), "keep me");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_scratch.path()), fs::directory_iterator()), 3);
}

}  // namespace
}  // namespace tooltest

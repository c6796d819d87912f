// The ffmpeg commands of the README's "Preparing video", read from README.md itself so that the
// two stay in step: each, run on the test inputs, makes a source that the installed tool
// records, that the checker passes, and (for the DVD presets) whose progress total is right.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "InstalledTool.h"

namespace tooltest {
namespace {

using ::testing::HasSubstr;
using nlohmann::json;
namespace fs = std::filesystem;

// The lines starting with "ffmpeg " in the fenced blocks of the README's "Preparing video".
std::vector<std::string> ReadmeCommands()
{
    std::ifstream file(fs::path(std::getenv("RTAV_SOURCE_DIR")) / "README.md");
    std::stringstream text;
    text << file.rdbuf();
    const std::string readme = text.str();
    const size_t start = readme.find("\n## Preparing video\n");
    if (start == std::string::npos)
        return {};
    const size_t end = readme.find("\n## ", start + 1);
    std::istringstream section(readme.substr(start, end - start));
    std::vector<std::string> commands;
    bool fenced = false;
    for (std::string line; std::getline(section, line);) {
        if (line.rfind("```", 0) == 0)
            fenced = !fenced;
        else if (fenced && line.rfind("ffmpeg ", 0) == 0)
            commands.push_back(line);
    }
    return commands;
}

// `text` with every `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

class PreparingVideo : public InstalledTool {
protected:
    void SetUp() override
    {
        InstalledTool::SetUp();
        if (!Installed("ffmpeg"))
            GTEST_SKIP() << "ffmpeg is not installed";
    }
};

TEST_F(PreparingVideo, EveryReadmeCommandMakesASourceThatRecords)
{
    const std::vector<std::string> commands = ReadmeCommands();
    // The presets, the explicit command and the pipe.
    ASSERT_GE(commands.size(), 4u);
    EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [](const std::string& c) {
        return c.find("-c:v mpeg2video") != std::string::npos && c.find("-maxrate") != std::string::npos;
    }));
    for (size_t i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(commands[i]);
        ASSERT_NE(commands[i].find("-i input.mkv"), std::string::npos) << "the README's commands read input.mkv";
        const std::string movie = m_scratch / ("movie" + std::to_string(i) + ".mpg");
        const std::string out = m_scratch / ("out" + std::to_string(i));
        std::string command = Replaced(commands[i], "-i input.mkv", std::string(kFfmpegTestInputs));
        command = Replaced(command, " movie.mpg", " '" + movie + "'");
        const bool piped = command.find("| rtav record out -") != std::string::npos;
        command = Replaced(command, "| rtav record out -", "| '" + Tool() + "' record '" + out + "' -");
        const ProcessResult ran = Shell("ffmpeg -hide_banner -loglevel error -y" + command.substr(6));
        ASSERT_EQ(ran.status, 0) << ran.err;
        if (!piped) {
            // On a terminal, so that the bar shows the estimated total and how far it came.
            const ProcessResult recorded = RunOnTerminal({Tool(), "record", out, movie});
            ASSERT_EQ(recorded.status, 0) << recorded.out;
            // The last bar drawn, "... 100% N/M pictures": all pictures recorded, the total
            // estimated within a picture or two.
            const size_t at = recorded.out.rfind("100% ");
            ASSERT_NE(at, std::string::npos) << recorded.out;
            unsigned pictures = 0, total = 0;
            ASSERT_EQ(std::sscanf(recorded.out.c_str() + at, "100%% %u/%u pictures", &pictures, &total), 2);
            EXPECT_NEAR(pictures, total, 2) << recorded.out;
        }
        const ProcessResult checked = Rtav({"check", out});
        EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
        const ProcessResult info = Rtav({"info", out, "--json"});
        ASSERT_EQ(info.status, 0) << info.err;
        EXPECT_NEAR(json::parse(info.out)["programs"][0]["duration"].get<double>(), 2.0, 0.1);
    }
}

}  // namespace
}  // namespace tooltest

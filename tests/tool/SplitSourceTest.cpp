// A program stream split into numbered files, named as docs/cli.md and the README say (the first
// part keeps the name, the next ones add .000, .001 ... to the whole name), records as the whole
// file does: every part is read, the same pictures and the same bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "InfoDocument.h"
#include "ToolProcess.h"

namespace tooltest {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

TEST(SplitSource, EveryPartNamedAsTheDocsSayIsRecorded)
{
    TestFolder scratch;
    const fs::path whole = Fixture("ntsc_mp2.mpg");
    const uint64_t size = fs::file_size(whole);
    // The docs' recipe, with parts of 150000 bytes in place of 1G: the first part keeps the name.
    const std::string part = "150000";
    fs::create_directory(scratch / "cut");
    const std::string recipe = "head -c " + part + " " + Quoted(whole) + " > " + Quoted(scratch / "cut/movie.mpg") +
                               " && tail -c +$((" + part + " + 1)) " + Quoted(whole) + " | split -b " + part +
                               " -d -a 3 - " + Quoted(scratch / "cut/movie.mpg.");
    const ProcessResult cut = RunProcess({"/bin/sh", "-c", recipe});
    ASSERT_EQ(cut.status, 0) << cut.err;
    std::vector<std::string> parts;
    uint64_t total = 0;
    for (const auto& entry : fs::directory_iterator(scratch / "cut")) {
        parts.push_back(entry.path().filename().string());
        total += fs::file_size(entry.path());
    }
    std::sort(parts.begin(), parts.end());
    ASSERT_EQ(parts, (std::vector<std::string>{"movie.mpg", "movie.mpg.000", "movie.mpg.001", "movie.mpg.002"}));
    ASSERT_EQ(total, size);

    const std::string fromParts = (scratch / "parts").string(), fromWhole = (scratch / "whole").string();
    const ProcessResult recorded = RunRtav({"record", fromParts, (scratch / "cut/movie.mpg").string(), "-q"});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    ASSERT_EQ(RunRtav({"record", fromWhole, whole.string(), "-q"}).status, 0);
    const json a = Info(fromParts), b = Info(fromWhole);
    ASSERT_EQ(a["vobs"].size(), b["vobs"].size());
    for (size_t v = 0; v < a["vobs"].size(); ++v)
        for (const char* key : {"startPtm", "endPtm", "duration", "sectorCount"})
            EXPECT_EQ(a["vobs"][v][key], b["vobs"][v][key]) << key;
    EXPECT_EQ(a["programs"][0]["duration"], b["programs"][0]["duration"]);
    EXPECT_EQ(a["programs"][0]["title"], "movie");
    EXPECT_EQ(RunRtav({"check", fromParts}).status, 0);

    if (!HaveFfmpeg())
        return;  // the pictures are compared by ffmpeg where it is installed
    const std::string extracted = (scratch / "extracted.mpg").string();
    ASSERT_EQ(RunRtav({"extract", fromParts, "-o", extracted}).status, 0);
    EXPECT_EQ(DecodedFrames(extracted), DecodedFrames(whole.string()));
}

}  // namespace
}  // namespace tooltest

// `rtav check` on a sound recording and on one with many violations of several kinds: a page of
// them with every kind's first, the summary with the counts by kind, --all and --json. The
// counts are held to what the files themselves show (the packs by the movie file's size, the VOBs
// by `rtav info --json`).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "ToolProcess.h"

namespace tooltest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using nlohmann::json;
namespace fs = std::filesystem;

// Runs the rtav program on a recording made fresh for each test and holds its text report, its
// JSON report and the files on disk against one another. Blank damages packs in place; Json and a
// plain or --all run then check the same files separately, so a test has to damage first and call
// Json after. A Json taken earlier would describe the sound recording. The last test goes without
// the fixture because it needs one source and a single damaged pack.
constexpr uint64_t kPack = 2048;
// How many violation lines a plain check prints. The tests that count on a cut list first assert
// that the total exceeds it.
constexpr size_t kPage = 20;

// The lines that list a violation ("pack N: ..."), notes left out.
std::vector<std::string> ViolationLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // The lookahead drops "pack 7: note: ..." but keeps "pack 7: VOB 1: ...". As regex_match must
    // cover the whole line, the indented summary line "  1 like pack 30: ..." is not counted as a
    // violation.
    const std::regex violation(R"(pack [0-9]+: (?!note: ).*)");
    for (std::string line; std::getline(in, line);)
        if (std::regex_match(line, violation))
            lines.push_back(line);
    return lines;
}

// Rebuilds the report's line from a JSON violation, so the two outputs can be compared word for
// word: pack 30 with its text gives "pack 30: " and that text.
std::string Line(const json& violation)
{
    return "pack " + std::to_string(violation["pack"].get<uint64_t>()) + ": " + violation["text"].get<std::string>();
}

class CheckCommand : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. The VOB count comes from info, before
    // any damage, so that check's own count is measured against another command.
    void SetUp() override
    {
        const ProcessResult recorded = RunRtav({"record", m_out, Fixture("ntsc_mp2.mpg"), Fixture("pal_ac3.mpg"), "-q"});
        ASSERT_EQ(recorded.status, 0) << recorded.err;
        const ProcessResult info = RunRtav({"info", m_out, "--json"});
        ASSERT_EQ(info.status, 0) << info.err;
        m_vobs = json::parse(info.out)["vobs"].size();
    }

    fs::path Movie() const { return fs::path(m_out) / "DVD_RTAV/VR_MOVIE.VRO"; }
    uint64_t Packs() const { return fs::file_size(Movie()) / kPack; }

    // Zeros over the packets of packs [from, to), their pack headers kept: every such pack
    // breaks a rule of its own, and the VOBUs and times they held go missing.
    void Blank(uint64_t from, uint64_t to) const
    {
        // Opening with both in and out keeps the existing contents; out alone would truncate the
        // movie file. The stream closes on return, so the program run next sees the zeros.
        std::fstream movie(Movie(), std::ios::in | std::ios::out | std::ios::binary);
        const std::string zeros(kPack - 14, '\0');
        for (uint64_t pack = from; pack < to; ++pack) {
            // Pack 30 starts at byte 61440, so its zeros run from 61454 up to 63488, where pack 31
            // begins. The file keeps its size, and Packs() its answer.
            movie.seekp(static_cast<std::streamoff>(pack * kPack + 14));
            movie.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
        }
    }

    // Leaves the exit status alone, since damaged recordings go through here too and check exits
    // with 1 for them. Standard error has to stay empty either way.
    json Json() const
    {
        const ProcessResult checked = RunRtav({"check", m_out, "--json"});
        EXPECT_EQ(checked.err, "");
        return json::parse(checked.out);
    }

    // Has to stay declared above m_out: members are initialised in declaration order, and m_out is
    // built from it.
    TestFolder m_scratch;
    const std::string m_out = (m_scratch / "out").string();
    size_t m_vobs = 0;
};

TEST_F(CheckCommand, ASoundRecordingIsSummedUp)
{
    const ProcessResult checked = RunRtav({"check", m_out});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    const json doc = Json();
    ASSERT_EQ(m_vobs, 2u);
    EXPECT_EQ(checked.out, "Checked the recording in " + m_out + "/DVD_RTAV: 2 VOBs, " +
                               std::to_string(doc["counts"]["vobus"].get<uint64_t>()) + " VOBUs, " +
                               std::to_string(Packs()) + " packs: no violations\n");
    EXPECT_EQ(doc["ok"], true);
    EXPECT_EQ(doc["folder"], m_out);
    EXPECT_EQ(doc["recording"], m_out + "/DVD_RTAV");
    EXPECT_EQ(doc["counts"]["vobs"], m_vobs);
    EXPECT_EQ(doc["counts"]["packs"], Packs());
    EXPECT_GE(doc["counts"]["vobus"].get<uint64_t>(), 2u);
    EXPECT_EQ(doc["counts"]["violations"], 0);
    EXPECT_EQ(doc["kinds"], json::array());
    EXPECT_EQ(doc["violations"], json::array());
    EXPECT_EQ(doc["notes"], json::array());
}

TEST_F(CheckCommand, ManyViolationsShowAPageWithEveryKindsFirstThenTheCountsByKind)
{
    Blank(30, 300);  // into the second VOB
    const json doc = Json();
    ASSERT_EQ(doc["ok"], false);
    const json& kinds = doc["kinds"];
    ASSERT_GE(kinds.size(), 2u);
    const uint64_t total = doc["counts"]["violations"];
    // Without more than a page there would be no "not shown" line, and total - kPage, being
    // unsigned, would wrap below 20.
    ASSERT_GT(total, kPage);

    const ProcessResult checked = RunRtav({"check", m_out});
    EXPECT_EQ(checked.status, 1);
    const std::vector<std::string> page = ViolationLines(checked.out);
    EXPECT_EQ(page.size(), kPage) << checked.out;
    for (const json& kind : kinds) {
        EXPECT_THAT(page, ::testing::Contains(Line(kind["first"]))) << "a kind's first violation is on the page";
        // The leading space and the closing newline pin the whole line: a count of 5 does not
        // match inside "15 like".
        EXPECT_THAT(checked.out, HasSubstr(" " + std::to_string(kind["count"].get<uint64_t>()) + " like " +
                                           Line(kind["first"]) + "\n"));
    }
    EXPECT_THAT(checked.out, HasSubstr(std::to_string(total - kPage) + " more violations not shown; rtav check --all lists"));
    EXPECT_THAT(checked.out, HasSubstr("Checked the recording in " + m_out + "/DVD_RTAV: 2 VOBs, " +
                                       std::to_string(doc["counts"]["vobus"].get<uint64_t>()) + " VOBUs, " +
                                       std::to_string(Packs()) + " packs: " + std::to_string(total) +
                                       " violations of " + std::to_string(kinds.size()) + " kinds\n"));
    for (size_t i = 1; i < page.size(); ++i) {
        // Skips the five characters of "pack " and stops at the colon, so "pack 30: VOB 1" gives
        // 30. Equal neighbours are allowed, as one pack may break several rules.
        const auto pack = [](const std::string& line) { return std::stoull(line.substr(5)); };
        EXPECT_LE(pack(page[i - 1]), pack(page[i])) << "the page reads in the order of the packs";
    }
}

TEST_F(CheckCommand, AllListsEveryViolationTheCheckerKeeps)
{
    Blank(30, 300);
    const json doc = Json();
    const ProcessResult all = RunRtav({"check", m_out, "--all"});
    EXPECT_EQ(all.status, 1);
    const std::vector<std::string> lines = ViolationLines(all.out);
    // Equal sizes are asserted first, so a line with no counterpart in the JSON cannot slip past
    // the one-way search below.
    ASSERT_EQ(lines.size(), doc["violations"].size());
    for (const json& violation : doc["violations"])
        EXPECT_THAT(lines, ::testing::Contains(Line(violation)));
    // 270 damaged packs: more of one kind than the checker keeps, which it counts and says.
    const uint64_t unlisted = doc["counts"]["unlisted"];
    ASSERT_GT(unlisted, 0u);
    EXPECT_EQ(doc["counts"]["violations"].get<uint64_t>(), doc["violations"].size() + unlisted);
    EXPECT_THAT(all.out, HasSubstr(std::to_string(unlisted) +
                                   " more violations not shown; the checker keeps only the first 50 of each kind\n"));
    EXPECT_THAT(all.out, Not(HasSubstr("--all lists")));
}

TEST_F(CheckCommand, JsonCountsAddUpByKind)
{
    Blank(30, 300);
    const json doc = Json();
    uint64_t byKind = 0;
    for (const json& kind : doc["kinds"]) {
        byKind += kind["count"].get<uint64_t>();
        // A kind's first violation must be among those kept, even when later ones of that kind are
        // only counted.
        EXPECT_THAT(doc["violations"], ::testing::Contains(kind["first"]));
    }
    EXPECT_EQ(byKind, doc["counts"]["violations"]);
    EXPECT_EQ(doc["counts"]["vobs"], m_vobs);
    EXPECT_EQ(doc["counts"]["packs"], Packs());
    EXPECT_EQ(doc["violations"][0]["pack"], 30u) << "the first damaged pack";
}

TEST(CheckCommandWords, OneOfEachIsSingular)
{
    TestFolder scratch;
    const std::string out = (scratch / "one").string();
    ASSERT_EQ(RunRtav({"record", out, Fixture("ntsc_mp2.mpg"), "-q"}).status, 0);
    const fs::path movie = fs::path(out) / "DVD_RTAV/VR_MOVIE.VRO";
    {
        // The inner scope closes the file, so the zeros are written out before check reads it.
        std::fstream file(movie, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(30 * kPack + 14);
        file << std::string(kPack - 14, '\0');
    }
    const ProcessResult checked = RunRtav({"check", out});
    EXPECT_EQ(checked.status, 1);
    const json doc = json::parse(RunRtav({"check", out, "--json"}).out);
    EXPECT_EQ(checked.out, "pack 30: VOB 1: packets do not fill the pack\n"
                           "Checked the recording in " + out + "/DVD_RTAV: 1 VOB, " +
                               std::to_string(doc["counts"]["vobus"].get<uint64_t>()) + " VOBUs, " +
                               std::to_string(fs::file_size(movie) / kPack) + " packs: 1 violation of 1 kind\n"
                           "  1 like pack 30: VOB 1: packets do not fill the pack\n");
}

}  // namespace
}  // namespace tooltest

// `rtav info` in both forms, over a recording model built by hand: two programs (one
// protected, with an entry point), a still cell, two VOBs of two attribute sets, a play list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "Info.h"
#include "TerminalText.h"

namespace rtavtool {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using nlohmann::json;

constexpr uint64_t kSecond = 27'000'000;

Recording SampleRecording()
{
    Recording r;
    r.folder = "out";
    r.location = "out/DVD_RTAV";
    r.read.managementFile = "VR_MANGR.IFO";
    Cell first{1, false, 1, 2 * kSecond, 5 * kSecond, {{1, 3 * kSecond, "Goal", ""}}};
    r.programs.push_back({1, 0, "News", "Evening", {first}});
    r.programs.push_back({2, 0x80, "Film", "", {{1, false, 2, 0, 90 * kSecond, {}}, {2, true, 4, 0, 0, {}}}});
    r.vobs.push_back({1, {2026, 12, 6, 5, 18, 20, 30, 0}, 1, 2 * kSecond, 5 * kSecond, 0, 300});
    r.vobs.push_back({2, {}, 2, 0, 90 * kSecond, 300, 5000});
    r.streamSets.push_back({1, {1, 0, 1, 720, 480}, {{0, 1, 448}}});
    r.streamSets.push_back({2, {1, 1, 0, 720, 576}, {{2, 1, 192}, {4, 1, 1536}}});
    r.playlists.push_back({1, 0, 1, {2026, 12, 0, 6, 0, 9, 5, 0}, "Best of", "", {{1, false, 2, 0, 10 * kSecond, {}}}});
    return r;
}

TEST(InfoJson, HoldsEveryPartWithStableKeys)
{
    const json doc = InfoJson(SampleRecording());
    EXPECT_EQ(doc["schema"], kInfoSchemaVersion);
    EXPECT_EQ(doc["folder"], "out");
    EXPECT_EQ(doc["recording"], "out/DVD_RTAV");
    ASSERT_EQ(doc["programs"].size(), 2u);

    const json& news = doc["programs"][0];
    EXPECT_EQ(news["number"], 1);
    EXPECT_EQ(news["title"], "News");
    EXPECT_EQ(news["label"], "Evening");
    EXPECT_EQ(news["protected"], false);
    EXPECT_EQ(news["recorded"], "2026-12-05T18:20:30");
    EXPECT_DOUBLE_EQ(news["duration"].get<double>(), 3.0);
    const json& cell = news["cells"][0];
    EXPECT_EQ(cell["kind"], "movie");
    EXPECT_EQ(cell["vob"], 1);
    EXPECT_EQ(cell["startPtm"], 2 * kSecond);
    EXPECT_EQ(cell["endPtm"], 5 * kSecond);
    EXPECT_EQ(cell["entryPoints"][0], json({{"number", 1}, {"ptm", 3 * kSecond}, {"offset", 1.0}, {"title", "Goal"},
                                             {"label", ""}}));

    const json& film = doc["programs"][1];
    EXPECT_EQ(film["protected"], true);
    EXPECT_EQ(film["type"], 0x80);
    EXPECT_EQ(film["recorded"], nullptr);  // its VOB carries no date
    EXPECT_DOUBLE_EQ(film["duration"].get<double>(), 90.0);
    EXPECT_EQ(film["cells"][1], json({{"number", 2}, {"kind", "still"}, {"stillGroup", 4}}));

    EXPECT_EQ(doc["vobs"][1], json({{"number", 2},
                                    {"recorded", nullptr},
                                    {"streamSet", 2},
                                    {"startPtm", 0},
                                    {"endPtm", 90 * kSecond},
                                    {"duration", 90.0},
                                    {"startSector", 300},
                                    {"sectorCount", 5000},
                                    {"bytes", 5000 * 2048}}));

    const json& pal = doc["streamSets"][1];
    EXPECT_EQ(pal["video"], json({{"coding", "MPEG-2"}, {"width", 720}, {"height", 576}, {"aspect", "4:3"}, {"lines", 625}}));
    ASSERT_EQ(pal["audio"].size(), 2u);
    EXPECT_EQ(pal["audio"][1], json({{"coding", "LPCM"}, {"codingCode", 4}, {"channels", 2}, {"dualMono", false},
                                     {"bitRate", 1536}}));
    EXPECT_EQ(doc["streamSets"][0]["video"]["aspect"], "16:9");

    const json& list = doc["playlists"][0];
    EXPECT_EQ(list["title"], "Best of");
    EXPECT_EQ(list["pgc"], 1);
    EXPECT_EQ(list["created"], "2026-12-06T00:09:05");
    EXPECT_EQ(list["cells"][0]["vob"], 2);
}

TEST(InfoJson, AnEmptyRecordingHasEmptyLists)
{
    Recording empty;
    empty.folder = "blank";
    const json doc = InfoJson(empty);
    for (const char* key : {"programs", "vobs", "streamSets", "playlists"}) {
        ASSERT_TRUE(doc[key].is_array()) << key;
        EXPECT_TRUE(doc[key].empty()) << key;
    }
}

TEST(InfoText, ShowsProgramsVobsAttributesAndPlayLists)
{
    std::ostringstream out;
    PrintInfo(SampleRecording(), out);
    const std::string text = out.str();
    for (const char* line : {
             "Recording in out/DVD_RTAV\n",
             "Management information: VR_MANGR.IFO\n",
             "Copy protection: none\n",
             "Programs: 2\n",
             "  Program 1: \"News\", label \"Evening\"\n",
             "    recorded 2026-12-05 18:20:30, duration 00:00:03.000, 1 cell\n",
             "    Cell 1: VOB 1, 00:00:03.000, time stamps 00:00:02.000 - 00:00:05.000\n",
             "      Entry point 1: 00:00:01.000 into the cell \"Goal\"\n",
             "  Program 2: \"Film\" (protected)\n",
             "    recorded (unknown), duration 00:01:30.000, 2 cells\n",
             "    Cell 2: still pictures, group 4\n",
             "VOBs: 2\n",
             "    from sector 300 (5000 sectors, 10240000 bytes), time stamps 00:00:00.000 - 00:01:30.000\n",
             "  Set 1: video MPEG-2 720x480 16:9, 525 lines\n",
             "    audio 1: AC-3 2ch 448 kbit/s\n",
             "    audio 2: LPCM 2ch 1536 kbit/s\n",
             "Play lists: 1\n",
             "  Play list 1: \"Best of\", type 0, PGC 1, created 2026-12-06 00:09:05, duration 00:00:10.000, 1 cell\n",
         })
        EXPECT_THAT(text, HasSubstr(line));
}

// How the recording was read and its protection, in both forms: the backup in place of a damaged
// file, what was left out, the library's notes (escaped like every text), the protection data.
TEST(Info, ShowsHowTheRecordingWasReadAndItsProtection)
{
    Recording r = SampleRecording();
    r.read = {"vr_mangr.bup", true, RTAV_TABLE_PLAYLISTS | RTAV_TABLE_MAKERS, true,
              {"vr_mangr.ifo is damaged: \x1b[2J; vr_mangr.bup was read instead", "second note"}};
    std::ostringstream out;
    PrintInfo(r, out);
    const std::string text = out.str();
    for (const char* line : {
             "Management information: vr_mangr.bup (the backup, read in place of VR_MANGR.IFO)\n"
             "  note: vr_mangr.ifo is damaged: \\x1b[2J; vr_mangr.bup was read instead\n"
             "  note: second note\n"
             "Not read (damaged): playlists, makers\n"
             "Copy protection: declared (the management information carries protection data; scrambled programs "
             "cannot be extracted)\n",
             "Play lists: not read (their table is damaged)\n",
         })
        EXPECT_THAT(text, HasSubstr(line));
    EXPECT_THAT(text, Not(HasSubstr("Best of")));

    const json doc = json::parse(InfoJsonText(r));
    EXPECT_EQ(doc["managementFile"], "vr_mangr.bup");
    EXPECT_EQ(doc["readFromBackup"], true);
    EXPECT_EQ(doc["leftOut"], json::array({"playlists", "makers"}));
    EXPECT_EQ(doc["notes"][0], "vr_mangr.ifo is damaged: \x1b[2J; vr_mangr.bup was read instead");
    EXPECT_EQ(doc["copyProtected"], true);
    EXPECT_THAT(InfoJsonText(r), HasSubstr("\\u001b[2J"));  // no raw escape reaches the terminal

    const json plain = InfoJson(SampleRecording());
    EXPECT_EQ(plain["readFromBackup"], false);
    EXPECT_EQ(plain["leftOut"], json::array());
    EXPECT_EQ(plain["notes"], json::array());
    EXPECT_EQ(plain["copyProtected"], false);
}

// Readers show the second text as the title and the first, raw, as a label, which recorders
// leave empty or blank; earlier versions of rtav put the title in the first.
TEST(InfoText, NamesTheTwoTextsAsReadersDo)
{
    const struct {
        const char* title;
        const char* label;
        const char* shown;
    } cases[] = {
        {"News", "", "\"News\""},
        {"News", " ", "\"News\""},
        {"News", "NEWS", "\"News\", label \"NEWS\""},
        {"", "Old", "label \"Old\""},
        {"", "", "\"\""},
        {"", "\x1b[2J", "label \"\\x1b[2J\""},
    };
    for (const auto& c : cases) {
        Recording r;
        r.programs.push_back({1, 0, c.title, c.label, {{1, false, 1, 0, kSecond, {{1, 0, c.title, c.label}}}}});
        r.playlists.push_back({1, 0, 1, {}, c.title, c.label, {}});
        std::ostringstream out;
        PrintInfo(r, out);
        EXPECT_THAT(out.str(), HasSubstr("  Program 1: " + std::string(c.shown) + "\n")) << c.shown;
        EXPECT_THAT(out.str(), HasSubstr("  Play list 1: " + std::string(c.shown) + ", type 0")) << c.shown;
        const bool anyText = *c.title || std::string(c.label).find_first_not_of(' ') != std::string::npos;
        EXPECT_EQ(out.str().find("into the cell " + std::string(c.shown)) != std::string::npos, anyText) << c.shown;
        const json doc = InfoJson(r);
        for (const json& item : {doc["programs"][0], doc["programs"][0]["cells"][0]["entryPoints"][0],
                                 doc["playlists"][0]}) {
            EXPECT_EQ(item["title"], c.title);
            EXPECT_EQ(item["label"], c.label);
        }
    }
}

// Texts come from the file: control characters, C1 controls and invisible format characters
// (bidirectional overrides, tags) are shown escaped, in both forms; printable ones as they are.
TEST(InfoText, EscapesWhatWouldNotPrint)
{
    struct Case {
        std::string title;
        std::string shown;       // between the quotes of the text form
        std::string jsonString;  // between the quotes of the JSON form
    };
    const Case cases[] = {
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07", "\\u001b]0;owned\\u0007"},
        {"a\tb\nc\rd", "a\\x09b\\x0ac\\x0dd", "a\\tb\\nc\\rd"},
        {"del\x7F", "del\\x7f", "del\\u007f"},
        {"csi\xC2\x9B" "31m", "csi\\u009b31m", "csi\\u009b31m"},
        {"rtl\xE2\x80\xAE" "txt", "rtl\\u202etxt", "rtl\\u202etxt"},
        {"tag\xF3\xA0\x80\x81", "tag\\U000e0001", "tag\\udb40\\udc01"},
        {"say \"hi\" \\ bye", "say \\\"hi\\\" \\\\ bye", "say \\\"hi\\\" \\\\ bye"},
        {"Caf\xC3\xA9 日本", "Caf\xC3\xA9 日本", "Caf\xC3\xA9 日本"},
    };
    for (const Case& c : cases) {
        Recording r;
        r.folder = "out";
        r.programs.push_back({1, 0, c.title, "", {}});
        std::ostringstream out;
        PrintInfo(r, out);
        EXPECT_THAT(out.str(), HasSubstr("  Program 1: \"" + c.shown + "\"\n")) << c.shown;
        const std::string document = InfoJsonText(r);
        EXPECT_THAT(document, HasSubstr("\"title\": \"" + c.jsonString + "\"")) << c.jsonString;
        EXPECT_EQ(json::parse(document)["programs"][0]["title"], c.title) << c.jsonString;
    }
}

TEST(InfoText, EscapesBytesThatAreNotUtf8)
{
    EXPECT_EQ(EscapeForTerminal("a\xFF\xC3"), "a\\xff\\xc3");
}

}  // namespace
}  // namespace rtavtool

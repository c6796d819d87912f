// The installed rtav as a user drives it, on the fixtures: record, info in both forms, find,
// check, extract (decoded by ffmpeg), delete, remove; the progress bar on a terminal, and Ctrl-C.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "InstalledTool.h"

namespace tooltest {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using nlohmann::json;
namespace fs = std::filesystem;

constexpr double kTicksPerSecond = 27e6;

class EndToEnd : public InstalledTool {
protected:
    void SetUp() override
    {
        InstalledTool::SetUp();
        if (HasFatalFailure())
            return;
        // Until the library records, every test here would fail for that one reason.
        const ProcessResult probe = Rtav({"record", m_scratch / "probe", "-q"});
        if (probe.err.find("(code 0x00000078)") != std::string::npos)
            GTEST_SKIP() << "the library does not record yet";
        ASSERT_EQ(probe.status, 0) << probe.err;
    }

    // Every recording a command here writes goes through the structural checker.
    static ProcessResult Rtav(const std::vector<std::string>& args)
    {
        ProcessResult result = InstalledTool::Rtav(args);
        ExpectWrittenRecordingClean(args, result);
        return result;
    }

    static json InfoJson(const std::string& folder)
    {
        const ProcessResult info = Rtav({"info", folder, "--json"});
        EXPECT_EQ(info.status, 0) << info.err;
        return json::parse(info.out);
    }
};

TEST_F(EndToEnd, RecordInfoFindCheckExtractDeleteRemove)
{
    const std::string out = m_scratch / "out";
    const ProcessResult recorded = Rtav({"record", out, Fixture("ntsc_mp2.mpg"), "--title", "News", "--label",
                                            "EVENING", "--entry", "1", Fixture("pal_ac3.mpg")});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_THAT(recorded.out, HasSubstr("Recorded 2 programs"));
    EXPECT_THAT(recorded.err, HasSubstr("VOB 2 of 2"));

    const ProcessResult text = Rtav({"info", out});
    ASSERT_EQ(text.status, 0) << text.err;
    for (const char* line : {"Programs: 2\n", "  Program 1: \"News\", label \"EVENING\"\n", "  Program 2: \"pal_ac3\"\n",
                             "  Set 1: video MPEG-2 720x480 4:3, 525 lines\n", "    audio 1: MPEG audio 2ch 192 kbit/s\n",
                             "  Set 2: video MPEG-2 720x576 16:9, 625 lines\n", "    audio 1: AC-3 2ch 448 kbit/s\n",
                             "Play lists: 0\n"})
        EXPECT_THAT(text.out, HasSubstr(line));

    const json doc = InfoJson(out);
    ASSERT_EQ(doc["programs"].size(), 2u);
    ASSERT_EQ(doc["vobs"].size(), 2u);
    EXPECT_EQ(doc["programs"][0]["title"], "News");
    EXPECT_EQ(doc["programs"][0]["label"], "EVENING");
    EXPECT_EQ(doc["programs"][1]["title"], "pal_ac3");
    EXPECT_NE(doc["programs"][0]["recorded"], nullptr);
    const json& cell = doc["programs"][0]["cells"][0];
    EXPECT_EQ(cell["vob"], 1);
    EXPECT_NEAR(cell["duration"].get<double>(), 60 * 1001 / 30000.0, 0.001);
    EXPECT_NEAR(doc["programs"][1]["duration"].get<double>(), 2.0, 0.001);
    bool entryAtOneSecond = false;
    for (const json& point : cell["entryPoints"])
        entryAtOneSecond |= std::abs(point["offset"].get<double>() - 1.0) <= 1001 / 30000.0;
    EXPECT_TRUE(entryAtOneSecond) << cell.dump();
    uint64_t sectors = 0;
    for (const json& vob : doc["vobs"]) {
        EXPECT_EQ(vob["startSector"].get<uint64_t>(), sectors);
        sectors += vob["sectorCount"].get<uint64_t>();
        EXPECT_EQ(vob["bytes"], vob["sectorCount"].get<uint64_t>() * 2048);
    }
    EXPECT_EQ(sectors * 2048, fs::file_size(fs::path(out) / "DVD_RTAV/VR_MOVIE.VRO"));
    EXPECT_EQ(doc["streamSets"][0]["video"], json({{"coding", "MPEG-2"}, {"width", 720}, {"height", 480},
                                                   {"aspect", "4:3"}, {"lines", 525}}));
    EXPECT_EQ(doc["streamSets"][1]["audio"][0]["coding"], "AC-3");
    EXPECT_EQ(doc["streamSets"][1]["audio"][0]["bitRate"], 448);
    EXPECT_TRUE(doc["playlists"].empty());

    const ProcessResult found = Rtav({"find", out, "1", "1.5", "--json"});
    ASSERT_EQ(found.status, 0) << found.err;
    const json vobu = json::parse(found.out);
    const uint64_t ptm = vobu["ptm"];
    EXPECT_LE(ptm, 1.5 * kTicksPerSecond);
    EXPECT_GT(ptm, 1.5 * kTicksPerSecond - vobu["fieldTicks"].get<double>());
    EXPECT_LE(vobu["vobuAddress"].get<uint64_t>() + vobu["vobuSize"].get<uint64_t>(), doc["vobs"][0]["sectorCount"]);
    EXPECT_THAT(Rtav({"find", out, "1", "1.5"}).out, HasSubstr("VOB 1 at 00:00:01.500: time map gives 00:00:01.4"));
    EXPECT_EQ(Rtav({"find", out, "1", "10"}).status, 1);

    const ProcessResult checked = Rtav({"check", out});
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_THAT(checked.out, HasSubstr("no violations"));

    for (const auto& [program, fixture] : {std::pair{"1", "ntsc_mp2.mpg"}, std::pair{"2", "pal_ac3.mpg"}}) {
        const std::string file = m_scratch / (std::string("program") + program + ".mpg");
        const ProcessResult extracted = Rtav({"extract", out, "--program", program, "-o", file});
        ASSERT_EQ(extracted.status, 0) << extracted.err;
        EXPECT_EQ(DecodedFrames(file), DecodedFrames(Fixture(fixture))) << program;
    }

    const std::string makerData = m_scratch / "maker.bin";
    std::ofstream(makerData) << "edited by the end-to-end test";
    const ProcessResult deleted = Rtav({"delete-program", out, "1", "--maker", "rtav-test", "--maker-data", makerData});
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    const json after = InfoJson(out);
    ASSERT_EQ(after["programs"].size(), 1u);
    EXPECT_EQ(after["programs"][0]["title"], "pal_ac3");
    EXPECT_EQ(after["vobs"].size(), 1u);
    EXPECT_EQ(ReadText(fs::path(out) / "DVD_RTAV/VR_MANGR.IFO"), ReadText(fs::path(out) / "DVD_RTAV/VR_MANGR.BUP"));
    // The deleted program's sectors left the movie file: the rest still checks and plays.
    EXPECT_EQ(after["vobs"][0]["startSector"], 0);
    EXPECT_EQ(after["vobs"][0]["sectorCount"].get<uint64_t>() * 2048,
              fs::file_size(fs::path(out) / "DVD_RTAV/VR_MOVIE.VRO"));
    const ProcessResult checkedAfter = Rtav({"check", out});
    EXPECT_EQ(checkedAfter.status, 0) << checkedAfter.out;
    const std::string left = m_scratch / "left.mpg";
    ASSERT_EQ(Rtav({"extract", out, "--program", "1", "-o", left}).status, 0);
    EXPECT_EQ(DecodedFrames(left), DecodedFrames(Fixture("pal_ac3.mpg")));

    const ProcessResult removed = Rtav({"remove", out});
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_FALSE(fs::exists(fs::path(out) / "DVD_RTAV"));
}

TEST_F(EndToEnd, AnEmptyJobWritesAnEmptyRecording)
{
    const json doc = InfoJson(m_scratch / "probe");
    EXPECT_EQ(doc["schema"], 2);
    EXPECT_EQ(doc["folder"], (m_scratch / "probe").string());
    for (const char* key : {"programs", "vobs", "streamSets", "playlists"}) {
        ASSERT_TRUE(doc[key].is_array()) << key;
        EXPECT_TRUE(doc[key].empty()) << key;
    }
    EXPECT_FALSE(fs::exists(m_scratch.path() / "probe/DVD_RTAV/VR_MOVIE.VRO"));
}

TEST_F(EndToEnd, ElementaryStreamsWithAudioConvertedToLpcm)
{
    const std::string out = m_scratch / "es";
    const ProcessResult recorded = Rtav(
        {"record", out, "--video", Fixture("ntsc.m2v"), "--audio", Fixture("tone.mp2"), "--lpcm", "--title", "Tone"});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const json doc = InfoJson(out);
    ASSERT_EQ(doc["streamSets"].size(), 1u);
    EXPECT_EQ(doc["streamSets"][0]["audio"][0]["coding"], "LPCM");
    EXPECT_EQ(doc["streamSets"][0]["audio"][0]["channels"], 2);
    EXPECT_EQ(doc["programs"][0]["title"], "Tone");
    EXPECT_EQ(Rtav({"check", out}).status, 0);
}

TEST_F(EndToEnd, ARefusedSourceWritesNothing)
{
    const std::string out = m_scratch / "refused";
    const ProcessResult result = Rtav({"record", out, Fixture("ntsc_mp2.mpg"), Fixture("tone.mp2")});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("rtav: adding " + Fixture("tone.mp2") + ": "));
    EXPECT_THAT(result.err, HasSubstr("(code 0xA0000009)"));
    EXPECT_FALSE(fs::exists(out));
}

// A Latin-1 title and a 32-character Japanese one (64 bytes in the file, 96 in UTF-8) are
// stored and shown whole, in both forms of `info`.
TEST_F(EndToEnd, TitlesAreStoredAndShownWhole)
{
    const std::string japanese = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみ";
    for (const std::string& title : {std::string("Caf\xC3\xA9 cr\xC3\xA8me"), japanese}) {
        TestFolder folder;
        const std::string out = folder / "titled";
        const ProcessResult recorded = Rtav({"record", out, Fixture("ntsc_mp2.mpg"), "--title", title, "-q"});
        ASSERT_EQ(recorded.status, 0) << recorded.err;
        const ProcessResult info = Rtav({"info", out});
        EXPECT_THAT(info.out, HasSubstr("  Program 1: \"" + title + "\"\n"));
        EXPECT_EQ(InfoJson(out)["programs"][0]["title"], title);
    }
}

TEST_F(EndToEnd, TitlesNoCharacterSetHoldsWriteNothing)
{
    const std::string mixed = m_scratch / "mixed";
    const ProcessResult both = Rtav({"record", mixed, Fixture("ntsc_mp2.mpg"), "--title", "Caf\xC3\xA9",
                                     Fixture("ntsc_mp2.mpg"), "--title", "日本語"});
    EXPECT_EQ(both.status, 1);
    EXPECT_THAT(both.err, HasSubstr("character set"));
    EXPECT_THAT(both.err, HasSubstr("(code 0x20000106)"));
    EXPECT_FALSE(fs::exists(fs::path(mixed) / "DVD_RTAV"));  // refused before the library wrote anything

    const std::string emoji = m_scratch / "emoji";
    const ProcessResult refused = Rtav({"record", emoji, Fixture("ntsc_mp2.mpg"), "--title", "\xF0\x9F\x98\x80"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("(code 0x20000106)"));
    EXPECT_FALSE(fs::exists(emoji));

    const std::string tooLong = m_scratch / "long";
    const ProcessResult longTitle = Rtav({"record", tooLong, Fixture("ntsc_mp2.mpg"), "--title", std::string(65, 't')});
    EXPECT_EQ(longTitle.status, 1);
    EXPECT_THAT(longTitle.err, HasSubstr("64 bytes"));
    EXPECT_FALSE(fs::exists(tooLong));
}

// A title from a foreign disc may hold a terminal's control sequence: `info` shows it escaped.
TEST_F(EndToEnd, ControlCharactersInTitlesAreShownEscaped)
{
    const std::string out = m_scratch / "hostile";
    const std::string title = "\x1b]0;pwned\x07 \xC2\x9B" "2J";
    ASSERT_EQ(Rtav({"record", out, Fixture("ntsc_mp2.mpg"), "--title", title, "-q"}).status, 0);
    const ProcessResult text = Rtav({"info", out});
    EXPECT_THAT(text.out, HasSubstr("Program 1: \"\\x1b]0;pwned\\x07 \\u009b2J\"\n"));
    const ProcessResult document = Rtav({"info", out, "--json"});
    EXPECT_THAT(document.out, HasSubstr("\"title\": \"\\u001b]0;pwned\\u0007 \\u009b2J\""));
    for (const std::string& printed : {text.out, document.out}) {
        EXPECT_EQ(printed.find('\x1b'), std::string::npos);
        EXPECT_EQ(printed.find('\x07'), std::string::npos);
        EXPECT_EQ(printed.find("\xC2\x9B"), std::string::npos);
    }
    EXPECT_EQ(json::parse(document.out)["programs"][0]["title"], title);
}

// 257 must not name program 1, nor -255 anything: the recording stays as it was.
TEST_F(EndToEnd, NumbersOutOfRangeDeleteNothing)
{
    const std::string out = m_scratch / "numbers";
    ASSERT_EQ(Rtav({"record", out, Fixture("ntsc_mp2.mpg"), "-q"}).status, 0);
    const std::string ifo = ReadText(fs::path(out) / "DVD_RTAV" / "VR_MANGR.IFO");
    for (const auto& [args, status] : std::vector<std::pair<std::vector<std::string>, int>>{
             {{"delete-program", out, "257"}, 1},
             {{"delete-program", out, "65537"}, 1},
             {{"delete-program", out, "-255"}, 2},
             {{"delete-cell", out, "0", "1", "257"}, 1},
             {{"delete-cell", out, "0", "257", "1"}, 1},
             {{"delete-cell", out, "256", "0", "1"}, 1},
         }) {
        const ProcessResult result = Rtav(args);
        EXPECT_EQ(result.status, status) << args[1] << " " << args.back() << result.err;
        EXPECT_THAT(result.out, Not(HasSubstr("Deleted"))) << args.back();
    }
    EXPECT_EQ(ReadText(fs::path(out) / "DVD_RTAV" / "VR_MANGR.IFO"), ifo);
    EXPECT_EQ(InfoJson(out)["programs"].size(), 1u);
}

TEST_F(EndToEnd, RecordingAddsToTheRecordingThere)
{
    const std::string out = m_scratch / "added";
    ASSERT_EQ(Rtav({"record", out, Fixture("ntsc_mp2.mpg"), "-q"}).status, 0);
    const ProcessResult second = Rtav({"record", out, Fixture("mpeg1_352x240.mpg"), "--title", "MPEG-1"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_THAT(second.err, MatchesRegex("reading the recording already there\n"
                                         "VOB 1 of 1: started\n"
                                         "VOB 1 of 1: 60 pictures in [0-9]+:[0-9]{2}\n"
                                         "writing the management information\n"));
    const json doc = InfoJson(out);
    ASSERT_EQ(doc["programs"].size(), 2u);
    EXPECT_EQ(doc["programs"][1]["title"], "MPEG-1");
    EXPECT_EQ(doc["programs"][1]["cells"][0]["vob"], 2);
    EXPECT_EQ(doc["streamSets"][1]["video"]["coding"], "MPEG-1");
    EXPECT_EQ(Rtav({"check", out}).status, 0);
}

TEST_F(EndToEnd, DeletingTheOnlyCellOfAProgramDeletesTheProgram)
{
    const std::string out = m_scratch / "cells";
    ASSERT_EQ(Rtav({"record", out, Fixture("ntsc_mp2.mpg"), Fixture("pal_ac3.mpg"), "-q"}).status, 0);
    const ProcessResult deleted = Rtav({"delete-cell", out, "0", "1", "1"});
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_THAT(deleted.out, ::testing::StartsWith("Deleted cell 1 of program 1 of " + out + "\nRemoved 1 VOB ("));
    EXPECT_THAT(deleted.out, HasSubstr(" bytes) from VR_MOVIE.VRO; 1 program, 0 play lists and 1 VOB remain\n"));
    const json doc = InfoJson(out);
    ASSERT_EQ(doc["programs"].size(), 1u);
    EXPECT_EQ(doc["programs"][0]["title"], "pal_ac3");
    // Numbers that name nothing: the program deleted, a cell it lacks, a play list the recording
    // lacks. Each says what there is.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } missingCases[] = {
        {{"delete-cell", out, "0", "2", "1"}, "there is no program 2 in " + out + " (it has 1)"},
        {{"delete-cell", out, "0", "1", "2"}, "there is no cell 2 in program 1 (it has 1)"},
        {{"delete-program", out, "2"}, "there is no program 2 in " + out + " (it has 1)"},
        {{"delete-playlist", out, "1"}, "there is no play list 1 in " + out + " (it has 0)"},
    };
    for (const auto& c : missingCases) {
        const ProcessResult missing = Rtav(c.args);
        EXPECT_EQ(missing.status, 1) << c.args[0];
        EXPECT_EQ(missing.err, "rtav: " + c.message + "\n") << c.args[0];
    }
}

TEST_F(EndToEnd, AShortMovieFileFailsTheCheckAndTheExtraction)
{
    const std::string out = m_scratch / "short";
    ASSERT_EQ(Rtav({"record", out, Fixture("ntsc_mp2.mpg"), "-q"}).status, 0);
    const fs::path movie = fs::path(out) / "DVD_RTAV/VR_MOVIE.VRO";
    fs::resize_file(movie, fs::file_size(movie) / 2);

    const ProcessResult checked = Rtav({"check", out});
    EXPECT_EQ(checked.status, 1);
    EXPECT_THAT(checked.out, HasSubstr("violation"));

    const std::string file = m_scratch / "half.mpg";
    const ProcessResult extracted = Rtav({"extract", out, "-o", file});
    EXPECT_EQ(extracted.status, 1);
    EXPECT_THAT(extracted.err, HasSubstr("VR_MOVIE.VRO ends before sector"));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(EndToEnd, RemoveKeepsAFolderThatHoldsOtherFiles)
{
    const std::string out = m_scratch / "shared";
    ASSERT_EQ(Rtav({"record", out, Fixture("ntsc_mp2.mpg"), "-q"}).status, 0);
    const fs::path folder = fs::path(out) / "DVD_RTAV";
    std::ofstream(folder / "notes.txt") << "mine";
    const ProcessResult removed = Rtav({"remove", out});
    EXPECT_EQ(removed.status, 1);
    EXPECT_THAT(removed.err, HasSubstr("rtav: removing the recording in " + out + "/DVD_RTAV: "));
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    EXPECT_FALSE(fs::exists(folder / "VR_MANGR.IFO"));
}

TEST_F(EndToEnd, OneWriterOrEditorAtATimeWhileOthersRead)
{
    const std::string out = m_scratch / "busy";
    ASSERT_EQ(Rtav({"record", out, Fixture("ntsc_mp2.mpg"), "-q"}).status, 0);
    const fs::path folder = fs::path(out) / "DVD_RTAV";
    // The first writer stops at its first progress message, in the middle of its write; the
    // others run meanwhile, from processes of their own.
    std::vector<ProcessResult> others;
    std::vector<std::string> before, after;
    const ProcessResult first = RunBlockedAtFirstMessage({Tool(), "record", out, Fixture("pal_ac3.mpg")}, [&](pid_t) {
        before = {ReadText(folder / "VR_MANGR.IFO"), ReadText(folder / "VR_MANGR.BUP"), ReadText(folder / "VR_MOVIE.VRO")};
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"record", out, Fixture("ntsc_lpcm.mpg"), "-q"}, {"delete-program", out, "1"}, {"remove", out},
                 {"info", out}})
            others.push_back(Rtav(args));
        after = {ReadText(folder / "VR_MANGR.IFO"), ReadText(folder / "VR_MANGR.BUP"), ReadText(folder / "VR_MOVIE.VRO")};
    });
    EXPECT_EQ(first.status, 0) << first.err;
    ExpectCheckerClean(out);
    ASSERT_EQ(others.size(), 4u);
    const std::string refusal = "another program is writing or editing the recording";
    EXPECT_EQ(others[0].status, 1);
    EXPECT_THAT(others[0].err, HasSubstr("rtav: recording into " + out + ": " + refusal));
    EXPECT_EQ(others[1].status, 1);
    EXPECT_THAT(others[1].err, HasSubstr(refusal));
    EXPECT_EQ(others[2].status, 1);
    EXPECT_THAT(others[2].err, HasSubstr(refusal));
    EXPECT_EQ(others[3].status, 0) << "a reader is not blocked: " << others[3].err;
    EXPECT_EQ(after, before) << "a refused command changed the recording";
    EXPECT_EQ(InfoJson(out)["programs"].size(), 2u);
    const ProcessResult check = Rtav({"check", out});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST_F(EndToEnd, RemoveNeverFollowsALinkedRecordingFolder)
{
    const std::string elsewhere = m_scratch / "elsewhere";
    ASSERT_EQ(Rtav({"record", elsewhere, Fixture("ntsc_mp2.mpg"), "-q"}).status, 0);
    const fs::path target = fs::path(elsewhere) / "DVD_RTAV";
    const std::string movie = ReadText(target / "VR_MOVIE.VRO");
    const std::string out = m_scratch / "linked";
    fs::create_directory(out);
    fs::create_directory_symlink(target, fs::path(out) / "DVD_RTAV");
    const ProcessResult removed = Rtav({"remove", out});
    EXPECT_EQ(removed.status, 1);
    EXPECT_THAT(removed.err, HasSubstr("symbolic link"));
    EXPECT_EQ(ReadText(target / "VR_MOVIE.VRO"), movie);
    EXPECT_TRUE(fs::exists(target / "VR_MANGR.IFO"));
    EXPECT_TRUE(fs::is_symlink(fs::path(out) / "DVD_RTAV"));
}

TEST_F(EndToEnd, ProgressBarOnATerminal)
{
    const ProcessResult result = RunOnTerminal({Tool(), "record", m_scratch / "bar", Fixture("ntsc_mp2.mpg")});
    EXPECT_EQ(result.status, 0) << result.out;
    ExpectCheckerClean(m_scratch / "bar");
    EXPECT_THAT(result.out, HasSubstr("\rVOB 1 of 1 ["));
    EXPECT_THAT(result.out, HasSubstr("/60 pictures"));
    EXPECT_THAT(result.out, HasSubstr("\x1b[K"));
    EXPECT_THAT(result.out, HasSubstr("writing the management information"));
}

// The picture estimate behind the progress display reads the source on its own; quiet, nothing
// shows it, so the source is opened only for the recording itself (strace counts the openings).
TEST_F(EndToEnd, QuietReadsNoSourceForTheProgressEstimate)
{
    if (Shell("strace -o /dev/null true").status != 0)
        GTEST_SKIP() << "strace is not available or may not trace";
    const std::string source = Fixture("ntsc_mp2.mpg");
    auto openings = [&](const std::string& name, bool quiet) {
        const std::string log = m_scratch / (name + ".trace");
        // LeakSanitizer cannot work under ptrace; a sanitized tool would fail at its exit.
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::vector<std::string> argv = {"/usr/bin/env",
                                         "ASAN_OPTIONS=" + std::string(asan ? asan : "") + (asan ? ":" : "") +
                                             "detect_leaks=0",
                                         "strace", "-f", "-e", "trace=open,openat", "-o", log, Tool(), "record",
                                         m_scratch / name, source};
        if (quiet)
            argv.push_back("-q");
        const ProcessResult run = RunProcess(argv);
        EXPECT_EQ(run.status, 0) << run.err;
        ExpectCheckerClean(m_scratch / name);
        std::ifstream trace(log);
        int count = 0;
        for (std::string line; std::getline(trace, line);)
            count += line.find(source) != std::string::npos && line.find("= -1") == std::string::npos;
        return count;
    };
    const int shown = openings("shown", false);
    const int quiet = openings("quiet", true);
    EXPECT_GT(quiet, 0) << "the trace saw no opening of the source";
    EXPECT_EQ(quiet, shown - 1) << "with progress: " << shown << " openings, quiet: " << quiet;
}

// Every folder and file under `root`, with the files' bytes: equal snapshots are equal trees.
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    std::map<std::string, std::string> snapshot;
    if (!fs::exists(root))
        return snapshot;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        snapshot[fs::relative(entry.path(), root).string() + (entry.is_directory() ? "/" : "")] =
            entry.is_regular_file() ? ReadText(entry.path()) : "";
    return snapshot;
}

// What `rtav record -q`-less prints on stderr (not a terminal) up to the end of its first VOB:
// the tool blocks at that line, when the first VOB is in the movie file and the second begins.
std::string MessagesBeforeTheSecondVob(bool append)
{
    return std::string(append ? "reading the recording already there\n" : "") + "VOB 1 of 2: started\n";
}

struct StopCase {
    int signal;
    int status;
    const char* name;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopSignal : public EndToEnd, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopSignal, TakesTheWriteBackAndExitsAsShellsExpect)
{
    const auto [signal, status, name] = GetParam();
    for (bool append : {true, false}) {
        const std::string out = m_scratch / (append ? "kept" : "fresh");
        if (append) {
            ASSERT_EQ(Rtav({"record", out, Fixture("ntsc_mp2.mpg"), "-q"}).status, 0);
        }
        const auto before = Snapshot(m_scratch.path());
        // The write stops at the end of its first VOB, which is in the movie file by then, and the
        // signal arrives there.
        const ProcessResult result =
            RunAndSignalAtMessage({Tool(), "record", out, Fixture("mpeg1_352x240.mpg"), Fixture("ntsc_mp2.mpg")},
                                  signal, MessagesBeforeTheSecondVob(append).size());
        EXPECT_EQ(result.status, status) << result.err;
        EXPECT_THAT(result.err, HasSubstr("rtav: recording into " + out + ": "));
        EXPECT_THAT(result.err, HasSubstr("(code 0xA0000004)"));
        EXPECT_THAT(result.err, HasSubstr(std::string("stopped by ") + name + ", nothing was recorded"));
        EXPECT_EQ(Snapshot(m_scratch.path()), before) << "append " << append;
        EXPECT_EQ(fs::exists(out), append);

        ASSERT_EQ(Rtav({"record", out, Fixture("pal_ac3.mpg"), "-q"}).status, 0);
        const ProcessResult checked = Rtav({"check", out});
        EXPECT_EQ(checked.status, 0) << checked.out;
        EXPECT_THAT(checked.out, Not(HasSubstr("note:")));
        const std::string file = m_scratch / "added.mpg";
        ASSERT_EQ(Rtav({"extract", out, "--program", append ? "2" : "1", "-o", file}).status, 0);
        EXPECT_EQ(DecodedFrames(file), DecodedFrames(Fixture("pal_ac3.mpg")));
        fs::remove(file);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal,
                         ::testing::Values(StopCase{SIGINT, 130, "SIGINT"}, StopCase{SIGTERM, 143, "SIGTERM"},
                                           StopCase{SIGHUP, 129, "SIGHUP"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndToEnd, InterruptAbortsTheWriteAndKeepsTheManagementFiles)
{
    const std::string out = m_scratch / "kept";
    ASSERT_EQ(Rtav({"record", out, Fixture("ntsc_mp2.mpg"), "-q"}).status, 0);
    const fs::path folder = fs::path(out) / "DVD_RTAV";
    const std::string ifo = ReadText(folder / "VR_MANGR.IFO");
    const std::string bup = ReadText(folder / "VR_MANGR.BUP");
    const std::string movie = ReadText(folder / "VR_MOVIE.VRO");

    // The second write stops at its first progress message, and Ctrl-C arrives there.
    const ProcessResult result = RunAndSignalAtFirstMessage({Tool(), "record", out, Fixture("pal_ac3.mpg")}, SIGINT);
    EXPECT_EQ(result.status, 130) << result.err;
    EXPECT_THAT(result.err, HasSubstr("rtav: recording into " + out + ": "));
    EXPECT_THAT(result.err, HasSubstr("(code 0xA0000004)"));
    EXPECT_THAT(result.err, HasSubstr("stopped by SIGINT, nothing was recorded"));
    EXPECT_EQ(ReadText(folder / "VR_MANGR.IFO"), ifo);
    EXPECT_EQ(ReadText(folder / "VR_MANGR.BUP"), bup);
    EXPECT_EQ(ReadText(folder / "VR_MOVIE.VRO"), movie);
    EXPECT_EQ(InfoJson(out)["programs"].size(), 1u);
}

// A source whose valid head is followed by zeros without end (sparse here): SIGTERM while the
// zeros are read ends the tool at once, with nothing recorded, instead of after the whole file.
TEST_F(EndToEnd, TerminateIsPromptInASourceWithoutPictures)
{
    const fs::path source = m_scratch / "zeros.mpg";
    fs::copy_file(Fixture("ntsc_mp2.mpg"), source);
    const int64_t head = static_cast<int64_t>(fs::file_size(source));
    const int64_t size = head + (int64_t{64} << 30);
    fs::resize_file(source, static_cast<uintmax_t>(size));
    const std::string out = m_scratch / "zeros";
    // Signalled well into the zeros and before the tail, which only the source's analysis reads.
    const ProcessResult result = RunAndSignalWhileReading({Tool(), "record", out, source.string(), "-q"}, source,
                                                          head + (16 << 20), size - (64 << 20), SIGTERM,
                                                          std::chrono::seconds(60));
    EXPECT_NE(result.status, 128 + SIGKILL) << "the tool did not end after SIGTERM";
    EXPECT_NE(result.status, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("(code 0xA0000004)"));
    EXPECT_FALSE(fs::exists(fs::path(out) / "DVD_RTAV" / "VR_MANGR.IFO"));
}

TEST_F(EndToEnd, AFileSizeLimitFailsTheWriteAndTakesItBack)
{
    const std::string out = m_scratch / "limited";
    ASSERT_EQ(Rtav({"record", out, Fixture("ntsc_mp2.mpg"), "-q"}).status, 0);
    const auto before = Snapshot(m_scratch.path());
    const uint64_t limit = fs::file_size(fs::path(out) / "DVD_RTAV/VR_MOVIE.VRO") + 300000;
    const ProcessResult result =
        RunWithFileSizeLimit({Tool(), "record", out, Fixture("mpeg1_352x240.mpg"), Fixture("pal_ac3.mpg"), "-q"}, limit);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr("rtav: recording into " + out + ": "));
    EXPECT_THAT(result.err, HasSubstr("the disk is full: a file reached the largest size that this process may "
                                      "write (ulimit -f)"));
    EXPECT_THAT(result.err, HasSubstr("(code 0x00000070)"));
    EXPECT_EQ(Snapshot(m_scratch.path()), before);
    ASSERT_EQ(Rtav({"record", out, Fixture("pal_ac3.mpg"), "-q"}).status, 0);
    EXPECT_EQ(Rtav({"check", out}).status, 0);
}

TEST_F(EndToEnd, AKilledWriteLeavesALeftoverThatCheckNotesAndTheNextWriteCuts)
{
    const std::string out = m_scratch / "killed";
    ASSERT_EQ(Rtav({"record", out, Fixture("ntsc_mp2.mpg"), "-q"}).status, 0);
    const fs::path folder = fs::path(out) / "DVD_RTAV";
    const std::string ifo = ReadText(folder / "VR_MANGR.IFO");
    const std::string movie = ReadText(folder / "VR_MOVIE.VRO");
    const ProcessResult killed =
        RunAndSignalAtMessage({Tool(), "record", out, Fixture("mpeg1_352x240.mpg"), Fixture("pal_ac3.mpg")}, SIGKILL,
                              MessagesBeforeTheSecondVob(true).size());
    ASSERT_EQ(killed.status, 128 + SIGKILL);
    EXPECT_EQ(ReadText(folder / "VR_MANGR.IFO"), ifo);
    const std::string left = ReadText(folder / "VR_MOVIE.VRO");
    ASSERT_GT(left.size(), movie.size());
    EXPECT_EQ(left.substr(0, movie.size()), movie);

    ExpectCheckerClean(out);
    const ProcessResult noted = Rtav({"check", out});
    EXPECT_EQ(noted.status, 0) << noted.out;
    EXPECT_THAT(noted.out, HasSubstr("note: an interrupted write's leftover"));
    EXPECT_THAT(noted.out, HasSubstr("no violations"));

    ASSERT_EQ(Rtav({"record", out, Fixture("pal_ac3.mpg"), "-q"}).status, 0);
    const ProcessResult checked = Rtav({"check", out});
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_THAT(checked.out, Not(HasSubstr("note:")));
    EXPECT_EQ(ReadText(folder / "VR_MOVIE.VRO").substr(0, movie.size()), movie);
    const std::string file = m_scratch / "added.mpg";
    ASSERT_EQ(Rtav({"extract", out, "--program", "2", "-o", file}).status, 0);
    EXPECT_EQ(DecodedFrames(file), DecodedFrames(Fixture("pal_ac3.mpg")));
}

TEST_F(EndToEnd, ARecordingThatDisagreesWithItsMovieFileIsRefusedWithItsSizes)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        std::vector<std::string> said;  // "<size>" stands for the recorded movie file's size
    };
    const Case cases[] = {
        {"only the movie file left",
         [](const fs::path& f) {
             fs::remove(f / "VR_MANGR.IFO");
             fs::remove(f / "VR_MANGR.BUP");
         },
         {"VR_MANGR.IFO is missing, and so is its backup", "VR_MOVIE.VRO exists",
          "DVD_RTAV if it holds no recording of yours"}},
        {"the movie file cut", [](const fs::path& f) { fs::resize_file(f / "VR_MOVIE.VRO", 300000); },
         {"VR_MOVIE.VRO holds 300000 bytes, but", "describes <size> bytes", "copy it again in full"}},
    };
    for (const Case& c : cases) {
        const std::string out = m_scratch / "damaged";
        fs::remove_all(out);
        ASSERT_EQ(Rtav({"record", out, Fixture("ntsc_mp2.mpg"), "-q"}).status, 0);
        const std::string size = std::to_string(fs::file_size(fs::path(out) / "DVD_RTAV/VR_MOVIE.VRO"));
        c.damage(fs::path(out) / "DVD_RTAV");
        const auto before = Snapshot(m_scratch.path());
        const ProcessResult result = Rtav({"record", out, Fixture("pal_ac3.mpg"), "-q"});
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_THAT(result.err, HasSubstr("(code 0x20000103)")) << c.name;
        for (std::string text : c.said) {
            if (const size_t at = text.find("<size>"); at != std::string::npos)
                text.replace(at, 6, size);
            EXPECT_THAT(result.err, HasSubstr(text)) << c.name;
        }
        EXPECT_EQ(Snapshot(m_scratch.path()), before) << c.name;
    }
}

}  // namespace
}  // namespace tooltest

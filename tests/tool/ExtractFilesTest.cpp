// The installed `rtav extract` on a recording of several programs, as a user drives it: every
// program into a folder under names from a template, with the recording times as modification
// times, suffixes on collisions, --force, standard output, --program lists, chapters, a play
// list cut to its cells' times, and the refusals of bad lists and templates. Every file written
// is read back by ffmpeg, picture by picture, and by dvdauthor where it is installed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "EditedRecording.h"
#include "ScopedTimeZone.h"
#include "ToolProcess.h"
#include "rtav/rtav.h"

namespace tooltest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using nlohmann::json;
namespace fs = std::filesystem;

constexpr int kSourceFrames = 120;   // 4 s at 29.97 Hz
constexpr int kFixtureFrames = 60;   // ntsc_mp2.mpg
constexpr double kFrameSeconds = 1001.0 / 30000;
constexpr int64_t kNtscFieldTicks = 450450, kPalFieldTicks = 540000;

// Programs 1 and 2 share a title, program 3 has none (nor a label), program 1 has entry points.
class ExtractFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_shared = new TestFolder;
        s_installed = InstallInto(s_shared->path() / "prefix");
        s_source = (s_shared->path() / "source.mpg").string();
        // Closed groups of pictures, so that a cut at a VOBU start decodes from its first picture.
        s_generated = RunCommand("ffmpeg -v error -f lavfi -i testsrc2=size=720x480:rate=30000/1001:duration=4 -f lavfi "
                                 "-i sine=frequency=440:sample_rate=48000:duration=4 -c:v mpeg2video -g 15 -bf 2 "
                                 "-flags +cgop -sc_threshold 1000000000 -b:v 4000k -maxrate 6000k -bufsize 1835k -aspect 4:3 -c:a mp2 -b:a 192k "
                                 "-f vob '" + s_source + "' 2>&1");
    }
    static void TearDownTestSuite()
    {
        delete s_shared;
        s_shared = nullptr;
    }

    void SetUp() override
    {
        ASSERT_EQ(s_installed.status, 0) << s_installed.out << s_installed.err;
        if (!HaveFfmpeg())
            GTEST_SKIP() << "ffmpeg is not installed";
        ASSERT_EQ(s_generated.status, 0) << s_generated.output;
        const ProcessResult recorded = Rtav({"record", m_recording, s_source, "--title", "Sample", "--entry", "1",
                                             "--entry", "2.5", s_source, "--title", "Sample", Fixture("ntsc_mp2.mpg"),
                                             "--title", "", "-q"});
        ASSERT_EQ(recorded.status, 0) << recorded.err;
        // The same second for every program, wherever the clock was while they were recorded.
        SetRecordingTimes(fs::path(m_recording) / "DVD_RTAV");
        m_info = Info();
        ASSERT_EQ(m_info["programs"].size(), 3u);
    }

    static ProcessResult Rtav(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{(s_shared->path() / "prefix/bin/rtav").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv);
    }
    json Info() const
    {
        const ProcessResult info = Rtav({"info", m_recording, "--json"});
        EXPECT_EQ(info.status, 0) << info.err;
        return json::parse(info.out);
    }
    ProcessResult Extract(std::vector<std::string> more) const
    {
        more.insert(more.begin(), {"extract", m_recording});
        return Rtav(more);
    }

    // The recording time as the default template writes it.
    static std::string DefaultName(const std::string& title) { return "2026-12-18_11-56-23 " + title + ".mpg"; }
    static std::set<std::string> Names(const fs::path& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
    // The moment the info document's local time names, as the file's modification time has it.
    static time_t Moment(const std::string& recorded)
    {
        std::tm fields{};
        EXPECT_EQ(std::sscanf(recorded.c_str(), "%d-%d-%dT%d:%d:%d", &fields.tm_year, &fields.tm_mon, &fields.tm_mday,
                              &fields.tm_hour, &fields.tm_min, &fields.tm_sec),
                  6);
        fields.tm_year -= 1900;
        fields.tm_mon -= 1;
        fields.tm_isdst = -1;
        return std::mktime(&fields);
    }
    // What ffmpeg says of a file it decodes, for the message of a failed count.
    static std::string DecodeErrors(const fs::path& file)
    {
        return RunProcess({"/usr/bin/env", "ffmpeg", "-v", "error", "-i", file.string(), "-f", "null", "-"}).err;
    }
    // The VOBU the time map gives for `seconds` into a VOB: its fields from the VOB's start,
    // from the first to behind the last; two a frame.
    static std::pair<int64_t, int64_t> VobuFields(const std::string& recording, const std::string& vob, double seconds,
                                                  int64_t fieldTicks = kNtscFieldTicks)
    {
        const ProcessResult found = Rtav({"find", recording, vob, std::to_string(seconds), "--json"});
        EXPECT_EQ(found.status, 0) << found.err;
        const json place = json::parse(found.out);
        EXPECT_EQ(place["fieldTicks"], fieldTicks);
        const int64_t start = place["ptm"].get<int64_t>() / fieldTicks - place["offsetFields"].get<int64_t>();
        return {start, start + place["vobuFields"].get<int64_t>()};
    }
    static time_t Modified(const fs::path& file)
    {
        struct stat status {};
        EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
        return status.st_mtime;
    }

    static TestFolder* s_shared;
    static ProcessResult s_installed;
    static std::string s_source;
    static CommandResult s_generated;
    TestFolder m_scratch;
    const std::string m_recording = m_scratch / "recording";
    const fs::path m_out = m_scratch / "out";
    json m_info;
};

TestFolder* ExtractFiles::s_shared = nullptr;
ProcessResult ExtractFiles::s_installed;
std::string ExtractFiles::s_source;
CommandResult ExtractFiles::s_generated;

TEST_F(ExtractFiles, EveryProgramIntoAFolderNamedByDateTimeAndTitle)
{
    const ProcessResult extracted = Extract({"-d", m_out.string(), "--json"});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    const std::vector<std::string> names{DefaultName("Sample"), DefaultName("Sample (2)"),
                                         DefaultName("Program 3")};
    EXPECT_EQ(Names(m_out), std::set<std::string>(names.begin(), names.end()));
    const json written = json::parse(extracted.out)["extracted"];
    ASSERT_EQ(written.size(), 3u);
    const int frames[] = {kSourceFrames, kSourceFrames, kFixtureFrames};
    for (size_t p = 1; p <= 3; ++p) {
        const fs::path file = m_out / names[p - 1];
        EXPECT_EQ(written[p - 1]["program"], p);
        EXPECT_EQ(written[p - 1]["file"], file.string());
        EXPECT_EQ(written[p - 1]["bytes"], fs::file_size(file));
        EXPECT_EQ(written[p - 1]["time"], m_info["programs"][p - 1]["recorded"]);
        EXPECT_EQ(Modified(file), Moment(m_info["programs"][p - 1]["recorded"])) << file;
        EXPECT_EQ(DecodedFrames(file), frames[p - 1]) << file;
    }
}

// The recording time is a local time of the zone the recording declares, and names one moment
// whatever the machine's zone: the file's modification time is that moment in every zone. Times
// stored in UTC are the moment itself.
TEST_F(ExtractFiles, TheModificationTimeIsTheRecordingTimeInItsDeclaredZone)
{
    const fs::path folder = fs::path(m_recording) / "DVD_RTAV";
    const time_t recordedAsUtc = UtcSeconds(2026, 12, 18, 11, 56, 23);
    for (const std::optional<int> declared : {std::optional<int>(540), std::optional<int>(0),
                                              std::optional<int>(-300), std::optional<int>()}) {
        SetTimeZone(folder, declared);
        const std::string what = declared ? "declared " + std::to_string(*declared) : std::string("UTC times");
        for (const char* zone : {"UTC0", "JST-9", "EST5EDT"}) {
            const ScopedTimeZone local(zone);
            const std::string file = m_scratch / (what + " " + zone + ".mpg");
            ASSERT_EQ(Extract({"--program", "3", "-o", file}).status, 0) << what << " in " << zone;
            EXPECT_EQ(Modified(file), recordedAsUtc - declared.value_or(0) * 60) << what << " in " << zone;
        }
    }
    // In the zone it declares, the file shows the time `info` does.
    SetTimeZone(folder, 540);
    const ScopedTimeZone japan("JST-9");
    const std::string file = m_scratch / "shown.mpg";
    ASSERT_EQ(Extract({"--program", "3", "-o", file}).status, 0);
    const time_t moment = Modified(file);
    char shown[32];
    std::strftime(shown, sizeof shown, "%Y-%m-%dT%H:%M:%S", std::localtime(&moment));
    EXPECT_EQ(shown, Info()["programs"][2]["recorded"]);
}

// The library names the declared zone to a host of the second version of the record, and
// writes nothing behind the first version's fields for one of the first.
TEST_F(ExtractFiles, TheRecordingRecordNamesTheZoneByItsVersion)
{
    SetTimeZone(fs::path(m_recording) / "DVD_RTAV", -300);
    RtavHandle handle = nullptr;
    ASSERT_EQ(RtavCreate(&handle), 0);
    ASSERT_EQ(RtavOpen(handle, fs::path(m_recording).wstring().c_str()), 0);
    RtavRecordingRecord record{};
    record.cbSize = sizeof record;
    EXPECT_EQ(RtavGetRecordingInfo(handle, &record), 0);
    EXPECT_EQ(record.zoneFlags, RTAV_ZONE_DECLARED);
    EXPECT_EQ(record.utcOffset, -300);
    RtavRecordingRecord first;
    std::memset(&first, 0xA5, sizeof first);
    first.cbSize = RTAV_RECORDING_RECORD_SIZE_1;
    EXPECT_EQ(RtavGetRecordingInfo(handle, &first), 0);
    EXPECT_EQ(first.readFlags, 0u);
    EXPECT_EQ(first.zoneFlags, 0xA5A5A5A5u);
    EXPECT_EQ(first.utcOffset, static_cast<int32_t>(0xA5A5A5A5u));
    RtavRecordingRecord between{};
    between.cbSize = RTAV_RECORDING_RECORD_SIZE_1 + 4;
    EXPECT_EQ(RtavGetRecordingInfo(handle, &between), 87);
    SetTimeZone(fs::path(m_recording) / "DVD_RTAV", std::nullopt);
    ASSERT_EQ(RtavOpen(handle, fs::path(m_recording).wstring().c_str()), 0);
    EXPECT_EQ(RtavGetRecordingInfo(handle, &record), 0);
    EXPECT_EQ(record.zoneFlags, 0u) << "times stored in UTC are reported in the machine's zone";
    EXPECT_EQ(record.utcOffset, 0);
    RtavDestroy(handle);
}

// Into the current folder by default; files already there are kept, the new ones take the next
// free suffix; --force replaces them instead.
TEST_F(ExtractFiles, ExistingFilesAreKeptUnlessForced)
{
    fs::create_directories(m_out);
    std::ofstream(m_out / DefaultName("Sample")) << "keep me";
    const ProcessResult kept = RunProcess({"/bin/sh", "-c", "cd '" + m_out.string() + "' && '" +
                                                                (s_shared->path() / "prefix/bin/rtav").string() +
                                                                "' extract '" + m_recording + "' --program 1,2"});
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(ReadText(m_out / DefaultName("Sample")), "keep me");
    EXPECT_EQ(Names(m_out), (std::set<std::string>{DefaultName("Sample"), DefaultName("Sample (2)"),
                                                   DefaultName("Sample (3)")}));
    EXPECT_THAT(kept.out, HasSubstr("Extracted program 1: 1 cell, "));

    const ProcessResult forced = Extract({"-d", m_out.string(), "--program", "1,2", "--force"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(DecodedFrames(m_out / DefaultName("Sample")), kSourceFrames);
    EXPECT_TRUE(ReadText(m_out / DefaultName("Sample")) == ReadText(m_out / DefaultName("Sample (2)")));
    EXPECT_EQ(Names(m_out).size(), 3u) << "a temporary file was left, or a fourth name taken";
}

// A program that cannot be extracted keeps none of the others from being: each is written, the
// failure named, and the command fails once all were tried.
TEST_F(ExtractFiles, ADamagedProgramLeavesTheOthersExtracted)
{
    const json vob = m_info["vobs"][1];
    const uint64_t damaged = vob["startSector"].get<uint64_t>() + vob["sectorCount"].get<uint64_t>() / 2;
    std::vector<uint8_t> movie = ReadBytes(fs::path(m_recording) / "DVD_RTAV/VR_MOVIE.VRO");
    std::fill_n(movie.begin() + static_cast<std::ptrdiff_t>(damaged * 2048), 2048, uint8_t{0});
    WriteBytes(fs::path(m_recording) / "DVD_RTAV/VR_MOVIE.VRO", movie);

    const ProcessResult failed = Extract({"-d", m_out.string()});
    EXPECT_EQ(failed.status, 1);
    EXPECT_THAT(failed.err, HasSubstr("sector " + std::to_string(damaged) + " of "));
    EXPECT_THAT(failed.err, HasSubstr("rtav: 1 of 3 programs could not be extracted (program 2); the others were"));
    EXPECT_EQ(Names(m_out), (std::set<std::string>{DefaultName("Sample"), DefaultName("Program 3")}));
    EXPECT_EQ(DecodedFrames(m_out / DefaultName("Program 3")), kFixtureFrames);

    const ProcessResult skipping = Extract({"-d", m_out.string(), "--program", "2", "--skip-errors"});
    ASSERT_EQ(skipping.status, 0) << skipping.err;
    EXPECT_THAT(skipping.err, HasSubstr("1 damaged sector left out"));
    EXPECT_EQ(Names(m_out).size(), 3u);
}

TEST_F(ExtractFiles, OneProgramToAFileOrToStandardOutput)
{
    const std::string file = m_scratch / "two.mpg";
    std::ofstream(file) << "keep me";
    const ProcessResult refused = Extract({"--program", "2", "-o", file});
    EXPECT_EQ(refused.status, 2);
    EXPECT_THAT(refused.err, HasSubstr("exists; give --force to replace it"));
    EXPECT_EQ(ReadText(file), "keep me");
    ASSERT_EQ(Extract({"--program", "2", "-o", file, "--force"}).status, 0);
    EXPECT_EQ(DecodedFrames(file), kSourceFrames);
    EXPECT_EQ(Modified(file), Moment(m_info["programs"][1]["recorded"]));

    const ProcessResult piped = Extract({"--program", "2", "-o", "-"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(piped.out == ReadText(file));
    EXPECT_THAT(piped.err, HasSubstr("Extracted program 2: 1 cell, " + std::to_string(piped.out.size()) + " bytes"));

    for (const auto& args : std::vector<std::vector<std::string>>{{"-o", "-"}, {"--program", "1-2", "-o", m_scratch / "new.mpg"}}) {
        const ProcessResult several = Extract(args);
        EXPECT_EQ(several.status, 2);
        EXPECT_THAT(several.err, HasSubstr("-o takes one program"));
    }
}

TEST_F(ExtractFiles, AProgramListSelectsInItsOrder)
{
    const ProcessResult extracted = Extract({"-d", m_out.string(), "--program", "3,1-1", "--name", "{program} {title}"});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(Names(m_out), (std::set<std::string>{"3 Program 3.mpg", "1 Sample.mpg"}));
    EXPECT_LT(extracted.out.find("Extracted program 3"), extracted.out.find("Extracted program 1"));
}

struct BadArgument {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class ExtractRefuses : public ExtractFiles, public ::testing::WithParamInterface<BadArgument> {};

TEST_P(ExtractRefuses, WithUsageErrorAndNothingWritten)
{
    std::vector<std::string> args = GetParam().args;
    args.insert(args.end(), {"-d", m_out.string()});
    const ProcessResult result = Extract(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr(GetParam().message));
    EXPECT_FALSE(fs::exists(m_out) && !fs::is_empty(m_out));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ExtractRefuses,
    ::testing::Values(BadArgument{"Zero", {"--program", "0"}, "'0' names no program"},
                      BadArgument{"Word", {"--program", "one"}, "'one' is not a number"},
                      BadArgument{"Empty", {"--program", ""}, "has an empty item"},
                      BadArgument{"TrailingComma", {"--program", "1,"}, "has an empty item"},
                      BadArgument{"LeadingComma", {"--program", ",2"}, "has an empty item"},
                      BadArgument{"Negative", {"--program", "-1"}, "'-1' is not a number"},
                      BadArgument{"OpenRange", {"--program", "2-"}, "'2-' is not a number"},
                      BadArgument{"TwoDashes", {"--program", "1-2-3"}, "'1-2-3' is not a number"},
                      BadArgument{"Reversed", {"--program", "3-1"}, "the range '3-1' ends before it starts"},
                      BadArgument{"Spaces", {"--program", "1, 2"}, "' 2' is not a number"},
                      BadArgument{"Huge", {"--program", "99999999999"}, "names no program"},
                      BadArgument{"PastTheEnd", {"--program", "1,4"}, "the recording has 3 programs; there is no program 4"},
                      BadArgument{"RangePastTheEnd", {"--program", "2-9"}, "there is no program 4"},
                      BadArgument{"NoSuchPlaylist", {"--playlist", "1"}, "the recording has 0 play lists"},
                      BadArgument{"ProgramAndPlaylist", {"--program", "1", "--playlist", "1"}, "exclude each other"},
                      BadArgument{"UnknownField", {"--name", "{date} {nope}"}, "unknown field {nope}; the fields are"},
                      BadArgument{"UnclosedField", {"--name", "{title"}, "'{' without '}'"},
                      BadArgument{"StrayBrace", {"--name", "title}"}, "'}' without '{'"},
                      BadArgument{"EmptyTemplate", {"--name", ""}, "the name template is empty"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExtractFiles, OptionsThatExcludeEachOther)
{
    const std::string file = m_scratch / "x.mpg";
    for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"-o", file, "-d", m_out.string()}, "-o names the file itself"},
             {{"-o", file, "--name", "{title}"}, "-o names the file itself"},
             {{"-o", "-", "--chapters"}, "--chapters writes a file beside"},
             {{"-o", "-", "--json"}, "--json prints on standard output"}}) {
        const ProcessResult result = Extract(args);
        EXPECT_EQ(result.status, 2) << message;
        EXPECT_THAT(result.err, HasSubstr(message));
    }
    EXPECT_FALSE(fs::exists(file));
}

// Whatever the template makes of it, every file lands in the folder, under a name of its own.
TEST_F(ExtractFiles, ATemplateNeverLeadsOutOfTheFolder)
{
    const ProcessResult extracted =
        Extract({"-d", m_out.string(), "--program", "1,3", "--name", "../{title}/x\t{label}.."});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(Names(m_out), (std::set<std::string>{"___Sample_x_...mpg", "___Program 3_x_...mpg"}));
    EXPECT_EQ(Names(m_scratch.path()), (std::set<std::string>{"out", "recording"}));

    ASSERT_EQ(Extract({"-d", m_out.string(), "--program", "3", "--name", "{label}"}).status, 0);
    EXPECT_TRUE(fs::exists(m_out / "Program 3.mpg"));
}

// The entry points as chapters: ffmpeg carries them into Matroska, at the entry points' times.
TEST_F(ExtractFiles, ChaptersAsFfmpegMetadata)
{
    const ProcessResult extracted = Extract({"-d", m_out.string(), "--program", "1", "--chapters"});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    const fs::path file = m_out / DefaultName("Sample");
    const fs::path metadata = fs::path(file).replace_extension(".ffmeta");
    EXPECT_EQ(Names(m_out), (std::set<std::string>{file.filename().string(), metadata.filename().string()}));
    EXPECT_EQ(ReadText(metadata).rfind(";FFMETADATA1\ntitle=Sample\n\n[CHAPTER]\nTIMEBASE=1/90000\nSTART=0\n", 0), 0u);
    EXPECT_EQ(Modified(metadata), Moment(m_info["programs"][0]["recorded"]));

    const fs::path mkv = m_scratch / "x.mkv";
    ASSERT_EQ(RunProcess({"/usr/bin/env", "ffmpeg", "-v", "error", "-i", file.string(), "-i", metadata.string(),
                          "-map_metadata", "1", "-map_chapters", "1", "-c", "copy", mkv.string()})
                  .status,
              0);
    const ProcessResult probed =
        RunProcess({"/usr/bin/env", "ffprobe", "-v", "error", "-show_chapters", "-of", "json", mkv.string()});
    ASSERT_EQ(probed.status, 0) << probed.err;
    const json chapters = json::parse(probed.out)["chapters"];
    const json points = m_info["programs"][0]["cells"][0]["entryPoints"];
    ASSERT_EQ(points.size(), 3u);
    ASSERT_EQ(chapters.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(std::stod(chapters[i]["start_time"].get<std::string>()), points[i]["offset"].get<double>(),
                    kFrameSeconds)
            << i;
        EXPECT_EQ(chapters[i]["tags"]["title"], "Chapter " + std::to_string(i + 1));
    }
    EXPECT_NEAR(std::stod(chapters[2]["end_time"].get<std::string>()), m_info["programs"][0]["duration"].get<double>(),
                kFrameSeconds);
    EXPECT_EQ(json::parse(RunProcess({"/usr/bin/env", "ffprobe", "-v", "error", "-show_format", "-of", "json",
                                      mkv.string()})
                              .out)["format"]["tags"]["title"],
              "Sample");
}

// The SCRs of a program stream's packs, decoded from the pack headers' bit layout.
std::vector<int64_t> PackClocks(const std::string& stream)
{
    std::vector<int64_t> clocks;
    for (size_t at = 0; at + 10 <= stream.size(); at += 2048) {
        const auto* b = reinterpret_cast<const uint8_t*>(stream.data() + at + 4);
        clocks.push_back(int64_t{b[0] & 0x38} << 27 | int64_t{b[0] & 0x03} << 28 | int64_t{b[1]} << 20 |
                         int64_t{b[2] & 0xF8} << 12 | int64_t{b[2] & 0x03} << 13 | int64_t{b[3]} << 5 | b[4] >> 3);
    }
    return clocks;
}

// A play list's cells, each cut to whole VOBUs around its times, in the play list's order: here
// a later part of VOB 2 before an earlier part of VOB 1, whose clocks the file runs on as one.
TEST_F(ExtractFiles, APlaylistCutToItsCells)
{
    AddPlaylist(fs::path(m_recording) / "DVD_RTAV", "Highlights", {{2, 2.0, 3.0}, {1, 0.5, 2.5}});
    const ProcessResult extracted = Extract({"-d", m_out.string(), "--playlist", "1", "--chapters", "--json"});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    const json written = json::parse(extracted.out)["extracted"];
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0]["playlist"], 1);
    EXPECT_EQ(written[0]["cells"], 2);
    const fs::path file = m_out / DefaultName("Highlights");
    ASSERT_EQ(written[0]["file"], file.string());

    const int64_t first = VobuFields(m_recording, "2", 3.0 - 1e-6).second - VobuFields(m_recording, "2", 2.0).first;
    const int64_t secondStart = VobuFields(m_recording, "1", 0.5).first;
    const int64_t second = VobuFields(m_recording, "1", 2.5 - 1e-6).second - secondStart;
    // Every picture decodes, and every audio frame: each cut's audio starts and ends with whole
    // frames.
    const std::string errors = DecodeErrors(file);
    EXPECT_EQ(errors, "");
    const ProcessResult frames = RunProcess({"/usr/bin/env", "ffprobe", "-v", "quiet", "-select_streams", "v:0",
                                             "-show_entries", "frame=pts_time", "-of", "csv=p=0", file.string()});
    ASSERT_EQ(frames.status, 0);
    std::vector<double> times;
    std::istringstream lines(frames.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            times.push_back(std::stod(line));
    EXPECT_EQ(static_cast<int64_t>(times.size()), (first + second) / 2) << errors;
    for (size_t i = 1; i < times.size(); ++i)
        ASSERT_NEAR(times[i] - times[i - 1], kFrameSeconds, 1e-3) << "picture " << i << " does not follow the one before";
    const std::vector<int64_t> clocks = PackClocks(ReadText(file));
    for (size_t i = 1; i < clocks.size(); ++i)
        ASSERT_GT(clocks[i], clocks[i - 1]) << "pack " << i << "'s clock goes back";

    // A chapter for each cell's entry point (at its start), the second behind the first cell's
    // VOBUs where its own start lies in its first VOBU.
    const std::string chapters = ReadText(fs::path(file).replace_extension(".ffmeta"));
    EXPECT_THAT(chapters, HasSubstr("title=Highlights\n"));
    const size_t second_start = chapters.find("START=", chapters.find("START=") + 1);
    ASSERT_NE(second_start, std::string::npos) << chapters;
    const double expected = ((first - secondStart) * kNtscFieldTicks + 0.5 * 27e6) / 27e6;
    EXPECT_NEAR(std::stod(chapters.substr(second_start + 6)) / 90000, expected, 1e-4) << chapters;
}

// A cut inside a VOB, where an audio frame straddles the VOBU boundary at both ends, in each
// kind of audio that cuts mid-frame: the play list's file decodes without a complaint in any
// stream, its audio frames are the program's own, whole, at their own times, and dvdauthor takes it.
struct CutCase {
    const char* fixture;
    const char* videoFormat;  // for dvdauthor
    int64_t fieldTicks;
    double from, to;  // seconds into the VOB
};

void PrintTo(const CutCase& cut, std::ostream* out) { *out << cut.fixture << " " << cut.from << "-" << cut.to << " s"; }

class ExtractCut : public ExtractFiles, public ::testing::WithParamInterface<CutCase> {
protected:
    // Each audio packet ffprobe reads: its time and size.
    static std::vector<std::string> AudioPackets(const fs::path& file)
    {
        const ProcessResult probed = RunProcess({"/usr/bin/env", "ffprobe", "-v", "quiet", "-select_streams", "a:0",
                                                 "-show_entries", "packet=pts_time,size", "-of", "csv=p=0", file.string()});
        EXPECT_EQ(probed.status, 0);
        std::vector<std::string> packets;
        std::istringstream lines(probed.out);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                packets.push_back(line);
        return packets;
    }
};

TEST_P(ExtractCut, TheAudioIsCutToWholeFrames)
{
    const CutCase& cut = GetParam();
    const std::string recording = m_scratch / "cut";
    ASSERT_EQ(Rtav({"record", recording, Fixture(cut.fixture), "-q"}).status, 0);
    const std::string item = "1.1@" + std::to_string(cut.from) + "-" + std::to_string(cut.to);
    const ProcessResult created = Rtav({"playlist", "create", recording, item});
    ASSERT_EQ(created.status, 0) << created.err;
    auto extract = [&](const std::string& name, std::vector<std::string> more) {
        const std::string file = m_scratch / name;
        more.insert(more.begin(), {"extract", recording, "-o", file});
        const ProcessResult extracted = Rtav(more);
        EXPECT_EQ(extracted.status, 0) << extracted.err;
        return file;
    };
    const std::string program = extract("program.mpg", {});
    const std::string raw = extract("raw.mpg", {"--playlist", "1", "--raw"});
    const std::string file = extract("cut.mpg", {"--playlist", "1"});

    // The recording's own packs break audio frames at both ends of the cut.
    EXPECT_NE(DecodeErrors(raw), "");
    const int64_t fields = VobuFields(recording, "1", cut.to - 1e-6, cut.fieldTicks).second -
                           VobuFields(recording, "1", cut.from, cut.fieldTicks).first;
    // Every picture of the VOBUs taken is there, and every one the recording's own packs decode
    // to does (an open group's leading B pictures lean on the VOBU before the cut), now with no
    // complaint in any stream.
    auto count = [](const std::string& of, const std::string& what) {
        const ProcessResult counted = RunProcess({"/usr/bin/env", "ffprobe", "-v", "quiet", "-count_" + what, "-select_streams",
                                                  "v:0", "-show_entries", "stream=nb_read_" + what, "-of", "csv=p=0", of});
        return std::atoi(counted.out.c_str());
    };
    EXPECT_EQ(count(file, "packets"), fields / 2);
    EXPECT_EQ(DecodedFrames(file), count(raw, "frames")) << DecodeErrors(file);
    const std::vector<std::string> whole = AudioPackets(program), kept = AudioPackets(file);
    ASSERT_FALSE(kept.empty());
    EXPECT_NE(std::search(whole.begin(), whole.end(), kept.begin(), kept.end()), whole.end())
        << "the cut's audio is not a run of the program's frames: " << ::testing::PrintToString(kept);
    EXPECT_EQ(fs::file_size(file) % 2048, 0u);
    EXPECT_EQ(fs::file_size(file), fs::file_size(raw));

    if (RunCommand("command -v dvdauthor >/dev/null").status != 0)
        GTEST_SKIP() << "dvdauthor is not installed";
    const ProcessResult authored = RunProcess({"/usr/bin/env", std::string("VIDEO_FORMAT=") + cut.videoFormat, "dvdauthor",
                                               "-o", m_scratch / "dvd", "-t", file});
    EXPECT_EQ(authored.status, 0) << authored.err;
    EXPECT_TRUE(fs::exists(m_scratch / "dvd/VIDEO_TS/VTS_01_1.VOB"));
}

INSTANTIATE_TEST_SUITE_P(Sources, ExtractCut,
                         ::testing::Values(CutCase{"ntsc_mp2.mpg", "NTSC", kNtscFieldTicks, 0.7, 1.3},
                                           CutCase{"pal_ac3.mpg", "PAL", kPalFieldTicks, 0.7, 1.3}),
                         [](const auto& info) { return std::string(info.param.videoFormat) + "_" +
                                                       fs::path(info.param.fixture).stem().string(); });

// dvdauthor builds a DVD-Video title of an extracted program: its VOBUs open with navigation
// packs. The recording's own packs (--raw) it does not take, and they are the movie file's bytes.
TEST_F(ExtractFiles, DvdauthorAcceptsTheProgramStream)
{
    const std::string file = m_scratch / "one.mpg";
    ASSERT_EQ(Extract({"--program", "1", "-o", file}).status, 0);
    const std::string raw = m_scratch / "raw.mpg";
    ASSERT_EQ(Extract({"--program", "1", "-o", raw, "--raw"}).status, 0);
    const std::string movie = ReadText(fs::path(m_recording) / "DVD_RTAV/VR_MOVIE.VRO");
    EXPECT_TRUE(ReadText(raw) == movie.substr(0, fs::file_size(raw)));
    EXPECT_EQ(fs::file_size(raw), fs::file_size(file));
    EXPECT_EQ(DecodedFrames(file), kSourceFrames);
    if (RunCommand("command -v dvdauthor >/dev/null").status != 0)
        GTEST_SKIP() << "dvdauthor is not installed";
    auto author = [&](const std::string& input, const std::string& dvd) {
        return RunProcess({"/usr/bin/env", "VIDEO_FORMAT=NTSC", "dvdauthor", "-o", m_scratch / dvd, "-t", input});
    };
    const ProcessResult authored = author(file, "dvd");
    ASSERT_EQ(authored.status, 0) << authored.err;
    EXPECT_TRUE(fs::exists(m_scratch / "dvd/VIDEO_TS/VTS_01_1.VOB"));
    EXPECT_TRUE(fs::exists(m_scratch / "dvd/VIDEO_TS/VTS_01_0.IFO"));
    int vobus = 0;
    const size_t at = authored.err.rfind("STAT: VOBU ");
    ASSERT_NE(at, std::string::npos) << authored.err;
    EXPECT_EQ(std::sscanf(authored.err.c_str() + at, "STAT: VOBU %d", &vobus), 1);
    EXPECT_GT(vobus, 0);
    const ProcessResult refused = author(raw, "dvd-raw");
    EXPECT_NE(refused.status, 0);
    EXPECT_THAT(refused.err, HasSubstr("no VOBUs found"));
}

}  // namespace
}  // namespace tooltest

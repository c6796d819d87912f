// `rtav record DEST -`: a program stream piped from ffmpeg into the installed tool, as users run
// it, with the progress of a stream of unknown length; and what `record` reports of a write:
// --json, plurals, the note on --lpcm where it does not apply.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "InstalledTool.h"
#include "recording/FarApartStreams.h"

namespace tooltest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using nlohmann::json;
namespace fs = std::filesystem;

// For the tests that need ffmpeg at the other end of the pipe. Those further down that use
// InstalledTool directly are not skipped by this set-up when ffmpeg is absent.
class StdinRecord : public InstalledTool {
protected:
    void SetUp() override
    {
        InstalledTool::SetUp();
        if (!Installed("ffmpeg"))
            GTEST_SKIP() << "ffmpeg is not installed";
    }

    // ffmpeg's program stream of the test inputs, piped into `rtav record` with `arguments`.
    ProcessResult Pipe(const std::string& ffmpegOutput, const std::string& arguments)
    {
        // A shell pipeline normally ends with the status of its last command, so the result's
        // status is that of rtav and not of ffmpeg. A pipe has no file extension to choose a
        // format by, so -f vob names it. The caller quotes the paths in `arguments` itself.
        return Shell("ffmpeg -hide_banner -loglevel error " + std::string(kFfmpegTestInputs) + " " + ffmpegOutput +
                     " -f vob - | '" + Tool() + "' record " + arguments);
    }

    // Reads the recording back through the tool. If the command fails, the test continues into the
    // parser, which throws on empty output and so fails the test as well.
    json Info(const std::string& folder)
    {
        const ProcessResult info = Rtav({"info", folder, "--json"});
        EXPECT_EQ(info.status, 0) << info.err;
        return json::parse(info.out);
    }
};

TEST_F(StdinRecord, FfmpegPipedIntoRecordWritesARecordingThatChecks)
{
    const std::string out = m_scratch / "out";
    const ProcessResult recorded = Pipe("-target ntsc-dvd -aspect 4:3", "'" + out + "' - --title Piped --json");
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    // Not a terminal: plain lines, with the bytes read and the time recorded, as the length of a
    // pipe is not known.
    EXPECT_THAT(recorded.err, ::testing::ContainsRegex("VOB 1 of 1: 60 pictures, [0-9.]+ MB read, 0:02 recorded"));

    // The whole standard output is parsed, so progress lines and notes must stay on standard
    // error.
    const json written = json::parse(recorded.out);
    EXPECT_EQ(written["destination"], out + "/DVD_RTAV");
    // The sizes are asserted before the elements are used, because indexing a constant JSON array
    // past its end is undefined.
    ASSERT_EQ(written["programs"].size(), 1u);
    const json& program = written["programs"][0];
    EXPECT_EQ(program["number"], 1);
    EXPECT_EQ(program["title"], "Piped");
    // 60 pictures of 1001/30000 s last 2.002 s. One picture more or less would shift this by about
    // 0.033 s, far beyond the tolerance.
    EXPECT_NEAR(program["duration"].get<double>(), 60 * 1001 / 30000.0, 0.001);
    ASSERT_EQ(program["vobs"].size(), 1u);
    // A sector is 2048 bytes, so the two figures must agree exactly.
    EXPECT_EQ(program["vobs"][0]["bytes"], program["vobs"][0]["sectorCount"].get<uint64_t>() * 2048);
    // The recording is new and holds one program, so the program's bytes are the whole file.
    EXPECT_EQ(program["bytes"], fs::file_size(fs::path(out) / "DVD_RTAV/VR_MOVIE.VRO"));

    const ProcessResult checked = Rtav({"check", out});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    const json info = Info(out);
    EXPECT_EQ(info["programs"][0]["duration"], program["duration"]);
    // DecodedFrames gives -1 when decoding fails or prints anything, so this also requires a
    // decode without messages.
    EXPECT_GE(DecodedFrames((fs::path(out) / "DVD_RTAV/VR_MOVIE.VRO").string()), 60);
}

TEST_F(StdinRecord, BesideAFileAndIntoARecordingAlreadyThere)
{
    const std::string out = m_scratch / "out";
    // Takes program number 1, so the two sources of the next command become 2 and 3.
    ASSERT_EQ(Rtav({"record", out, Fixture("ntsc_mp2.mpg"), "-q"}).status, 0);
    // The file comes before the pipe on the command line, and the programs must keep that order.
    const ProcessResult recorded = Pipe("-target pal-dvd -aspect 16:9", "'" + out + "' '" + Fixture("pal_ac3.mpg") + "' - --json");
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const json written = json::parse(recorded.out);
    ASSERT_EQ(written["programs"].size(), 2u);
    EXPECT_EQ(written["programs"][0]["number"], 2);
    EXPECT_EQ(written["programs"][0]["title"], "pal_ac3");
    EXPECT_EQ(written["programs"][1]["number"], 3);
    EXPECT_EQ(written["programs"][1]["title"], "") << "standard input gives no name";
    EXPECT_EQ(Info(out)["programs"].size(), 3u);
    EXPECT_EQ(Rtav({"check", out}).status, 0);
}

TEST_F(StdinRecord, WhatIsNoProgramStreamIsNamedAndNothingIsWritten)
{
    const std::string out = m_scratch / "out";
    // Written out instead of calling Pipe, which would add -f vob and turn the output into a
    // program stream.
    const ProcessResult refused = Shell("ffmpeg -hide_banner -loglevel error " + std::string(kFfmpegTestInputs) +
                                        " -c:v mpeg2video -c:a mp2 -f matroska - | '" + Tool() + "' record '" + out +
                                        "' -");
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("rtav: adding standard input: "));
    EXPECT_THAT(refused.err, HasSubstr("a Matroska file (MKV, WebM)"));
    EXPECT_THAT(refused.err, HasSubstr("(code 0xA0000009)"));
    EXPECT_FALSE(fs::exists(out));
    // Nothing at all on standard input is refused the same way.
    const ProcessResult empty = Rtav({"record", out, "-"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_THAT(empty.err, HasSubstr("the source is empty or cannot be read"));
    // Checked again because the second command was given the same destination.
    EXPECT_FALSE(fs::exists(out));
}

// Standard input cannot be read at two places: audio stored far behind its video is refused, with
// why and what to do, rather than queued without bound; the same bytes from a file record.
TEST_F(InstalledTool, AudioFarBehindItsVideoOnStandardInputSaysWhyAndTheFileRecords)
{
    TestFolder scratch;
    const fs::path late = scratch.path() / "late.mpg";
    WriteBytes(late, AudioMovedBehind(LongSource(100), 20));
    const std::string piped = (scratch.path() / "piped").string();
    // The redirection makes standard input the file itself rather than a pipe. The refusal is
    // still expected, so it follows from the source being given as "-".
    const ProcessResult refused = Shell("'" + Tool() + "' record '" + piped + "' - -q < '" + late.string() + "'");
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("the audio lies more than 32 MB behind its video in the stream; record from a "
                                       "file, or remultiplex it with ffmpeg -c copy -f vob"));
    EXPECT_FALSE(fs::exists(piped));
    const std::string fromFile = (scratch.path() / "file").string();
    // The same file, now given by its name, which lets the tool read video and audio at separate
    // positions.
    const ProcessResult recorded = Rtav({"record", fromFile, late.string(), "-q"});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    ExpectCheckerClean(fromFile);
}

TEST_F(InstalledTool, StandardInputIsReadOnce)
{
    const ProcessResult twice = Rtav({"record", m_scratch / "out", "-", "-"});
    // An error of the command line, hence 2 and not the 1 of a refused source; no input has to be
    // supplied for it.
    EXPECT_EQ(twice.status, 2);
    EXPECT_THAT(twice.err, HasSubstr("rtav: '-' (standard input) can be read once"));
}

TEST_F(InstalledTool, RecordJsonOfFilesAndPluralsOfTheSummary)
{
    const std::string out = m_scratch / "out";
    const ProcessResult one = Rtav({"record", out, Fixture("ntsc_mp2.mpg")});
    ASSERT_EQ(one.status, 0) << one.err;
    // Compares the whole standard output, so anything else printed there fails the test.
    EXPECT_EQ(one.out, "Recorded 1 program in " + out + "/DVD_RTAV\n");
    const ProcessResult two = Rtav({"record", out, Fixture("pal_ac3.mpg"), "--video", Fixture("ntsc.m2v"), "--audio",
                                    Fixture("tone.ac3"), "--title", "Tone"});
    ASSERT_EQ(two.status, 0) << two.err;
    // Counts the programs added by this command, not the three that the recording now holds. The
    // --video and --audio pair makes one program.
    EXPECT_EQ(two.out, "Recorded 2 programs in " + out + "/DVD_RTAV\n");

    const ProcessResult written = Rtav({"record", out, Fixture("ntsc_lpcm.mpg"), "--json", "-q"});
    ASSERT_EQ(written.status, 0) << written.err;
    const json document = json::parse(written.out);
    ASSERT_EQ(document["programs"].size(), 1u);
    // One program, then two, then this one: the number continues from what the recording already
    // holds.
    EXPECT_EQ(document["programs"][0]["number"], 4);
    EXPECT_EQ(document["programs"][0]["title"], "ntsc_lpcm");
    const ProcessResult info = Rtav({"info", out, "--json"});
    // Counted from zero, so this is the fourth VOB, the one just written, as each program here has
    // one. It is copied out of the parsed document, which is gone at the end of the statement.
    const json vob = json::parse(info.out)["vobs"][3];
    EXPECT_EQ(document["programs"][0]["vobs"][0]["number"], vob["number"]);
    EXPECT_EQ(document["programs"][0]["vobs"][0]["startSector"], vob["startSector"]);
    EXPECT_EQ(document["programs"][0]["bytes"], vob["bytes"]);
}

// --lpcm converts MPEG audio only; on AC-3 and LPCM audio it says so, and records the audio as it is.
TEST_F(InstalledTool, LpcmOnAudioItDoesNotApplyToSaysSo)
{
    struct Case {
        // The arguments that follow the destination: one file, or a pair of elementary streams
        // with their options.
        std::vector<std::string> source;
        const char* note;      // nullptr: none
        const char* recorded;  // the recorded audio's coding
    };
    // The first three sources are not MPEG audio and must bring the note; the last is, and must be
    // converted without one.
    const std::vector<Case> cases = {
        {{Fixture("pal_ac3.mpg")}, "its audio is AC-3, which is recorded as it is", "AC-3"},
        {{Fixture("ntsc_lpcm.mpg")}, "its audio is LPCM, which is recorded as it is", "LPCM"},
        {{"--video", Fixture("ntsc.m2v"), "--audio", Fixture("tone.ac3")}, "its audio is AC-3", "AC-3"},
        {{Fixture("ntsc_mp2.mpg")}, nullptr, "LPCM"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // A new folder for each case, so that the first stream set read below belongs to this
        // source.
        const std::string out = m_scratch / ("out" + std::to_string(i));
        std::vector<std::string> args{"record", out};
        args.insert(args.end(), cases[i].source.begin(), cases[i].source.end());
        args.push_back("--lpcm");
        const ProcessResult recorded = Rtav(args);
        // Ends the whole test at the first source that fails to record, as the later checks need
        // its output.
        ASSERT_EQ(recorded.status, 0) << recorded.err;
        if (cases[i].note) {
            EXPECT_THAT(recorded.err, HasSubstr("rtav: note: --lpcm does not apply to "));
            EXPECT_THAT(recorded.err, HasSubstr(cases[i].note));
        } else {
            // Looks for the bare option name, so a note in any other wording is caught too.
            EXPECT_THAT(recorded.err, Not(HasSubstr("--lpcm")));
        }
        const json info = json::parse(Rtav({"info", out, "--json"}).out);
        // For the MPEG audio source, LPCM here proves the conversion; for the others, the source's
        // own coding proves that the audio was left alone. The index tells which case failed.
        EXPECT_EQ(info["streamSets"][0]["audio"][0]["coding"], cases[i].recorded) << i;
    }
}

}  // namespace
}  // namespace tooltest

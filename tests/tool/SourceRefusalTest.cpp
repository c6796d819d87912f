// Badly prepared sources, made with ffmpeg the way users make them, refused by the installed
// tool with the value found, the values allowed and a remedy, under the codes hosts rely on; a
// foreign file is named for what it is. Nothing is created at the destination.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "InstalledTool.h"

namespace tooltest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

// How the made file is given to `rtav record`.
enum class GivenAs { ProgramStream, Video, Audio };

// One row of the table below. The pointers hold string literals, so a row can be copied freely by
// the parameter generator and stays valid for the whole run.
struct Refusal {
    const char* name;
    // Put into a shell command without quotes, so that the shell splits it into separate options;
    // a value with spaces would need quotes of its own.
    const char* ffmpegOutput;  // ffmpeg's options after the test inputs
    const char* file;
    GivenAs givenAs;
    const char* encoder;  // needed beyond ffmpeg's own, or ""
    // Compared as text inside "(code ...)", so letter case and leading zeros must match what the
    // tool prints.
    const char* code;
    // Every one of these must occur somewhere in the standard error; their order is not checked.
    std::vector<const char*> particulars;
};

// Names the case in CTest's list, not its bytes.
void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

// Builds the table on the first call, so it is complete whenever the parameter generator asks for
// it, whatever the order of static initialisation.
const std::vector<Refusal>& Refusals()
{
    // A row about one property keeps the others at values that the tool takes, so that the
    // expected code can have one cause only. VariableRate leaves out -maxrate, and the stream then
    // declares 0x3FFFF in MPEG's units of 400 bit/s: 262143 * 400 = 104857200, the 104.9 Mbit/s
    // looked for. Each row also names its format with -f or -target, as ffmpeg would otherwise
    // choose one by the file's extension.
    static const std::vector<Refusal> cases = {
        {"VariableRate", "-c:v mpeg2video -b:v 5M -aspect 4:3 -ac 2 -c:a mp2 -b:a 192k -f vob", "vbr.mpg",
         GivenAs::ProgramStream, "", "0xA0000016",
         {"declares 104.9 Mbit/s", "0x3FFFF", "variable rate", "ffmpeg writes when it is given no -maxrate",
          "at most 9.8 Mbit/s", "-bufsize 1835k"}},
        {"AspectThreeToTwo", "-c:v mpeg2video -b:v 5M -maxrate 9M -bufsize 1835k -aspect 3:2 -ac 2 -c:a mp2 -f vob",
         "aspect.mpg", GivenAs::ProgramStream, "", "0xA0000018",
         {"display aspect ratio is 3:2", "takes 4:3 or 16:9",
          "720x480, 704x480, 544x480, 480x480, 352x480 or 352x240", "-aspect 16:9"}},
        {"PictureSize", "-s 640x480 -c:v mpeg2video -b:v 5M -maxrate 9M -bufsize 1835k -aspect 4:3 -ac 2 -c:a mp2 -f vob",
         "size.mpg", GivenAs::ProgramStream, "", "0xA0000017",
         {"pictures are 640x480", "525-line (29.97 Hz) MPEG-2 video is 720x480", "-s 720x480"}},
        {"FrameRate", "-r 24000/1001 -c:v mpeg2video -b:v 5M -maxrate 9M -bufsize 1835k -aspect 4:3 -ac 2 -c:a mp2 -f vob",
         "film.mpg", GivenAs::ProgramStream, "", "0xA0000015",
         {"frame rate is 23.976 Hz (24000/1001)", "29.97 Hz (30000/1001, 525 lines) or 25 Hz", "-r 30000/1001"}},
        {"SamplingFrequency", "-c:v mpeg2video -b:v 5M -maxrate 9M -bufsize 1835k -aspect 4:3 -ar 44100 -ac 2 -c:a mp2 -f vob",
         "cd.mpg", GivenAs::ProgramStream, "", "0xA000002A", {"sampled at 44100 Hz", "takes 48000 Hz", "-ar 48000"}},
        {"Mp3Audio", "-c:v mpeg2video -b:v 5M -maxrate 9M -bufsize 1835k -aspect 4:3 -ac 2 -c:a libmp3lame -f vob",
         "mp3.mpg", GivenAs::ProgramStream, "libmp3lame", "0xA0000029", {"Layer III (MP3)", "takes Layer II", "-c:a mp2"}},
        {"Ac3Rate", "-c:v mpeg2video -b:v 5M -maxrate 8M -bufsize 1835k -aspect 4:3 -ac 2 -c:a ac3 -b:a 640k -f vob",
         "loud.mpg", GivenAs::ProgramStream, "", "0xA000002B", {"AC-3 audio is 640 kbit/s", "64 to 448 kbit/s"}},
        {"TransportStream", "-c:v mpeg2video -c:a mp2 -f mpegts", "broadcast.ts", GivenAs::ProgramStream, "",
         "0xA0000009", {"an MPEG transport stream", "188 bytes", "-c copy -f vob"}},
        {"Wav", "-vn -c:a pcm_s16le -f wav", "sound.wav", GivenAs::ProgramStream, "", "0xA0000009",
         {"a WAV file", "not an MPEG program stream", "-target ntsc-dvd"}},
        {"WavAsAudio", "-vn -c:a pcm_s16le -f wav", "sound.wav", GivenAs::Audio, "", "0xA0000009",
         {"a WAV file", "not an MPEG audio or AC-3 elementary stream", "-c:a ac3"}},
        {"Matroska", "-c:v mpeg2video -c:a mp2 -f matroska", "film.mkv", GivenAs::ProgramStream, "", "0xA0000009",
         {"a Matroska file (MKV, WebM)", "-target ntsc-dvd"}},
        // Its MPEG-2 video would pass for an elementary stream to a parser that skips what it
        // does not know.
        {"MatroskaAsVideo", "-c:v mpeg2video -c:a mp2 -f matroska", "film.mkv", GivenAs::Video, "", "0xA0000009",
         {"a Matroska file (MKV, WebM), not an MPEG video elementary stream", "-f mpeg2video"}},
        {"Mp4", "-c:v mpeg2video -c:a mp2 -f mp4", "film.mp4", GivenAs::ProgramStream, "", "0xA0000009",
         {"an MP4 or QuickTime file"}},
        {"Avi", "-c:v mpeg2video -c:a mp2 -f avi", "film.avi", GivenAs::ProgramStream, "", "0xA0000009",
         {"an AVI file"}},
        {"AudioOnlyProgramStream", "-vn -ac 2 -c:a mp2 -f vob", "radio.mpg", GivenAs::ProgramStream, "", "0xA0000009",
         {"a program stream without video (audio only)"}},
        {"VideoOnlyProgramStream", "-an -c:v mpeg2video -b:v 5M -maxrate 9M -bufsize 1835k -aspect 4:3 -f vob",
         "silent.mpg", GivenAs::ProgramStream, "", "0xA0000009", {"with video but no audio", "anullsrc"}},
        {"AudioStream", "-vn -ac 2 -c:a mp2 -f mp2", "tone.mp2", GivenAs::ProgramStream, "", "0xA0000009",
         {"an MPEG audio elementary stream, not an MPEG program stream", "-f vob"}},
        {"ProgramStreamAsVideo", "-target ntsc-dvd -aspect 4:3", "dvd.mpg", GivenAs::Video, "", "0xA0000009",
         {"an MPEG program stream, not an MPEG video elementary stream", "record it as a program stream"}},
        {"H264", "-an -c:v libx264 -f h264", "film.h264", GivenAs::ProgramStream, "libx264", "0xA0000009",
         {"an H.264 (AVC) video elementary stream", "-target ntsc-dvd"}},
        {"H264AsVideo", "-an -c:v libx264 -f h264", "film.h264", GivenAs::Video, "libx264", "0xA0000009",
         {"an H.264 (AVC) video elementary stream, not an MPEG video elementary stream"}},
        {"H264InProgramStream", "-c:v libx264 -ac 2 -c:a mp2 -f vob", "h264.mpg", GivenAs::ProgramStream, "libx264",
         "0xA0000009", {"a program stream of H.264 (AVC) video"}},
        {"H265", "-an -c:v libx265 -f hevc", "film.hevc", GivenAs::ProgramStream, "libx265", "0xA0000009",
         {"an H.265 (HEVC) video elementary stream"}},
    };
    return cases;
}

// Adds the parameter through WithParamInterface because InstalledTool is already a test fixture;
// TestWithParam would bring in a second ::testing::Test base.
class SourceRefusal : public InstalledTool, public ::testing::WithParamInterface<Refusal> {
protected:
    void SetUp() override
    {
        // This override replaces the base's set-up, so it has to be called here, before the base's
        // helpers are used.
        InstalledTool::SetUp();
        if (!Installed("ffmpeg"))
            GTEST_SKIP() << "ffmpeg is not installed";
        // An empty string ends the condition at its first character, and HasEncoder is not asked.
        // The field must therefore be "" and not a null pointer when a row needs no further
        // encoder.
        if (*GetParam().encoder && !HasEncoder(GetParam().encoder))
            GTEST_SKIP() << "ffmpeg has no " << GetParam().encoder;
    }

    // Encodes the test inputs into the scratch folder and returns the file's path. ASSERT cannot
    // be used in a function that returns a value, so after a failed encode the path is still
    // returned and the test goes on to fail at the later checks too.
    std::string Make(const std::string& file, const std::string& output)
    {
        const std::string path = m_scratch / file;
        const ProcessResult made =
            Shell("ffmpeg -hide_banner -loglevel error -y " + std::string(kFfmpegTestInputs) + " " + output + " '" + path + "'");
        // ffmpeg's own message is printed with the failure, which tells a broken encode from a
        // wrong refusal.
        EXPECT_EQ(made.status, 0) << made.err;
        return path;
    }

    // Builds the command line for the way the file is given. An elementary stream needs a partner,
    // which comes from the test data, so the made file is the one to be refused.
    ProcessResult Record(const std::string& destination, const std::string& path, GivenAs givenAs)
    {
        switch (givenAs) {
        case GivenAs::Video: return Rtav({"record", destination, "--video", path, "--audio", Fixture("tone.mp2")});
        case GivenAs::Audio: return Rtav({"record", destination, "--video", Fixture("ntsc.m2v"), "--audio", path});
        // Leaves the switch for the plain form below. With no default label, compilers can warn
        // when an enumerator is added and not handled here.
        case GivenAs::ProgramStream: break;
        }
        return Rtav({"record", destination, path});
    }
};

TEST_P(SourceRefusal, SaysWhatWasFoundWhatIsAllowedAndWhatToDo)
{
    const Refusal& c = GetParam();
    const std::string path = Make(c.file, c.ffmpegOutput);
    // Only named, not created: the last check of this test depends on the folder not being there
    // beforehand.
    const std::string destination = m_scratch / "out";
    const ProcessResult refused = Record(destination, path, c.givenAs);
    // A refused source ends with 1, while a wrong command line, such as standard input named
    // twice, ends with 2.
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_THAT(refused.err, HasSubstr("rtav: adding "));
    // The newline in the pattern requires the code to be the last thing on its line.
    EXPECT_THAT(refused.err, HasSubstr(std::string("(code ") + c.code + ")\n"));
    for (const char* words : c.particulars)
        EXPECT_THAT(refused.err, HasSubstr(words));
    // This general wording would hide what the file really is, so it must not appear even beside
    // the right particulars.
    EXPECT_THAT(refused.err, Not(HasSubstr("cannot be read as MPEG")));
    EXPECT_FALSE(fs::exists(destination)) << "a refused source leaves nothing behind";
}

// Each row's name becomes the last part of its test's name. GoogleTest takes only letters, digits
// and underscores there and needs every name to be unique, hence WavAsAudio beside Wav.
INSTANTIATE_TEST_SUITE_P(Sources, SourceRefusal, ::testing::ValuesIn(Refusals()),
                         [](const auto& info) { return std::string(info.param.name); });

// The remedy a refusal suggests works: the source encoded again with the -maxrate and -bufsize
// it names records, and the recording passes the checker.
TEST_F(InstalledTool, TheSuggestedMaximumRateRecords)
{
    if (!Installed("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::string variable = m_scratch / "vbr.mpg";
    // Shared by both encodes, so that they differ in nothing but the two options taken from the
    // message. AC-3 at 448 kbit/s is the highest rate the tool takes, which leaves the video the
    // least room.
    const std::string common = "ffmpeg -hide_banner -loglevel error -y " + std::string(kFfmpegTestInputs) +
                               " -c:v mpeg2video -b:v 5M -aspect 4:3 -ac 2 -c:a ac3 -b:a 448k";
    ASSERT_EQ(Shell(common + " -f vob '" + variable + "'").status, 0);
    // The refusal leaves this folder absent, so the same path can serve for the recording further
    // down.
    const ProcessResult refused = Rtav({"record", m_scratch / "out", variable});
    ASSERT_EQ(refused.status, 1);
    // "... -maxrate RATE -bufsize SIZE ..."
    const size_t at = refused.err.find("-maxrate ");
    // Must come before the substr below, which throws when given npos.
    ASSERT_NE(at, std::string::npos) << refused.err;
    // Splits the message at white space into option, value, option, value. Punctuation attached to
    // a value would stay in it and reach the ffmpeg command.
    std::istringstream words(refused.err.substr(at));
    std::string maxrate, rate, bufsize, size;
    words >> maxrate >> rate >> bufsize >> size;
    // Finding the second option in its place shows that the words on either side of it are the two
    // values.
    ASSERT_EQ(bufsize, "-bufsize") << refused.err;
    // Beside 448 kbit/s of AC-3 the packs carry less than the 9.8 Mbit/s MPEG-2 allows.
    EXPECT_THAT(refused.err, HasSubstr("beside this audio"));
    // A comparison of text: it rejects the video's own limit in this one spelling.
    EXPECT_NE(rate, "9.8M");
    const std::string fixed = m_scratch / "fixed.mpg";
    // The values go back to ffmpeg exactly as printed, so the message must spell them in ffmpeg's
    // syntax.
    ASSERT_EQ(Shell(common + " -maxrate " + rate + " -bufsize " + size + " -f vob '" + fixed + "'").status, 0);
    const ProcessResult recorded = Rtav({"record", m_scratch / "out", fixed, "-q"});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const ProcessResult checked = Rtav({"check", m_scratch / "out"});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
}

}  // namespace
}  // namespace tooltest

// Sources less tidy than an authoring tool's, recorded through the public interface: junk or
// long user data before a picture, a damaged first picture, program streams cut at pack
// boundaries, video that runs on into zeros, groups of 1 and 300 frames. Every write ends,
// under a file-size limit that turns a write without end into a failure; what is recorded
// checks and decodes to the source's pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "TestHandle.h"
#include "VroCheck.h"
#include "rtav/rtav.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kFileSizeLimit = 24u << 20;  // far beyond what any of these sources fills

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Frames ffmpeg decodes from a file's first video stream.
int DecodedFrames(const fs::path& file)
{
    const CommandResult r = RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                       "stream=nb_read_frames -of csv=p=0 " + Quoted(file));
    return r.status == 0 ? std::atoi(r.output.c_str()) : -1;
}

// What ffmpeg reports while it decodes a whole file.
std::string DecodeErrors(const fs::path& file)
{
    return RunCommand("ffmpeg -v error -i " + Quoted(file) + " -f null - 2>&1").output;
}

std::vector<uint8_t> WithBytesAt(std::vector<uint8_t> bytes, size_t at, const std::vector<uint8_t>& inserted)
{
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
    return bytes;
}

size_t Find(const std::vector<uint8_t>& bytes, std::vector<uint8_t> code, size_t from = 0)
{
    const auto it = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), code.begin(), code.end());
    return static_cast<size_t>(it - bytes.begin());
}

// One source: a program stream, or a video elementary stream with tone.mp2.
struct Made {
    fs::path file;
    bool programStream = false;
};

// The write of one source into `dir` in a child process under the file-size limit: its code,
// from RtavAddProgram when that refuses it.
int Record(const TestFolder& dir, const Made& source)
{
    return CodeUnderFileSizeLimit(kFileSizeLimit, [&] {
        Handle h;
        const std::wstring file = source.file.wstring();
        const std::wstring audio = TestData("tone.mp2").wstring();
        RtavPsFileSource ps{file.c_str()};
        RtavEsFileSource es{file.c_str(), audio.c_str()};
        const RtavSourceInfo info{sizeof info, source.programStream ? RTAV_SOURCE_PS_FILE : RTAV_SOURCE_ES_FILES,
                                  source.programStream ? static_cast<const void*>(&ps) : &es, 0, 0, nullptr};
        const RtavProgramInfo program{sizeof program, "awkward", nullptr};
        const RtavManufacturerInfo maker{sizeof maker, "RTAVTEST", 8, "", 0};
        const int added = RtavAddProgram(h, &program, &info);
        return added ? added : RtavWrite(h, &maker, dir.wide().c_str(), nullptr, 0);
    });
}

struct AwkwardCase {
    std::string name;
    std::function<Made(const TestFolder&)> make;
    int code;  // of the write; RTAV_E_SOURCE_UNREADABLE: refused or recorded
    // Pictures the recording leaves out on purpose: a group whose I picture lost its start code
    // cannot start the recording, which begins at the next I picture behind a sequence header.
    int framesLeftOut = 0;
};

void PrintTo(const AwkwardCase& c, std::ostream* os) { *os << c.name; }

Made Es(const TestFolder& dir, const std::vector<uint8_t>& bytes)
{
    Made m{dir / "source.m2v"};
    WriteBytes(m.file, bytes);
    return m;
}

Made PsCutAtPack(const TestFolder& dir, size_t pack)
{
    const std::vector<uint8_t> whole = ReadBytes(TestData("ntsc_mp2.mpg"));
    Made m{dir / "cut.mpg", true};
    WriteBytes(m.file, std::vector<uint8_t>(whole.begin() + static_cast<std::ptrdiff_t>(pack * 2048), whole.end()));
    return m;
}

// A two-second NTSC elementary stream with groups of `gop` frames, made by ffmpeg.
Made FfmpegGop(const TestFolder& dir, int gop)
{
    Made m{dir / "gop.m2v"};
    RunCommand("ffmpeg -v error -f lavfi -i testsrc2=size=720x480:rate=30000/1001:duration=2 -c:v mpeg2video "
               "-pix_fmt yuv420p -g " + std::to_string(gop) + " -bf " + (gop > 2 ? "2" : "0") +
               " -sc_threshold 1000000000 -b:v 4000k -maxrate 8000k -bufsize 1835k -aspect 4:3 -f mpeg2video " +
               Quoted(m.file));
    return m;
}

std::vector<AwkwardCase> Cases()
{
    const auto video = [] { return ReadBytes(TestData("ntsc.m2v")); };
    std::vector<AwkwardCase> cases = {
        {"junk_before_the_video",
         [=](const TestFolder& d) { return Es(d, WithBytesAt(video(), 0, std::vector<uint8_t>(3000, 0xFF))); }, 0},
        {"user_data_of_5000_bytes_after_a_gop_header",
         [=](const TestFolder& d) {
             const std::vector<uint8_t> v = video();
             const size_t second = Find(v, {0, 0, 1, 0xB8}, Find(v, {0, 0, 1, 0xB8}) + 4);
             std::vector<uint8_t> userData = {0, 0, 1, 0xB2};
             userData.resize(5004, 0x55);
             return Es(d, WithBytesAt(v, second + 8, userData));
         },
         0},
        {"first_picture_start_code_turned_slice",
         [=](const TestFolder& d) {
             std::vector<uint8_t> v = video();
             v[Find(v, {0, 0, 1, 0x00}) + 3] = 0x01;
             return Es(d, v);
         },
         0, 15},
        {"zeros_behind_the_video",
         [=](const TestFolder& d) {
             Made m = Es(d, video());
             fs::resize_file(m.file, fs::file_size(m.file) + (uint64_t{1} << 30));  // sparse
             return m;
         },
         RTAV_E_SOURCE_DAMAGED},
        {"ffmpeg_gop_1", [](const TestFolder& d) { return FfmpegGop(d, 1); }, 0},
        {"ffmpeg_gop_300", [](const TestFolder& d) { return FfmpegGop(d, 300); }, 0},
    };
    for (size_t pack : {1u, 3u, 10u, 25u, 50u, 75u, 150u, 200u, 250u, 280u, 290u})
        cases.push_back({"program_stream_cut_at_pack_" + std::to_string(pack),
                         [pack](const TestFolder& d) { return PsCutAtPack(d, pack); }, RTAV_E_SOURCE_UNREADABLE});
    return cases;
}

class AwkwardSources : public ::testing::TestWithParam<AwkwardCase> {};

TEST_P(AwkwardSources, EndAndRecordWhatTheSourceHolds)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const AwkwardCase& c = GetParam();
    TestFolder dir;
    const Made source = c.make(dir);
    const int code = Record(dir, source);
    const fs::path movie = dir / "DVD_RTAV" / "VR_MOVIE.VRO";
    if (c.code != 0 && code == c.code) {
        EXPECT_FALSE(fs::exists(dir / "DVD_RTAV" / "VR_MANGR.IFO"));
        return;
    }
    ASSERT_EQ(code, 0) << "refused with " << std::hex << code;
    const VroCheck::Report report = VroCheck::CheckRecording(dir / "DVD_RTAV");
    EXPECT_TRUE(report.ok()) << report.Describe();
    // Every picture the source holds, and no more bytes than its own and their packs' headers.
    EXPECT_EQ(DecodedFrames(movie), DecodedFrames(source.file) - c.framesLeftOut);
    EXPECT_LE(fs::file_size(movie), fs::file_size(source.file) + fs::file_size(TestData("tone.mp2")) + (64u << 10));
    if (DecodeErrors(source.file).empty()) {
        EXPECT_EQ(DecodeErrors(movie), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, AwkwardSources, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace

// Sources that start at awkward times or places, made with ffmpeg and recorded through the public
// interface. ffprobe's decoded frame times are the independent reading: the recording holds every
// picture that a decoder shows of the source, and each picture and audio frame keeps its source
// time plus one shift, to the 90 kHz tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "StreamInfos.h"
#include "TestFolder.h"
#include "TestHandle.h"
#include "VroCheck.h"
#include "rtav/rtav.h"

namespace {

namespace fs = std::filesystem;

const RtavManufacturerInfo kMaker{sizeof(RtavManufacturerInfo), "RTAVTEST", 8, "source timing", 13};
constexpr int64_t kMp2Frame = 1152 * 90000 / 48000;  // 90 kHz ticks
constexpr int64_t kTicks27MHz = 300;                  // per 90 kHz tick

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The tests' sources: NTSC MPEG-2 (GOP 15, two B pictures) with MP2 audio, as DVD program
// streams from ffmpeg. `video` adds encoder options; the video starts `lead` seconds after the
// audio; `preload` is the multiplexer's first time stamp, in microseconds.
struct Recipe {
    std::string video = "-bf 2 -b:v 4000k -maxrate 8000k";
    double seconds = 3;
    double lead = 0;
    int preload = 500000;
};

fs::path Generate(const fs::path& folder, const std::string& name, const Recipe& r)
{
    std::ostringstream command;
    command << "ffmpeg -v fatal -y -f lavfi -i testsrc2=size=720x480:rate=30000/1001:duration=" << r.seconds
            << " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" << r.seconds + r.lead
            << " -vf setpts=PTS+" << r.lead << "/TB -c:v mpeg2video -pix_fmt yuv420p -g 15 " << r.video
            << " -bufsize 1835k -aspect 4:3 -c:a mp2 -b:a 192k -ac 2 -f dvd -muxrate 10080k -packetsize 2048"
            << " -preload " << r.preload << " " << Quoted(folder / name);
    EXPECT_EQ(RunCommand(command.str()).status, 0) << command.str();
    return folder / name;
}

// The presentation times (90 kHz, as ffmpeg best knows them) of the frames it decodes from a
// file's video or audio ("v", "a"), in order.
std::vector<int64_t> FrameTimes(const fs::path& file, const char* kind)
{
    const CommandResult r = RunCommand(std::string("ffprobe -v quiet -select_streams ") + kind +
                                       " -show_entries frame=best_effort_timestamp -of csv=p=0 " + Quoted(file));
    std::vector<int64_t> times;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'))
            times.push_back(std::atoll(line.c_str()));  // frames without a time print N/A or nothing
    std::sort(times.begin(), times.end());
    return times;
}

// One elementary-stream packet of a program stream: its payload and 90 kHz time stamps.
struct Payload {
    std::vector<uint8_t> bytes;
    int64_t pts = INT64_MAX, dts = INT64_MAX;
};

int64_t TimeStampAt(const uint8_t* p)
{
    return (int64_t{p[0]} >> 1 & 7) << 30 | int64_t{p[1]} << 22 | (int64_t{p[2]} >> 1) << 15 | int64_t{p[3]} << 7 |
           p[4] >> 1;
}

// The payloads of an MPEG-2 program stream's PES packets, by stream id.
std::map<uint8_t, std::vector<Payload>> SplitPes(const std::vector<uint8_t>& s)
{
    std::map<uint8_t, std::vector<Payload>> streams;
    for (size_t i = 0; i + 6 <= s.size();) {
        if (s[i] != 0 || s[i + 1] != 0 || s[i + 2] != 1) {
            ++i;
            continue;
        }
        const uint8_t id = s[i + 3];
        if (id == 0xBA) {
            i += 14 + (s[i + 13] & 7);
            continue;
        }
        const size_t end = std::min(s.size(), i + 6 + (size_t{s[i + 4]} << 8 | s[i + 5]));
        if ((id & 0xE0) == 0xC0 || (id & 0xF0) == 0xE0) {
            Payload p;
            const uint8_t flags = s[i + 7] >> 6;
            if (flags & 2)
                p.pts = TimeStampAt(&s[i + 9]);
            if (flags == 3)
                p.dts = TimeStampAt(&s[i + 14]);
            p.bytes.assign(s.begin() + static_cast<std::ptrdiff_t>(i + 9 + s[i + 8]),
                           s.begin() + static_cast<std::ptrdiff_t>(end));
            streams[id].push_back(std::move(p));
        }
        i = end;
    }
    return streams;
}

// A host source function handing out payloads one by one, with their stamps in 27 MHz ticks.
struct HostPayloads {
    std::vector<Payload> payloads;
    size_t next = 0;
    bool stamped = true;

    static int RTAV_CALL Read(RtavSourceData* data)
    {
        auto* self = reinterpret_cast<HostPayloads*>(data->value);
        if (self->next == self->payloads.size()) {
            data->length = 0;
            return 1;
        }
        const Payload& p = self->payloads[self->next++];
        data->data = p.bytes.data();
        data->length = static_cast<uint32_t>(p.bytes.size());
        if (self->stamped) {
            data->pts = p.pts == INT64_MAX ? INT64_MAX : p.pts * kTicks27MHz;
            data->dts = p.dts == INT64_MAX ? INT64_MAX : p.dts * kTicks27MHz;
        }
        return 1;
    }
};

// A host function handing out a file's bytes in blocks.
struct HostBytes {
    std::vector<uint8_t> bytes;
    size_t position = 0;

    static int RTAV_CALL Read(RtavSourceData* data)
    {
        auto* self = reinterpret_cast<HostBytes*>(data->value);
        const size_t n = std::min<size_t>(5000, self->bytes.size() - self->position);
        data->data = self->bytes.data() + self->position;
        data->length = static_cast<uint32_t>(n);
        self->position += n;
        return 1;
    }
};

int Record(const TestFolder& dir, const RtavSourceInfo& source)
{
    Handle h;
    const RtavProgramInfo program{sizeof program, "timing", nullptr};
    if (const int e = RtavAddProgram(h, &program, &source))
        return e;
    return RtavWrite(h, &kMaker, dir.wide().c_str(), nullptr, 0);
}

int RecordFile(const TestFolder& dir, const fs::path& file)
{
    const std::wstring path = file.wstring();
    const RtavPsFileSource ps{path.c_str()};
    return Record(dir, {sizeof(RtavSourceInfo), RTAV_SOURCE_PS_FILE, &ps, 0, 0, nullptr});
}

int RecordPsCallback(const TestFolder& dir, const fs::path& file)
{
    HostBytes host{ReadBytes(file)};
    RtavPsCallbackSource ps{};
    ps.read = &HostBytes::Read;
    ps.value = reinterpret_cast<intptr_t>(&host);
    ps.video = NtscMpeg2Video();
    ps.audio = StereoMp2Audio();
    return Record(dir, {sizeof(RtavSourceInfo), RTAV_SOURCE_PS_CALLBACK, &ps, 0, 0, nullptr});
}

// The program stream's video and audio packets, from host functions with the packets' stamps.
int RecordEsCallback(const TestFolder& dir, const fs::path& file)
{
    auto streams = SplitPes(ReadBytes(file));
    HostPayloads video{std::move(streams[0xE0])}, audio{std::move(streams[0xC0])};
    RtavEsCallbackSource es{};
    es.videoRead = &HostPayloads::Read;
    es.videoValue = reinterpret_cast<intptr_t>(&video);
    es.video = NtscMpeg2Video();
    es.audioRead = &HostPayloads::Read;
    es.audioValue = reinterpret_cast<intptr_t>(&audio);
    es.audio = StereoMp2Audio();
    return Record(dir, {sizeof(RtavSourceInfo), RTAV_SOURCE_ES_CALLBACK, &es, 0, 0, nullptr});
}

fs::path Movie(const TestFolder& dir) { return dir / "DVD_RTAV" / "VR_MOVIE.VRO"; }

// The recording is sound, decodes without a complaint, and keeps the source's times: the
// pictures a decoder shows of the source, and the audio frames from the one under way when the
// first of them is shown, each at its source time plus one shift.
void ExpectRecordedAsTheSourcePlays(const TestFolder& dir, const fs::path& source)
{
    const VroCheck::Report report = VroCheck::CheckRecording(dir / "DVD_RTAV");
    EXPECT_TRUE(report.ok()) << report.Describe();
    EXPECT_EQ(RunCommand("ffmpeg -v error -i " + Quoted(Movie(dir)) + " -f null - 2>&1").output, "");
    const std::vector<int64_t> sourceVideo = FrameTimes(source, "v"), video = FrameTimes(Movie(dir), "v");
    const std::vector<int64_t> sourceAudio = FrameTimes(source, "a"), audio = FrameTimes(Movie(dir), "a");
    ASSERT_FALSE(sourceVideo.empty() || video.empty() || sourceAudio.empty() || audio.empty());
    ASSERT_EQ(video.size(), sourceVideo.size());
    const int64_t shift = video.front() - sourceVideo.front();
    for (size_t i = 0; i < video.size(); ++i)
        ASSERT_NEAR(video[i] - shift, sourceVideo[i], 1) << "picture " << i;
    std::vector<int64_t> kept;
    std::copy_if(sourceAudio.begin(), sourceAudio.end(), std::back_inserter(kept),
                 [&](int64_t t) { return t + kMp2Frame > sourceVideo.front(); });
    ASSERT_EQ(audio.size(), kept.size());
    for (size_t i = 0; i < audio.size(); ++i)
        ASSERT_NEAR(audio[i] - shift, kept[i], 1) << "audio frame " << i;
    EXPECT_NEAR(audio.front() - video.front(), kept.front() - sourceVideo.front(), 1);
}

// The sources are made once for the suite.
class SourceTiming : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!HaveFfmpeg())
            return;
        s_folder = new TestFolder;
        s_sources["zero"] = Generate(s_folder->path(), "zero.mpg", {.preload = 0});
        s_sources["second"] = Generate(s_folder->path(), "second.mpg", {.preload = 1000000});
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }
    void SetUp() override
    {
        if (!s_folder)
            GTEST_SKIP() << "ffmpeg is not installed";
    }

    static inline TestFolder* s_folder = nullptr;
    static inline std::map<std::string, fs::path> s_sources;
};

// A first video DTS of 0 is a time like any other: audio keeps its place (it was 5 to 33 ms
// off), from a file, from a host's program stream and from hosts that stamp from 0.
TEST_F(SourceTiming, AStartAtZeroKeepsTheAudioInPlace)
{
    const struct {
        const char* name;
        const char* source;
        std::function<int(const TestFolder&, const fs::path&)> record;
    } cases[] = {
        {"file at 0", "zero", RecordFile},
        {"file at 1 s", "second", RecordFile},
        {"host program stream at 0", "zero", RecordPsCallback},
        {"hosts stamping from 0", "zero", RecordEsCallback},
        {"hosts stamping from 1 s", "second", RecordEsCallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder dir;
        ASSERT_EQ(c.record(dir, s_sources[c.source]), 0);
        ExpectRecordedAsTheSourcePlays(dir, s_sources[c.source]);
    }
}

// The sequence extension's low_delay bit, as the first one in the file has it.
bool LowDelay(const std::vector<uint8_t>& s)
{
    for (size_t i = 0; i + 10 <= s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] == 0xB5 && s[i + 4] >> 4 == 1)
            return s[i + 9] >> 7;
    return false;
}

// low_delay pictures with PTS only: shown as they are decoded (they were a frame late).
TEST_F(SourceTiming, LowDelayPicturesAreNotDelayed)
{
    const fs::path source =
        Generate(s_folder->path(), "low_delay.mpg", {.video = "-bf 0 -flags +low_delay -b:v 4000k -maxrate 8000k"});
    ASSERT_TRUE(LowDelay(ReadBytes(source))) << "ffmpeg did not set low_delay";
    TestFolder dir;
    ASSERT_EQ(RecordFile(dir, source), 0);
    ExpectRecordedAsTheSourcePlays(dir, source);
}

// Audio that starts a second or two before the video: the frames before the first picture are
// dropped, so the first SCR is 0 and no audio arrives late (it came up to 2 s late).
TEST_F(SourceTiming, AudioBeforeTheVideoIsDropped)
{
    for (const double lead : {1.0, 2.0}) {
        SCOPED_TRACE(lead);
        const fs::path source =
            Generate(s_folder->path(), "early" + std::to_string(int(lead)) + ".mpg", {.lead = lead});
        const std::vector<int64_t> audio = FrameTimes(source, "a"), video = FrameTimes(source, "v");
        ASSERT_FALSE(audio.empty() || video.empty());
        ASSERT_GT(video.front() - audio.front(), (lead - 0.1) * 90000);
        TestFolder dir;
        ASSERT_EQ(RecordFile(dir, source), 0);
        ExpectRecordedAsTheSourcePlays(dir, source);
    }
}

// The first sequence header at or after `from`, as a byte offset.
size_t SequenceHeaderAfter(const std::vector<uint8_t>& s, size_t from)
{
    for (size_t i = from; i + 4 <= s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] == 0xB3)
            return i;
    return s.size();
}

// A program stream cut anywhere (inside a group of pictures, inside a packet, at a pack, at the
// pack holding a sequence header, at the header inside its packet or one byte into it) records
// from its first readable sequence header: every picture a decoder shows from there, the audio
// in its place.
TEST_F(SourceTiming, ACutSourceRecordsFromItsFirstSequenceHeader)
{
    const fs::path whole = Generate(s_folder->path(), "whole.mpg",
                                    {.video = "-bf 2 -b:v 8000k -minrate 8000k -maxrate 8000k", .seconds = 6});
    const std::vector<uint8_t> bytes = ReadBytes(whole);
    const size_t secondHeader = SequenceHeaderAfter(bytes, SequenceHeaderAfter(bytes, 0) + 1);
    constexpr size_t kPack = 2048;
    const size_t cuts[] = {100000,       300001, 555555, 1000000, 500 * kPack, secondHeader / kPack * kPack,
                           secondHeader, secondHeader + 1, 4000000};
    for (const size_t cut : cuts) {
        SCOPED_TRACE(cut);
        ASSERT_LT(cut, bytes.size());
        const fs::path source = s_folder->path() / ("cut" + std::to_string(cut) + ".mpg");
        WriteBytes(source, std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(cut), bytes.end()));
        TestFolder dir;
        ASSERT_EQ(RecordFile(dir, source), 0);
        ExpectRecordedAsTheSourcePlays(dir, source);
    }
}

}  // namespace

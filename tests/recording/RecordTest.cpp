// Recordings written through the public interface, read back by a new handle, checked by the
// structural checker and decoded by ffmpeg.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "FarApartStreams.h"
#include "PullDown.h"
#include "ShiftedStream.h"
#include "TestHandle.h"
#include "StreamInfos.h"
#include "TestFolder.h"
#include "VroCheck.h"
#include "rtav/rtav.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kSector = 2048;
const RtavManufacturerInfo kMaker{sizeof(RtavManufacturerInfo), "RTAVTEST", 8, "made by the tests", 17};

std::string Narrow(const fs::path& p) { return p.string(); }


// ---- sources -------------------------------------------------------------------------------

// A host source function that hands out a file's bytes in blocks.
struct HostStream {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    size_t block = 6000;
    size_t failAt = SIZE_MAX;  // answer 0 once this many bytes were delivered
    std::function<void()> atStart;  // runs at the first call, in the middle of the write

    static int RTAV_CALL Read(RtavSourceData* data)
    {
        auto* self = reinterpret_cast<HostStream*>(data->value);
        if (self->atStart)
            std::exchange(self->atStart, nullptr)();
        if (self->position >= self->failAt)
            return 0;
        const size_t n = std::min(self->block, self->bytes.size() - self->position);
        data->data = self->bytes.data() + self->position;
        data->length = static_cast<uint32_t>(n);
        self->position += n;
        return 1;
    }
};

// Everything a source record points at, kept alive for the call.
struct Source {
    std::wstring path, videoPath, audioPath;
    RtavPsFileSource ps{};
    RtavEsFileSource es{};
    RtavPsCallbackSource psCallback{};
    RtavEsCallbackSource esCallback{};
    HostStream stream, videoStream, audioStream;
    std::vector<int64_t> entries;
    RtavVideoInfo video = NtscMpeg2Video();  // what a callback source declares
    RtavAudioInfo audio = StereoMp2Audio();
    int64_t duration = 0;
    RtavSourceInfo info{sizeof(RtavSourceInfo), 0, nullptr, 0, 0, nullptr};

    static Source PsFile(const char* name, int convert = 0)
    {
        Source s;
        s.path = TestData(name).wstring();
        s.info.kind = RTAV_SOURCE_PS_FILE;
        s.info.convertToLpcm = convert;
        return s;
    }
    static Source EsFiles(const char* video, const char* audio, int convert = 0)
    {
        Source s;
        s.videoPath = TestData(video).wstring();
        s.audioPath = TestData(audio).wstring();
        s.info.kind = RTAV_SOURCE_ES_FILES;
        s.info.convertToLpcm = convert;
        return s;
    }
    // ntsc_mp2.mpg delivered by a host function.
    static Source PsCallback()
    {
        Source s;
        s.stream.bytes = ReadBytes(TestData("ntsc_mp2.mpg"));
        s.info.kind = RTAV_SOURCE_PS_CALLBACK;
        return s;
    }
    // ntsc.m2v and tone.mp2 delivered by host functions.
    static Source EsCallback()
    {
        Source s;
        s.videoStream.bytes = ReadBytes(TestData("ntsc.m2v"));
        s.audioStream.bytes = ReadBytes(TestData("tone.mp2"));
        s.audioStream.block = 700;
        s.info.kind = RTAV_SOURCE_ES_CALLBACK;
        return s;
    }

    // Points the records at this object's fields (call once the object has its final address).
    const RtavSourceInfo* Record()
    {
        ps.path = path.c_str();
        es = {videoPath.c_str(), audioPath.c_str()};
        psCallback.read = &HostStream::Read;
        psCallback.value = reinterpret_cast<intptr_t>(&stream);
        psCallback.video = video;
        psCallback.audio = audio;
        psCallback.duration = duration;
        esCallback.videoRead = &HostStream::Read;
        esCallback.videoValue = reinterpret_cast<intptr_t>(&videoStream);
        esCallback.video = video;
        esCallback.audioRead = &HostStream::Read;
        esCallback.audioValue = reinterpret_cast<intptr_t>(&audioStream);
        esCallback.audio = audio;
        esCallback.duration = duration;
        switch (info.kind) {
        case RTAV_SOURCE_PS_FILE: info.source = &ps; break;
        case RTAV_SOURCE_ES_FILES: info.source = &es; break;
        case RTAV_SOURCE_PS_CALLBACK: info.source = &psCallback; break;
        default: info.source = &esCallback; break;
        }
        info.entryCount = static_cast<int32_t>(entries.size());
        info.entries = entries.data();
        return &info;
    }
};

int AddProgram(RtavHandle h, Source& source, const char* title = "title", const char* subtitle = nullptr)
{
    const RtavProgramInfo program{sizeof program, title, subtitle};
    return RtavAddProgram(h, &program, source.Record());
}

int Write(RtavHandle h, const TestFolder& dir, RtavProgressProc progress = nullptr, intptr_t value = 0)
{
    return RtavWrite(h, &kMaker, dir.wide().c_str(), progress, value);
}

// ---- reading back --------------------------------------------------------------------------

struct Vob {
    RtavVobRecord record{sizeof(RtavVobRecord), {}, 0, 0, 0, 0, 0};
    RtavVobStreamRecord streams{sizeof(RtavVobStreamRecord), {}, 0, {}, {}};
};

struct Opened {
    int programs = -1, cells = -1;
    std::vector<Vob> vobs;
};

Opened Open(const TestFolder& dir)
{
    Handle h;
    Opened o;
    EXPECT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    EXPECT_EQ(RtavGetPgcCounts(h, 0, &o.programs, &o.cells), 0);
    for (int v = 1;; ++v) {
        Vob vob;
        if (RtavGetVobInfo(h, v, &vob.record) != 0)
            break;
        EXPECT_EQ(RtavGetVobStreamInfo(h, static_cast<int>(vob.record.streamInfoNumber), &vob.streams), 0);
        o.vobs.push_back(vob);
    }
    return o;
}

fs::path Movie(const TestFolder& dir) { return dir / "DVD_RTAV" / "VR_MOVIE.VRO"; }

// The bytes of one VOB of the movie file, as a file of their own.
fs::path ExtractVob(const TestFolder& dir, const RtavVobRecord& vob, const std::string& name)
{
    const std::vector<uint8_t> movie = ReadBytes(Movie(dir));
    EXPECT_LE((uint64_t{vob.startSector} + vob.sectorCount) * kSector, movie.size());
    const auto first = movie.begin() + static_cast<std::ptrdiff_t>(vob.startSector * kSector);
    const fs::path out = dir / name;
    WriteBytes(out, std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(vob.sectorCount * kSector)));
    return out;
}

// The number of frames ffprobe decodes in a file's first stream of `kind` ("v" or "a").
int CountFrames(const fs::path& file, const char* kind)
{
    const CommandResult r = RunCommand("ffprobe -v error -count_frames -select_streams " + std::string(kind) +
                                       ":0 -show_entries stream=nb_read_frames -of csv=p=0 '" + Narrow(file) + "'");
    return r.status == 0 ? std::atoi(r.output.c_str()) : -1;
}

// The bytes of 16-bit stereo PCM that ffmpeg decodes from a file's first audio stream.
long DecodedAudioBytes(const fs::path& file)
{
    const CommandResult r =
        RunCommand("ffmpeg -v error -i '" + Narrow(file) + "' -map 0:a:0 -f s16le -ac 2 - | wc -c");
    return r.status == 0 ? std::atol(r.output.c_str()) : -1;
}

// The start time of a file's first stream of `kind`, in seconds.
double StartTime(const fs::path& file, const char* kind)
{
    const CommandResult r = RunCommand("ffprobe -v error -select_streams " + std::string(kind) +
                                       ":0 -show_entries stream=start_time -of csv=p=0 '" + Narrow(file) + "'");
    return std::atof(r.output.c_str());
}

// The time map answers, for the start time of every VOBU the checker measured in the bytes, the
// sector at which that VOBU starts; times outside the VOB are refused. A start is looked up one
// 90 kHz tick on, the precision of the stream's time stamps: a field of 1501.5 ticks ends
// between two.
void ExpectTimeMapFindsEveryVobu(const TestFolder& dir, const RtavVobRecord& vob, const VroCheck::Report& report)
{
    Handle h;
    ASSERT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    ASSERT_FALSE(report.vobus.empty());
    for (const VroCheck::VobuInfo& vobu : report.vobus) {
        uint64_t time = static_cast<uint64_t>(vobu.startPts) - vob.startPtm + 300;
        RtavVobuRecord found{sizeof found, 0, 0, 0, 0, 0};
        ASSERT_EQ(RtavFindVobu(h, 1, &time, &found), 0) << vobu.firstPack;
        EXPECT_EQ(found.address, vobu.firstPack);
        EXPECT_EQ(found.offset, 0u);
        EXPECT_EQ(found.size, vobu.packs);
        EXPECT_EQ(found.referenceInfo, vobu.firstIntraEnd);
    }
    uint64_t late = vob.endPtm - vob.startPtm + 1;
    RtavVobuRecord found{sizeof found, 0, 0, 0, 0, 0};
    EXPECT_EQ(RtavFindVobu(h, 1, &late, &found), 87);
}

// ---- the fixture table ---------------------------------------------------------------------

struct Expected {
    uint32_t mpeg2, lines625, wide, width, height;
    uint32_t audioCoding, channelCode, kbps;
    const char* sourceVideo;  // the fixture whose video frames must all arrive
    const char* sourceAudio;  // and whose audio
    double audioFrame;        // seconds of one audio frame of the source
};

struct RecordingCase {
    const char* name;
    std::function<Source()> source;
    Expected expected;
};

void PrintTo(const RecordingCase& c, std::ostream* os) { *os << c.name; }

constexpr double kMp2Frame = 1152.0 / 48000, kAc3Frame = 1536.0 / 48000, kLpcmFrame = 80.0 / 48000;

std::vector<RecordingCase> Cases()
{
    return {
        {"ps_ntsc_mp2", [] { return Source::PsFile("ntsc_mp2.mpg"); },
         {1, 0, 0, 720, 480, 2, 1, 192, "ntsc_mp2.mpg", "ntsc_mp2.mpg", kMp2Frame}},
        {"ps_pal_ac3", [] { return Source::PsFile("pal_ac3.mpg"); },
         {1, 1, 1, 720, 576, 0, 1, 448, "pal_ac3.mpg", "pal_ac3.mpg", kAc3Frame}},
        {"ps_ntsc_lpcm", [] { return Source::PsFile("ntsc_lpcm.mpg"); },
         {1, 0, 0, 720, 480, 4, 1, 1536, "ntsc_lpcm.mpg", "ntsc_lpcm.mpg", kLpcmFrame}},
        {"ps_mpeg1", [] { return Source::PsFile("mpeg1_352x240.mpg"); },
         {0, 0, 0, 352, 240, 2, 1, 192, "mpeg1_352x240.mpg", "mpeg1_352x240.mpg", kMp2Frame}},
        {"ps_ntsc_mp2_to_lpcm", [] { return Source::PsFile("ntsc_mp2.mpg", 1); },
         {1, 0, 0, 720, 480, 4, 1, 1536, "ntsc_mp2.mpg", "ntsc_mp2.mpg", kMp2Frame}},
        {"es_ntsc_mp2", [] { return Source::EsFiles("ntsc.m2v", "tone.mp2"); },
         {1, 0, 0, 720, 480, 2, 1, 192, "ntsc.m2v", "tone.mp2", kMp2Frame}},
        {"es_pal_ac3", [] { return Source::EsFiles("pal.m2v", "tone.ac3"); },
         {1, 1, 1, 720, 576, 0, 1, 448, "pal.m2v", "tone.ac3", kAc3Frame}},
        {"es_mpeg1_mono", [] { return Source::EsFiles("ntsc_352x240.m1v", "tone_mono.mp2"); },
         {0, 0, 0, 352, 240, 2, 0, 128, "ntsc_352x240.m1v", "tone_mono.mp2", kMp2Frame}},
        {"es_mono_to_lpcm", [] { return Source::EsFiles("ntsc.m2v", "tone_mono.mp2", 1); },
         {1, 0, 0, 720, 480, 4, 1, 1536, "ntsc.m2v", "tone_mono.mp2", kMp2Frame}},
        {"ps_callback", [] { return Source::PsCallback(); },
         {1, 0, 0, 720, 480, 2, 1, 192, "ntsc_mp2.mpg", "ntsc_mp2.mpg", kMp2Frame}},
        {"es_callback", [] { return Source::EsCallback(); },
         {1, 0, 0, 720, 480, 2, 1, 192, "ntsc.m2v", "tone.mp2", kMp2Frame}},
    };
}

class Recordings : public ::testing::TestWithParam<RecordingCase> {};

TEST_P(Recordings, ReadBackCheckedAndDecoded)
{
    const RecordingCase& c = GetParam();
    TestFolder dir;
    {
        Handle h;
        Source source = c.source();
        ASSERT_EQ(AddProgram(h, source, c.name), 0);
        ASSERT_EQ(Write(h, dir), 0);
    }
    const Opened o = Open(dir);
    EXPECT_EQ(o.programs, 1);
    EXPECT_EQ(o.cells, 1);
    ASSERT_EQ(o.vobs.size(), 1u);
    const Vob& vob = o.vobs[0];
    EXPECT_EQ(vob.record.startSector, 0u);
    EXPECT_EQ(uint64_t{vob.record.sectorCount} * kSector, fs::file_size(Movie(dir)));
    EXPECT_LT(vob.record.startPtm, vob.record.endPtm);
    const RtavVideoAttributes& v = vob.streams.video;
    const Expected& e = c.expected;
    EXPECT_EQ(v.mpeg2, e.mpeg2);
    EXPECT_EQ(v.lines625, e.lines625);
    EXPECT_EQ(v.wide, e.wide);
    EXPECT_EQ(v.width, e.width);
    EXPECT_EQ(v.height, e.height);
    EXPECT_EQ(vob.streams.audioStreamCount, 1u);
    EXPECT_EQ(vob.streams.audio0.coding, e.audioCoding);
    EXPECT_EQ(vob.streams.audio0.channels, e.channelCode);
    EXPECT_EQ(vob.streams.audio0.bitRate, e.kbps);

    const VroCheck::Report report = VroCheck::CheckRecording(dir / "DVD_RTAV");
    EXPECT_TRUE(report.ok()) << report.Describe();
    ExpectTimeMapFindsEveryVobu(dir, vob.record, report);

    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const fs::path file = ExtractVob(dir, vob.record, "vob1.mpg");
    const CommandResult decode = RunCommand("ffmpeg -v error -i '" + Narrow(file) + "' -f null - 2>&1");
    EXPECT_EQ(decode.status, 0);
    EXPECT_EQ(decode.output, "") << "ffmpeg reported errors";
    EXPECT_EQ(CountFrames(file, "v"), CountFrames(TestData(e.sourceVideo), "v"));
    // Every audio sample arrives, but for a final partial LPCM frame (80 samples of 4 bytes).
    const long expectedAudio = DecodedAudioBytes(TestData(e.sourceAudio));
    EXPECT_LE(DecodedAudioBytes(file), expectedAudio);
    EXPECT_GE(DecodedAudioBytes(file), expectedAudio - 320);
    // The audio keeps its place against the video (elementary streams both start at 0).
    const bool elementary = std::string(e.sourceVideo) != e.sourceAudio;
    const double sourceLead = elementary ? 0.0
                                         : StartTime(TestData(e.sourceAudio), "a") - StartTime(TestData(e.sourceVideo), "v");
    EXPECT_NEAR(StartTime(file, "a") - StartTime(file, "v"), sourceLead, e.audioFrame);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Recordings, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the job as a whole --------------------------------------------------------------------

TEST(Record, EmptyJobWritesManagementFilesOnly)
{
    TestFolder dir;
    Handle h;
    ASSERT_EQ(Write(h, dir), 0);
    const fs::path rtav = dir / "DVD_RTAV";
    EXPECT_TRUE(fs::exists(rtav / "VR_MANGR.IFO"));
    EXPECT_EQ(ReadBytes(rtav / "VR_MANGR.IFO"), ReadBytes(rtav / "VR_MANGR.BUP"));
    EXPECT_FALSE(fs::exists(Movie(dir)));
    const Opened o = Open(dir);
    EXPECT_EQ(o.programs, 0);
    EXPECT_EQ(o.cells, 0);
}

// The checker reads a recording without a movie file as one whose movie file is empty: sound
// when it describes no VOB, short of every VOB it describes.
TEST(Record, TheCheckerTakesNoMovieFileForAnEmptyOne)
{
    TestFolder empty, one;
    Handle h;
    ASSERT_EQ(Write(h, empty), 0);
    const VroCheck::Report none = VroCheck::CheckRecording(empty / "DVD_RTAV");
    EXPECT_TRUE(none.ok()) << none.Describe();
    Handle g;
    Source s = Source::PsFile("ntsc_mp2.mpg");
    ASSERT_EQ(AddProgram(g, s), 0);
    ASSERT_EQ(Write(g, one), 0);
    fs::remove(Movie(one));
    const VroCheck::Report missing = VroCheck::CheckRecording(one / "DVD_RTAV");
    ASSERT_EQ(missing.violations.size(), 1u) << missing.Describe();
    EXPECT_EQ(missing.violations[0].message, "VOB 1: reaches past the end of VR_MOVIE.VRO");
}

TEST(Record, RefusedSourceLeavesAProgramWithoutCells)
{
    TestFolder dir;
    Handle h;
    Source bad = Source::PsFile("tone.mp2");
    EXPECT_EQ(AddProgram(h, bad, "refused"), RTAV_E_SOURCE_UNREADABLE);
    ASSERT_EQ(Write(h, dir), 0);
    const Opened o = Open(dir);
    EXPECT_EQ(o.programs, 1);
    EXPECT_EQ(o.cells, 0);
}

TEST(Record, AppendingAddsVobsBehindTheOldOnes)
{
    TestFolder dir;
    {
        Handle h;
        Source a = Source::PsFile("ntsc_mp2.mpg");
        Source b = Source::EsFiles("ntsc.m2v", "tone.mp2");
        ASSERT_EQ(AddProgram(h, a, "first"), 0);
        ASSERT_EQ(AddProgram(h, b, "second"), 0);
        ASSERT_EQ(Write(h, dir), 0);
    }
    {
        Handle h;
        Source c = Source::PsFile("pal_ac3.mpg");
        ASSERT_EQ(AddProgram(h, c, "third"), 0);
        ASSERT_EQ(Write(h, dir), 0);
    }
    const Opened o = Open(dir);
    EXPECT_EQ(o.programs, 3);
    EXPECT_EQ(o.cells, 3);
    ASSERT_EQ(o.vobs.size(), 3u);
    for (size_t i = 1; i < o.vobs.size(); ++i)
        EXPECT_EQ(o.vobs[i].record.startSector, o.vobs[i - 1].record.startSector + o.vobs[i - 1].record.sectorCount);
    EXPECT_EQ((uint64_t{o.vobs[2].record.startSector} + o.vobs[2].record.sectorCount) * kSector,
              fs::file_size(Movie(dir)));
    EXPECT_NE(o.vobs[0].record.streamInfoNumber, o.vobs[2].record.streamInfoNumber);
    const VroCheck::Report report = VroCheck::CheckRecording(dir / "DVD_RTAV");
    EXPECT_TRUE(report.ok()) << report.Describe();

    Handle h;
    ASSERT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    RtavProgramRecord program{sizeof program, 0, 0, {}, {}, {}};
    ASSERT_EQ(RtavGetProgramInfo(h, 0, 3, &program), 0);
    EXPECT_STREQ(program.primaryText, "third");
}

TEST(Record, EntryPointsAreFrameAligned)
{
    TestFolder dir;
    constexpr int64_t kFrame = 900900;
    {
        Handle h;
        Source s = Source::PsFile("ntsc_mp2.mpg");
        s.entries = {0, 10 * kFrame + 7, 10 * kFrame + 100, 30 * kFrame};
        ASSERT_EQ(AddProgram(h, s, "marked"), 0);
        ASSERT_EQ(Write(h, dir), 0);
    }
    Handle h;
    ASSERT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    RtavCellRecord cell{sizeof cell, 0, 0, 0, 0, 0};
    ASSERT_EQ(RtavGetCellInfo(h, 0, 1, 1, &cell), 0);
    ASSERT_EQ(cell.entryPointCount, 3u);  // the start, 10 frames (twice, merged) and 30 frames
    std::vector<uint64_t> ptms;
    for (int e = 1; e <= 3; ++e) {
        RtavEntryPointRecord ep{sizeof ep, 0, 0, {}, {}, {}};
        ASSERT_EQ(RtavGetEntryPointInfo(h, 0, 1, 1, e, &ep), 0);
        ptms.push_back(ep.ptm - cell.startPtm);
    }
    EXPECT_EQ(ptms, (std::vector<uint64_t>{0, 10 * kFrame, 30 * kFrame}));
}

// ---- progress and failures -----------------------------------------------------------------

struct ProgressLog {
    std::vector<RtavProgress> reports;
    int stopPhase = -1;  // answer 0 at the first report of this phase
    int stopCount = -1;  // ... or at this count of phase 0
    int stopVob = 1;     // ... of the write's n-th VOB
    int vobs = 0;        // the VOBs begun so far

    static int RTAV_CALL Report(const RtavProgress* p)
    {
        auto* log = reinterpret_cast<ProgressLog*>(p->value);
        if (p->phase == RTAV_PHASE_MULTIPLEX && (log->reports.empty() || log->reports.back().vobNumber != p->vobNumber))
            ++log->vobs;
        log->reports.push_back(*p);
        if (p->phase == log->stopPhase &&
            (p->phase != RTAV_PHASE_MULTIPLEX || (p->count == log->stopCount && log->vobs == log->stopVob)))
            return 0;
        return 1;
    }
};

TEST(Record, ProgressPhasesInOrder)
{
    TestFolder dir;
    ProgressLog first, second;
    {
        Handle h;
        Source a = Source::PsFile("ntsc_mp2.mpg");
        ASSERT_EQ(AddProgram(h, a), 0);
        ASSERT_EQ(Write(h, dir, &ProgressLog::Report, reinterpret_cast<intptr_t>(&first)), 0);
    }
    {
        Handle h;
        Source b = Source::EsFiles("ntsc.m2v", "tone.mp2");
        ASSERT_EQ(AddProgram(h, b), 0);
        ASSERT_EQ(Write(h, dir, &ProgressLog::Report, reinterpret_cast<intptr_t>(&second)), 0);
    }
    // No management file at first: phase 0 for VOB 1, counting 1, 2, 3 ..., then phase 2.
    ASSERT_GT(first.reports.size(), 10u);
    EXPECT_EQ(first.reports.front().phase, RTAV_PHASE_MULTIPLEX);
    for (size_t i = 0; i + 1 < first.reports.size(); ++i) {
        EXPECT_EQ(first.reports[i].vobNumber, 1);
        EXPECT_EQ(first.reports[i].count, static_cast<int>(i + 1));
    }
    EXPECT_EQ(first.reports.back().phase, RTAV_PHASE_WRITE);
    EXPECT_EQ(first.reports.back().count, 0);
    // The second write reads the file first and records VOB 2.
    EXPECT_EQ(second.reports.front().phase, RTAV_PHASE_READ);
    EXPECT_EQ(second.reports[1].vobNumber, 2);
    EXPECT_EQ(second.reports.back().phase, RTAV_PHASE_WRITE);
    EXPECT_EQ(second.reports.front().value, reinterpret_cast<intptr_t>(&second));
}

// A recording in `dir` to fail a later write against; the bytes of its management files.
std::vector<uint8_t> RecordOne(const TestFolder& dir)
{
    Handle h;
    Source s = Source::PsFile("ntsc_mp2.mpg");
    EXPECT_EQ(AddProgram(h, s), 0);
    EXPECT_EQ(Write(h, dir), 0);
    return ReadBytes(dir / "DVD_RTAV" / "VR_MANGR.IFO");
}

// Every folder and file under `root`, with the files' bytes: equal snapshots are equal trees.
using Snapshot = std::map<std::string, std::vector<uint8_t>>;
Snapshot TakeSnapshot(const fs::path& root)
{
    Snapshot snapshot;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        snapshot[name + (entry.is_directory() ? "/" : "")] =
            entry.is_regular_file() ? ReadBytes(entry.path()) : std::vector<uint8_t>();
    }
    return snapshot;
}

std::vector<std::string> Names(const Snapshot& snapshot)
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : snapshot)
        names.push_back(name + " (" + std::to_string(bytes.size()) + " bytes)");
    return names;
}

// The md5 ffmpeg computes over the pictures it decodes from a file's first video stream.
std::string DecodedVideoMd5(const fs::path& file)
{
    const CommandResult r = RunCommand("ffmpeg -v error -i '" + Narrow(file) +
                                       "' -map 0:v:0 -fps_mode passthrough -f md5 - 2>&1");
    return r.status == 0 ? r.output : "ffmpeg failed: " + r.output;
}

// A write of `fixture` into `dir`, which must succeed after whatever failed before: its VOB
// lies right behind the others, the recording checks, and the VOB decodes to the source's own
// pictures.
void ExpectAnAppendPlaysItsOwnSource(const TestFolder& dir, size_t vobsBefore, const char* fixture = "pal_ac3.mpg")
{
    {
        Handle h;
        Source s = Source::PsFile(fixture);
        ASSERT_EQ(AddProgram(h, s, "after"), 0);
        ASSERT_EQ(Write(h, dir), 0);
    }
    const Opened o = Open(dir);
    ASSERT_EQ(o.vobs.size(), vobsBefore + 1);
    const RtavVobRecord& added = o.vobs.back().record;
    const uint64_t start = vobsBefore == 0 ? 0
                                           : uint64_t{o.vobs[vobsBefore - 1].record.startSector} +
                                                 o.vobs[vobsBefore - 1].record.sectorCount;
    EXPECT_EQ(added.startSector, start);
    EXPECT_EQ((uint64_t{added.startSector} + added.sectorCount) * kSector, fs::file_size(Movie(dir)));
    const VroCheck::Report report = VroCheck::CheckRecording(dir / "DVD_RTAV");
    EXPECT_TRUE(report.ok()) << report.Describe();
    EXPECT_TRUE(report.notes.empty()) << report.Describe();
    if (!HaveFfmpeg())
        return;
    const fs::path file = ExtractVob(dir, added, "added.mpg");
    EXPECT_EQ(CountFrames(file, "v"), CountFrames(TestData(fixture), "v"));
    EXPECT_EQ(DecodedVideoMd5(file), DecodedVideoMd5(TestData(fixture)));
}


// One way for a write to fail.
struct FailedWrite {
    const char* name;
    std::function<int(const TestFolder&)> run;  // the failing write's code
    int code;
    bool appendOnly = false;                    // phase 1 needs a recording there
};

void PrintTo(const FailedWrite& c, std::ostream* os) { *os << c.name; }

// Writes `failing` into dir; with `second`, as the job's second program, behind a whole VOB of
// mpeg1_352x240.mpg (the multiplexer writes in runs of 512 KiB, so a small VOB that fails on
// its own may not have reached the file yet).
int WriteFailing(const TestFolder& dir, Source& failing, bool second, ProgressLog* log = nullptr)
{
    Handle h;
    Source first = Source::PsFile("mpeg1_352x240.mpg");
    if (second) {
        EXPECT_EQ(AddProgram(h, first, "whole"), 0);
    }
    EXPECT_EQ(AddProgram(h, failing, "failing"), 0);
    return log ? Write(h, dir, &ProgressLog::Report, reinterpret_cast<intptr_t>(log)) : Write(h, dir);
}

int WriteAborting(const TestFolder& dir, int phase, int count, int vob = 1)
{
    Source s = Source::PsFile("ntsc_mp2.mpg");
    ProgressLog log;
    log.stopPhase = phase;
    log.stopCount = count;
    log.stopVob = vob;
    const int code = WriteFailing(dir, s, vob == 2, &log);
    EXPECT_EQ(log.reports.back().phase, phase);
    if (phase == RTAV_PHASE_MULTIPLEX) {
        EXPECT_EQ(log.reports.back().count, count) << "the report that answered 0 is the last";
    }
    return code;
}

std::vector<FailedWrite> FailedWrites()
{
    return {
        {"abort_in_phase_0", [](const TestFolder& d) { return WriteAborting(d, RTAV_PHASE_MULTIPLEX, 10); },
         RTAV_E_ABORTED},
        {"abort_in_the_second_vob", [](const TestFolder& d) { return WriteAborting(d, RTAV_PHASE_MULTIPLEX, 10, 2); },
         RTAV_E_ABORTED},
        {"abort_in_phase_1", [](const TestFolder& d) { return WriteAborting(d, RTAV_PHASE_READ, -1); },
         RTAV_E_ABORTED, true},
        {"abort_in_phase_2", [](const TestFolder& d) { return WriteAborting(d, RTAV_PHASE_WRITE, -1); },
         RTAV_E_ABORTED},
        {"host_program_stream_fails",
         [](const TestFolder& d) {
             Source s = Source::PsCallback();
             s.stream.failAt = 100000;
             return WriteFailing(d, s, true);
         },
         RTAV_E_INPUT_FAILED},
        {"host_video_stream_fails",
         [](const TestFolder& d) {
             Source s = Source::EsCallback();
             s.videoStream.failAt = 100000;
             return WriteFailing(d, s, true);
         },
         RTAV_E_INPUT_FAILED},
        {"source_file_disappears",
         [](const TestFolder& d) {
             const fs::path gone = d.path().parent_path() / (d.path().filename().string() + "-gone.mpg");
             fs::copy_file(TestData("ntsc_mp2.mpg"), gone, fs::copy_options::overwrite_existing);
             Handle h;
             Source first = Source::PsFile("mpeg1_352x240.mpg");
             Source s;
             s.path = gone.wstring();
             s.info.kind = RTAV_SOURCE_PS_FILE;
             EXPECT_EQ(AddProgram(h, first), 0);
             EXPECT_EQ(AddProgram(h, s), 0);
             fs::remove(gone);
             return Write(h, d);
         },
         2},
        // A host that declares no duration: only the multiplexed VOB shows the entry point is
        // past its end.
        {"entry_point_past_the_end",
         [](const TestFolder& d) {
             Source s = Source::PsCallback();
             s.entries = {int64_t{27000000} * 60};
             return WriteFailing(d, s, false);
         },
         RTAV_E_BAD_SOURCE},
        {"file_size_limit_reached",
         [](const TestFolder& d) {
             const fs::path movie = Movie(d);
             const uint64_t limit = (fs::exists(movie) ? fs::file_size(movie) : 0) + 300000;
             return CodeUnderFileSizeLimit(limit, [&] {
                 Source s = Source::PsFile("ntsc_mp2.mpg");
                 return WriteFailing(d, s, false);
             });
         },
         112},
    };
}

class FailedAppend : public ::testing::TestWithParam<FailedWrite> {};

TEST_P(FailedAppend, LeavesTheRecordingAsItWasAndTheNextAppendPlaysItsOwnSource)
{
    const FailedWrite& c = GetParam();
    TestFolder dir;
    RecordOne(dir);
    const Snapshot before = TakeSnapshot(dir.path());
    EXPECT_EQ(c.run(dir), c.code);
    EXPECT_EQ(TakeSnapshot(dir.path()), before) << ::testing::PrintToString(Names(TakeSnapshot(dir.path())));
    ExpectAnAppendPlaysItsOwnSource(dir, 1);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedAppend, ::testing::ValuesIn(FailedWrites()),
                         [](const auto& info) { return std::string(info.param.name); });

class FailedFirstWrite : public ::testing::TestWithParam<FailedWrite> {};

// Into an empty destination, and into an empty DVD_RTAV folder that was there before.
TEST_P(FailedFirstWrite, LeavesTheDestinationAsItWas)
{
    const FailedWrite& c = GetParam();
    for (bool folderThere : {false, true}) {
        TestFolder dir;
        if (folderThere)
            fs::create_directory(dir / "DVD_RTAV");
        const Snapshot before = TakeSnapshot(dir.path());
        EXPECT_EQ(c.run(dir), c.code);
        EXPECT_EQ(TakeSnapshot(dir.path()), before) << ::testing::PrintToString(Names(TakeSnapshot(dir.path())));
        ExpectAnAppendPlaysItsOwnSource(dir, 0);
    }
}

std::vector<FailedWrite> FailedFirstWrites()
{
    std::vector<FailedWrite> writes = FailedWrites();
    std::erase_if(writes, [](const FailedWrite& c) { return c.appendOnly; });
    return writes;
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedFirstWrite, ::testing::ValuesIn(FailedFirstWrites()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Record, AHandleWritesItsJobAgainAfterAFailedWrite)
{
    TestFolder dir;
    RecordOne(dir);
    Handle h;
    Source s = Source::PsFile("ntsc_mp2.mpg");
    ASSERT_EQ(AddProgram(h, s), 0);
    ProgressLog log;
    log.stopPhase = RTAV_PHASE_MULTIPLEX;
    log.stopCount = 10;
    ASSERT_EQ(Write(h, dir, &ProgressLog::Report, reinterpret_cast<intptr_t>(&log)), RTAV_E_ABORTED);
    ASSERT_EQ(Write(h, dir), 0);
    const Opened o = Open(dir);
    EXPECT_EQ(o.programs, 2);
    ASSERT_EQ(o.vobs.size(), 2u);
    EXPECT_EQ(o.vobs[1].record.startSector, o.vobs[0].record.sectorCount);
    const VroCheck::Report report = VroCheck::CheckRecording(dir / "DVD_RTAV");
    EXPECT_TRUE(report.ok()) << report.Describe();
}

TEST(Record, FullDisk)
{
    // Room for a part of the second VOB only: a write of the pass fails as on a full disk.
    TestFolder dir;
    RecordOne(dir);
    const Snapshot before = TakeSnapshot(dir.path());
    Handle h;
    Source s = Source::PsFile("ntsc_mp2.mpg");
    ASSERT_EQ(AddProgram(h, s), 0);
    {
        const ScopedFileSizeLimit limit(fs::file_size(Movie(dir)) + 64 * kSector);
        EXPECT_EQ(Write(h, dir), 112);
    }
    EXPECT_EQ(TakeSnapshot(dir.path()), before);
}

// A file system of `size` mounted on a folder for the test's time (root only: the test is
// skipped elsewhere).
class SmallFileSystem {
public:
    SmallFileSystem(const fs::path& at, const std::string& size) : m_at(at)
    {
        m_mounted = geteuid() == 0 &&
                    RunCommand("mount -t tmpfs -o size=" + size + " tmpfs '" + Narrow(at) + "' 2>&1").status == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            RunCommand("umount '" + Narrow(m_at) + "' 2>&1");
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return m_mounted; }

private:
    fs::path m_at;
    bool m_mounted = false;
};

TEST(Record, AFileSystemThatFillsUp)
{
    TestFolder dir;
    const SmallFileSystem small(dir.path(), "1500k");
    if (!small.mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    RecordOne(dir);
    const Snapshot before = TakeSnapshot(dir.path());
    {
        // The first VOB fits, the second does not.
        Handle h;
        Source a = Source::PsFile("pal_ac3.mpg");
        Source b = Source::PsFile("mpeg1_352x240.mpg");
        ASSERT_EQ(AddProgram(h, a), 0);
        ASSERT_EQ(AddProgram(h, b), 0);
        EXPECT_EQ(Write(h, dir), 112);
    }
    EXPECT_EQ(TakeSnapshot(dir.path()), before) << ::testing::PrintToString(Names(TakeSnapshot(dir.path())));
    ExpectAnAppendPlaysItsOwnSource(dir, 1, "mpeg1_352x240.mpg");
}

TEST(Record, ABackupThatCannotBeReplacedPutsTheOldManagementFileBack)
{
    TestFolder dir;
    const std::vector<uint8_t> ifo = RecordOne(dir);
    // A folder in the backup's place cannot be renamed over.
    const fs::path bup = dir / "DVD_RTAV" / "VR_MANGR.BUP";
    fs::remove(bup);
    fs::create_directories(bup / "in the way");
    const Snapshot before = TakeSnapshot(dir.path());
    {
        Handle h;
        Source s = Source::PsFile("ntsc_mp2.mpg");
        ASSERT_EQ(AddProgram(h, s), 0);
        EXPECT_NE(Write(h, dir), 0);
    }
    EXPECT_EQ(TakeSnapshot(dir.path()), before) << ::testing::PrintToString(Names(TakeSnapshot(dir.path())));
    fs::remove_all(bup);
    WriteBytes(bup, ifo);
    ExpectAnAppendPlaysItsOwnSource(dir, 1);
}

// ---- the movie file against the management information ------------------------------------

struct Damage {
    const char* name;
    std::function<void(const fs::path& folder)> apply;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedRecording : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedRecording, IsRefusedForWritingWithNothingChanged)
{
    TestFolder dir;
    RecordOne(dir);
    GetParam().apply(dir / "DVD_RTAV");
    const Snapshot before = TakeSnapshot(dir.path());
    Handle h;
    Source s = Source::PsFile("pal_ac3.mpg");
    ASSERT_EQ(AddProgram(h, s), 0);
    EXPECT_EQ(Write(h, dir), RTAV_E_RECORDING_MISMATCH);
    EXPECT_EQ(TakeSnapshot(dir.path()), before) << ::testing::PrintToString(Names(TakeSnapshot(dir.path())));
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedRecording,
    ::testing::Values(
        Damage{"only_the_movie_left",
               [](const fs::path& f) {
                   fs::remove(f / "VR_MANGR.IFO");
                   fs::remove(f / "VR_MANGR.BUP");
               }},
        Damage{"only_the_backup_left",
               [](const fs::path& f) {
                   fs::remove(f / "VR_MANGR.IFO");
                   fs::remove(f / "VR_MOVIE.VRO");
               }},
        Damage{"movie_cut_to_half",
               [](const fs::path& f) { fs::resize_file(f / "VR_MOVIE.VRO", fs::file_size(f / "VR_MOVIE.VRO") / 2); }},
        Damage{"movie_one_byte_short",
               [](const fs::path& f) { fs::resize_file(f / "VR_MOVIE.VRO", fs::file_size(f / "VR_MOVIE.VRO") - 1); }},
        Damage{"movie_removed", [](const fs::path& f) { fs::remove(f / "VR_MOVIE.VRO"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- damaged or missing management files ----------------------------------------------------

RtavRecordingRecord InfoOf(RtavHandle h)
{
    RtavRecordingRecord record{};
    record.cbSize = sizeof record;
    EXPECT_EQ(RtavGetRecordingInfo(h, &record), 0);
    return record;
}

std::string NotesOf(RtavHandle h)
{
    char notes[4096];
    size_t length = 0;
    EXPECT_EQ(RtavGetReadNotes(h, notes, sizeof notes, &length), 0);
    return std::string(notes, length);
}

// The file with the count of its manufacturer table (start address at 356) far past its bytes.
std::vector<uint8_t> WithMakersDamaged(std::vector<uint8_t> file)
{
    const size_t table = size_t{file[356]} << 24 | size_t{file[357]} << 16 | size_t{file[358]} << 8 | file[359];
    file[table] = file[table + 1] = 0xFF;
    return file;
}

// A write into a recording whose VR_MANGR.IFO is missing or damaged reads VR_MANGR.BUP, says so,
// appends behind the VOBs the backup describes and writes both files again.
TEST(DamagedManagement, AWriteReadsTheBackupInPlaceOfAMissingOrDamagedFile)
{
    const Damage damages[] = {
        {"missing", [](const fs::path& f) { fs::remove(f / "VR_MANGR.IFO"); }},
        {"not a management file", [](const fs::path& f) { WriteBytes(f / "VR_MANGR.IFO", {'D', 'V', 'D'}); }},
        {"cut inside its VOB table",
         [](const fs::path& f) { fs::resize_file(f / "VR_MANGR.IFO", 600); }},
    };
    for (const Damage& damage : damages) {
        TestFolder dir;
        RecordOne(dir);
        damage.apply(dir / "DVD_RTAV");
        {
            Handle h;
            Source s = Source::PsFile("pal_ac3.mpg");
            ASSERT_EQ(AddProgram(h, s, "after"), 0);
            ASSERT_EQ(Write(h, dir), 0) << damage.name;
            EXPECT_EQ(InfoOf(h).readFlags, static_cast<uint32_t>(RTAV_READ_FROM_BACKUP)) << damage.name;
            EXPECT_NE(NotesOf(h).find("VR_MANGR.BUP was read instead"), std::string::npos) << NotesOf(h);
        }
        EXPECT_EQ(ReadBytes(dir / "DVD_RTAV" / "VR_MANGR.IFO"), ReadBytes(dir / "DVD_RTAV" / "VR_MANGR.BUP"));
        const Opened o = Open(dir);
        ASSERT_EQ(o.vobs.size(), 2u) << damage.name;
        EXPECT_EQ(o.vobs[1].record.startSector, o.vobs[0].record.sectorCount);
        const VroCheck::Report report = VroCheck::CheckRecording(dir / "DVD_RTAV");
        EXPECT_TRUE(report.ok()) << report.Describe();
        EXPECT_TRUE(report.notes.empty()) << report.Describe();
    }
}

// Packs behind the VOBs a backup describes may be VOBs that only the lost file described (the
// backup is replaced after the file): they are never cut as a leftover.
TEST(DamagedManagement, AMovieFileLongerThanTheBackupDescribesIsNotCut)
{
    TestFolder dir;
    RecordOne(dir);
    const fs::path folder = dir / "DVD_RTAV";
    const std::vector<uint8_t> olderBackup = ReadBytes(folder / "VR_MANGR.BUP");
    ExpectAnAppendPlaysItsOwnSource(dir, 1);
    WriteBytes(folder / "VR_MANGR.BUP", olderBackup);
    fs::remove(folder / "VR_MANGR.IFO");
    const Snapshot before = TakeSnapshot(dir.path());
    Handle h;
    Source s = Source::PsFile("ntsc_mp2.mpg");
    ASSERT_EQ(AddProgram(h, s), 0);
    EXPECT_EQ(Write(h, dir), RTAV_E_RECORDING_MISMATCH);
    EXPECT_EQ(TakeSnapshot(dir.path()), before) << ::testing::PrintToString(Names(TakeSnapshot(dir.path())));
}

// A recording read without a damaged optional table would lose it when written back: refused
// before anything is written, unless a whole backup of the same recording is there.
TEST(DamagedManagement, AWriteIntoARecordingWithADamagedOptionalTableIsRefused)
{
    for (bool backup : {false, true}) {
        TestFolder dir;
        const std::vector<uint8_t> good = RecordOne(dir);
        const fs::path folder = dir / "DVD_RTAV";
        WriteBytes(folder / "VR_MANGR.IFO", WithMakersDamaged(good));
        if (!backup)
            fs::remove(folder / "VR_MANGR.BUP");
        const Snapshot before = TakeSnapshot(dir.path());
        Handle h;
        Source s = Source::PsFile("pal_ac3.mpg");
        ASSERT_EQ(AddProgram(h, s), 0);
        if (!backup) {
            EXPECT_EQ(Write(h, dir), RTAV_E_DAMAGED_TABLE);
            EXPECT_EQ(InfoOf(h).leftOutTables, static_cast<uint32_t>(RTAV_TABLE_MAKERS));
            EXPECT_EQ(TakeSnapshot(dir.path()), before) << ::testing::PrintToString(Names(TakeSnapshot(dir.path())));
            continue;
        }
        ASSERT_EQ(Write(h, dir), 0);
        EXPECT_EQ(InfoOf(h).readFlags, static_cast<uint32_t>(RTAV_READ_FROM_BACKUP));
        EXPECT_EQ(Open(dir).vobs.size(), 2u);
    }
}

// Discs and cameras write lower-case names: a write adds to that recording under its names.
TEST(DamagedManagement, AWriteKeepsLowerCaseNames)
{
    TestFolder dir;
    RecordOne(dir);
    const fs::path folder = dir / "dvd_rtav";
    fs::rename(dir / "DVD_RTAV", folder);
    for (const char* name : {"VR_MOVIE.VRO", "VR_MANGR.IFO", "VR_MANGR.BUP"}) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
        fs::rename(folder / name, folder / lower);
    }
    {
        Handle h;
        Source s = Source::PsFile("pal_ac3.mpg");
        ASSERT_EQ(AddProgram(h, s), 0);
        ASSERT_EQ(Write(h, dir), 0);
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dvd_rtav", "vr_mangr.bup", "vr_mangr.ifo", "vr_movie.vro"}));
    Handle h;
    ASSERT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    RtavVobRecord second{sizeof(RtavVobRecord), {}, 0, 0, 0, 0, 0};
    ASSERT_EQ(RtavGetVobInfo(h, 2, &second), 0);
    EXPECT_EQ((uint64_t{second.startSector} + second.sectorCount) * kSector, fs::file_size(folder / "vr_movie.vro"));
}

// ---- an interrupted write's leftover -------------------------------------------------------

// Packs behind the last VOB, as a killed write leaves them: the checker notes them without a
// violation, and the next write cuts them before it appends behind the `vobs` recorded.
void ExpectLeftoverNotedAndCut(const TestFolder& dir, const std::vector<uint8_t>& ifo, uint64_t recorded,
                               size_t vobs = 1)
{
    ASSERT_GT(fs::file_size(Movie(dir)), recorded);
    EXPECT_EQ(ReadBytes(dir / "DVD_RTAV" / "VR_MANGR.IFO"), ifo);
    EXPECT_EQ(ReadBytes(dir / "DVD_RTAV" / "VR_MANGR.BUP"), ifo);
    EXPECT_EQ(Open(dir).vobs.size(), vobs);
    const VroCheck::Report report = VroCheck::CheckRecording(dir / "DVD_RTAV");
    EXPECT_TRUE(report.ok()) << report.Describe();
    ASSERT_EQ(report.notes.size(), 1u) << report.Describe();
    EXPECT_NE(report.notes[0].message.find("an interrupted write's leftover"), std::string::npos)
        << report.Describe();
    EXPECT_EQ(report.notes[0].pack, recorded / kSector);
    ExpectAnAppendPlaysItsOwnSource(dir, vobs);
}

TEST(Leftover, PacksAppendedByHand)
{
    TestFolder dir;
    const std::vector<uint8_t> ifo = RecordOne(dir);
    const std::vector<uint8_t> movie = ReadBytes(Movie(dir));
    // Three and a half packs of a VOB, the last one torn.
    std::vector<uint8_t> grown = movie;
    grown.insert(grown.end(), movie.begin(), movie.begin() + static_cast<std::ptrdiff_t>(3 * kSector + kSector / 2));
    WriteBytes(Movie(dir), grown);
    ExpectLeftoverNotedAndCut(dir, ifo, movie.size());
}

// Killed at the second VOB of its job (the first is in the movie file by then), appending to a
// recording and as the first write into a folder: that one leaves an empty recording.
TEST(Leftover, OfAWriteKilledWhileMultiplexing)
{
    for (bool append : {true, false}) {
        TestFolder dir;
        if (append)
            RecordOne(dir);
        const bool recorded = fs::exists(Movie(dir));
        const uint64_t length = recorded ? fs::file_size(Movie(dir)) : 0;
        const pid_t pid = fork();
        if (pid == 0) {
            Handle h;
            Source a = Source::PsFile("mpeg1_352x240.mpg");
            Source b = Source::PsFile("ntsc_mp2.mpg");
            AddProgram(h, a);
            AddProgram(h, b);
            static int s_secondVob;
            s_secondVob = append ? 3 : 2;
            Write(h, dir, [](const RtavProgress* p) {
                if (p->phase == RTAV_PHASE_MULTIPLEX && p->vobNumber == s_secondVob)
                    raise(SIGKILL);
                return 1;
            });
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        const std::vector<uint8_t> ifo = ReadBytes(dir / "DVD_RTAV" / "VR_MANGR.IFO");
        ASSERT_FALSE(ifo.empty()) << "append " << append;
        ExpectLeftoverNotedAndCut(dir, ifo, length, append ? 1 : 0);
    }
}

// ---- checks before the first byte -------------------------------------------------------

constexpr int64_t kSecond = 27000000;

// An entry point outside a source whose duration is known is refused with the source, before a
// write could append anything; one inside is taken. A program-stream file's end is known only
// once it is written (its head and tail do not tell a joined source's): the write refuses it.
TEST(Record, EntryPointsOutsideAKnownDurationAreRefusedWithTheSource)
{
    const struct {
        const char* what;
        std::function<Source()> source;
        int64_t entry;
        int expected;
        int atWrite = 0;
    } cases[] = {
        {"program-stream file, a minute in", [] { return Source::PsFile("ntsc_mp2.mpg"); }, 60 * kSecond, 0,
         RTAV_E_BAD_SOURCE},
        {"program-stream file, just inside", [] { return Source::PsFile("ntsc_mp2.mpg"); }, kSecond, 0},
        {"program-stream file, before the start", [] { return Source::PsFile("ntsc_mp2.mpg"); }, -1,
         RTAV_E_BAD_SOURCE},
        {"elementary-stream files, before the start", [] { return Source::EsFiles("ntsc.m2v", "tone.mp2"); }, -1,
         RTAV_E_BAD_SOURCE},
        {"program-stream host, past its duration",
         [] {
             Source s = Source::PsCallback();
             s.duration = 2 * kSecond;
             return s;
         },
         2 * kSecond + 1, RTAV_E_BAD_SOURCE},
        {"elementary-stream host, past its duration",
         [] {
             Source s = Source::EsCallback();
             s.duration = 2 * kSecond;
             return s;
         },
         10 * kSecond, RTAV_E_BAD_SOURCE},
        {"elementary-stream host, within its duration",
         [] {
             Source s = Source::EsCallback();
             s.duration = 2 * kSecond;
             return s;
         },
         kSecond, 0},
        {"program-stream host, before the start", [] { return Source::PsCallback(); }, -kSecond, RTAV_E_BAD_SOURCE},
    };
    for (const auto& c : cases) {
        TestFolder dir;
        const std::vector<uint8_t> ifo = RecordOne(dir);
        const uintmax_t movie = fs::file_size(Movie(dir));
        Handle h;
        Source s = c.source();
        s.entries = {c.entry};
        EXPECT_EQ(AddProgram(h, s, "marked"), c.expected) << c.what;
        if (c.expected != 0)
            continue;
        if (c.atWrite != 0) {
            EXPECT_EQ(Write(h, dir), c.atWrite) << c.what;
            EXPECT_EQ(ReadBytes(dir / "DVD_RTAV" / "VR_MANGR.IFO"), ifo) << c.what;
            EXPECT_EQ(fs::file_size(Movie(dir)), movie) << c.what;
            continue;
        }
        ASSERT_EQ(Write(h, dir), 0) << c.what;
        RtavCellRecord cell{sizeof cell, 0, 0, 0, 0, 0};
        Handle reader;
        ASSERT_EQ(RtavOpen(reader, dir.wide().c_str()), 0);
        ASSERT_EQ(RtavGetCellInfo(reader, 0, 2, 1, &cell), 0) << c.what;
        EXPECT_EQ(cell.entryPointCount, 2u) << c.what;
        EXPECT_GT(fs::file_size(Movie(dir)), movie) << c.what;
    }
}

// A host that declares no duration: only the multiplexed VOB tells, and the write fails.
TEST(Record, EntryPointBeyondAnUnknownDurationFailsTheWrite)
{
    TestFolder dir;
    Handle h;
    Source s = Source::PsCallback();
    s.entries = {60 * kSecond};
    ASSERT_EQ(AddProgram(h, s, "too late"), 0);
    EXPECT_EQ(Write(h, dir), RTAV_E_BAD_SOURCE);
    EXPECT_FALSE(fs::exists(dir / "DVD_RTAV" / "VR_MANGR.IFO"));
}

// The cell's start is its first entry point: 998 of the host's fit beside it, 999 are refused
// with the source (the table would be full), more are no valid argument.
TEST(Record, EntryPointCountAtTheCellsLimit)
{
    const struct {
        int count;
        int expected;
    } cases[] = {{998, 0}, {999, RTAV_E_TABLE_FULL}, {1000, 87}};
    for (const auto& c : cases) {
        TestFolder dir;
        Handle h;
        Source s = Source::PsFile("ntsc_mp2.mpg");
        // Distinct times as far as the source allows; repeated times merge into one entry point.
        for (int i = 0; i < c.count; ++i)
            s.entries.push_back(int64_t{i % 60} * 900900);
        EXPECT_EQ(AddProgram(h, s, "marked"), c.expected) << c.count;
        if (c.expected != 0)
            continue;
        ASSERT_EQ(Write(h, dir), 0) << c.count;
        Handle reader;
        RtavCellRecord cell{sizeof cell, 0, 0, 0, 0, 0};
        ASSERT_EQ(RtavOpen(reader, dir.wide().c_str()), 0);
        ASSERT_EQ(RtavGetCellInfo(reader, 0, 1, 1, &cell), 0);
        EXPECT_EQ(cell.entryPointCount, 60u);
    }
}


// What a refused write must leave: the management files' bytes and the movie file's length.
struct Destination {
    std::vector<uint8_t> ifo;
    std::optional<uintmax_t> movie;

    static Destination Of(const TestFolder& dir)
    {
        Destination d;
        if (fs::exists(dir / "DVD_RTAV" / "VR_MANGR.IFO"))
            d.ifo = ReadBytes(dir / "DVD_RTAV" / "VR_MANGR.IFO");
        if (fs::exists(Movie(dir)))
            d.movie = fs::file_size(Movie(dir));
        return d;
    }
    bool operator==(const Destination&) const = default;
};

// A recording of `empty` programs without a VOB (their sources were refused) and `recorded`
// programs of ntsc_mp2.mpg: a cheap way to bring the program table near its limit.
void RecordPrograms(const TestFolder& dir, int empty, int recorded)
{
    Handle h;
    std::deque<Source> sources;
    for (int i = 0; i < empty; ++i) {
        sources.push_back(Source::PsFile("tone.mp2"));
        ASSERT_EQ(AddProgram(h, sources.back(), "empty"), RTAV_E_SOURCE_UNREADABLE);
    }
    for (int i = 0; i < recorded; ++i) {
        sources.push_back(Source::PsFile("ntsc_mp2.mpg"));
        ASSERT_EQ(AddProgram(h, sources.back(), "recorded"), 0);
    }
    ASSERT_EQ(Write(h, dir), 0);
}

// 65 programs of ntsc_mp2.mpg from a host, each declaring another attribute set (picture width,
// aspect ratio, audio bit rate).
std::deque<Source> DistinctAttributeSets(int count)
{
    std::deque<Source> sources;
    const int widths[] = {720, 704, 544, 480, 352};
    const int rates[] = {64000, 80000, 96000, 112000, 128000, 160000, 192000, 224000, 256000, 320000, 384000};
    for (int i = 0; i < count; ++i) {
        Source s = Source::PsCallback();
        s.video.width = widths[i % 5];
        s.video.displayAspectNumerator = (i / 5) % 2 ? 16 : 4;
        s.video.displayAspectDenominator = (i / 5) % 2 ? 9 : 3;
        s.audio.bitRate = rates[(i / 10) % 11];
        sources.push_back(std::move(s));
    }
    return sources;
}

// A job that cannot fit the recording's tables is refused before its first byte: nothing
// appended to the movie file, the management files as they were.
TEST(Record, JobsBeyondTheTablesAreRefusedBeforeAnyByte)
{
    const struct {
        const char* what;
        int existingEmpty, existingRecorded;  // the recording before
        std::function<std::deque<Source>()> job;
    } cases[] = {
        {"100 programs in one write", 0, 0,
         [] { return std::deque<Source>(100, Source::PsFile("mpeg1_352x240.mpg")); }},
        {"98 programs and 2 more", 97, 1,
         [] { return std::deque<Source>(2, Source::PsFile("ntsc_mp2.mpg")); }},
        {"65 attribute sets in one write", 0, 0, [] { return DistinctAttributeSets(65); }},
        {"64 attribute sets and one more", 0, 1,
         [] {
             std::deque<Source> job = DistinctAttributeSets(65);
             job.erase(job.begin() + 60);  // 720 wide, 4:3, 192 kbit/s: the recording's set
             return job;
         }},
    };
    for (const auto& c : cases) {
        TestFolder dir;
        if (c.existingEmpty + c.existingRecorded > 0)
            RecordPrograms(dir, c.existingEmpty, c.existingRecorded);
        const Destination before = Destination::Of(dir);
        Handle h;
        std::deque<Source> job = c.job();
        for (Source& s : job)
            ASSERT_EQ(AddProgram(h, s), 0) << c.what;
        EXPECT_EQ(Write(h, dir), RTAV_E_TABLE_FULL) << c.what;
        EXPECT_TRUE(Destination::Of(dir) == before) << c.what;
        EXPECT_EQ(fs::exists(dir / "DVD_RTAV"), c.existingEmpty + c.existingRecorded > 0) << c.what;
    }
}

// At the limits themselves the job is written whole.
TEST(Record, JobsUpToTheTablesLimitsAreWritten)
{
    {
        TestFolder dir;
        RecordPrograms(dir, 97, 0);
        Handle h;
        std::deque<Source> job(2, Source::PsFile("ntsc_mp2.mpg"));
        for (Source& s : job)
            ASSERT_EQ(AddProgram(h, s), 0);
        ASSERT_EQ(Write(h, dir), 0);
        EXPECT_EQ(Open(dir).programs, 99);
    }
    {
        TestFolder dir;
        Handle h;
        std::deque<Source> job = DistinctAttributeSets(64);
        for (Source& s : job)
            ASSERT_EQ(AddProgram(h, s), 0);
        ASSERT_EQ(Write(h, dir), 0);
        const Opened o = Open(dir);
        ASSERT_EQ(o.vobs.size(), 64u);
        EXPECT_EQ(o.vobs.back().record.streamInfoNumber, 64u);
    }
}

// ---- aborts over data that completes no picture -------------------------------------------

// A valid head and then a gigabyte of zeros, made on demand; counts what it delivered.
struct HeadThenZeros {
    std::vector<uint8_t> head;
    uint64_t zeros = uint64_t{1} << 30;
    uint64_t delivered = 0;
    std::vector<uint8_t> zeroBlock = std::vector<uint8_t>(64 * 1024);

    static int RTAV_CALL Read(RtavSourceData* data)
    {
        auto* self = reinterpret_cast<HeadThenZeros*>(data->value);
        const uint64_t total = self->head.size() + self->zeros;
        if (self->delivered < self->head.size()) {
            const size_t n = std::min<size_t>(6000, self->head.size() - self->delivered);
            data->data = self->head.data() + self->delivered;
            data->length = static_cast<uint32_t>(n);
        } else {
            data->data = self->zeroBlock.data();
            data->length = static_cast<uint32_t>(std::min<uint64_t>(self->zeroBlock.size(), total - self->delivered));
        }
        self->delivered += data->length;
        return 1;
    }
};

// Answers 0 once the source has delivered more than its head, or (for a file, whose reading
// it cannot see) at the first report that repeats its count: work that completed no picture.
struct AbortInZeros {
    const HeadThenZeros* source = nullptr;
    int reports = 0, lastCount = -1;
    bool aborted = false;
    uint64_t deliveredAtAbort = 0;

    static int RTAV_CALL Report(const RtavProgress* p)
    {
        auto* self = reinterpret_cast<AbortInZeros*>(p->value);
        ++self->reports;
        const bool inZeros = self->source ? self->source->delivered > self->source->head.size()
                                          : p->count == self->lastCount;
        self->lastCount = p->count;
        if (p->phase == RTAV_PHASE_MULTIPLEX && (inZeros || self->aborted)) {
            if (!self->aborted && self->source)
                self->deliveredAtAbort = self->source->delivered;
            self->aborted = true;
            return 0;
        }
        return 1;
    }
};

// The progress function is heard within a few MiB of program-stream zeros, and once it answers
// 0 the write stops without reading on (at most one more block), nothing recorded. (Video
// elementary-stream zeros end the write sooner, below.)
TEST(Record, AbortIsPromptInDataWithoutPictures)
{
    constexpr uint64_t kHeardWithin = 16u << 20;
    TestFolder dir;
    Handle h;
    Source s = Source::PsCallback();
    HeadThenZeros zeros;
    zeros.head = s.stream.bytes;
    RtavSourceInfo* info = const_cast<RtavSourceInfo*>(s.Record());
    s.psCallback.read = &HeadThenZeros::Read;
    s.psCallback.value = reinterpret_cast<intptr_t>(&zeros);
    const RtavProgramInfo program{sizeof program, "zeros", nullptr};
    ASSERT_EQ(RtavAddProgram(h, &program, info), 0);
    AbortInZeros log;
    log.source = &zeros;
    EXPECT_EQ(Write(h, dir, &AbortInZeros::Report, reinterpret_cast<intptr_t>(&log)), RTAV_E_ABORTED);
    ASSERT_TRUE(log.aborted);
    EXPECT_LE(log.deliveredAtAbort, zeros.head.size() + kHeardWithin);
    EXPECT_LE(zeros.delivered - log.deliveredAtAbort, zeros.zeroBlock.size());
    EXPECT_FALSE(fs::exists(dir / "DVD_RTAV" / "VR_MANGR.IFO"));
}

// The same for a file: a valid program stream and a sparse gigabyte of zeros behind it.
TEST(Record, AbortIsPromptInAFileWithoutPictures)
{
    TestFolder dir;
    const fs::path file = dir / "zeros.mpg";
    fs::copy_file(TestData("ntsc_mp2.mpg"), file);
    fs::resize_file(file, fs::file_size(file) + (uint64_t{1} << 30));
    Handle h;
    Source s;
    s.path = file.wstring();
    s.info.kind = RTAV_SOURCE_PS_FILE;
    ASSERT_EQ(AddProgram(h, s, "zeros"), 0);
    AbortInZeros log;
    EXPECT_EQ(Write(h, dir, &AbortInZeros::Report, reinterpret_cast<intptr_t>(&log)), RTAV_E_ABORTED);
    EXPECT_TRUE(log.aborted);
    EXPECT_FALSE(fs::exists(dir / "DVD_RTAV" / "VR_MANGR.IFO"));
}

// With or without a progress function: a picture that runs on into zeros is refused as damage
// once it outgrows the decoder buffer its sequence header names, rather than held in memory and
// recorded; the source is read no further than that.
TEST(Record, APictureWithoutEndIsRefused)
{
    constexpr uint64_t kVbvBuffer = 112 * 2048;  // what the fixture's sequence header names
    for (bool withProgress : {false, true}) {
        TestFolder dir;
        Handle h;
        Source s = Source::EsCallback();
        HeadThenZeros zeros;
        zeros.head = s.videoStream.bytes;
        zeros.zeros = uint64_t{64} << 20;
        RtavSourceInfo* info = const_cast<RtavSourceInfo*>(s.Record());
        s.esCallback.videoRead = &HeadThenZeros::Read;
        s.esCallback.videoValue = reinterpret_cast<intptr_t>(&zeros);
        const RtavProgramInfo program{sizeof program, "zeros", nullptr};
        ASSERT_EQ(RtavAddProgram(h, &program, info), 0);
        AbortInZeros log;  // answers 0 in the zeros: the refusal comes first
        EXPECT_EQ(withProgress ? Write(h, dir, &AbortInZeros::Report, reinterpret_cast<intptr_t>(&log)) : Write(h, dir),
                  RTAV_E_SOURCE_DAMAGED);
        EXPECT_LE(zeros.delivered, zeros.head.size() + kVbvBuffer + zeros.zeroBlock.size());
        EXPECT_FALSE(fs::exists(dir / "DVD_RTAV" / "VR_MANGR.IFO"));
    }
}
// ---- one writer or editor at a time ---------------------------------------------------------


int ProgramCount(const TestFolder& dir) { return Open(dir).programs; }

void ExpectChecks(const TestFolder& dir)
{
    const VroCheck::Report report = VroCheck::CheckRecording(dir / "DVD_RTAV");
    EXPECT_TRUE(report.ok()) << report.Describe();
}

TEST(RecordingLock, AWriteExcludesOtherWritersAndEditorsButNotReaders)
{
    TestFolder dir;
    RecordOne(dir);
    Handle openedBefore;
    ASSERT_EQ(RtavOpen(openedBefore, dir.wide().c_str()), 0);

    struct {
        int write = -1, open = -1, programs = -1, cells = -1, deletion = -1, removal = -1;
    } during;
    Handle writer;
    Source s = Source::PsCallback();
    s.stream.atStart = [&] {
        const auto before = TakeSnapshot(dir.path());
        Handle second;
        Source other = Source::PsFile("pal_ac3.mpg");
        ASSERT_EQ(AddProgram(second, other), 0);
        during.write = Write(second, dir);
        Handle editor;
        during.open = RtavOpen(editor, dir.wide().c_str());
        RtavGetPgcCounts(editor, 0, &during.programs, &during.cells);
        during.deletion = RtavDeleteProgram(editor, 0, 1, &kMaker);
        during.removal = RtavDeleteRecording(editor);
        EXPECT_EQ(TakeSnapshot(dir.path()), before) << "a refused call changed the recording";
    };
    ASSERT_EQ(AddProgram(writer, s, "first writer"), 0);
    EXPECT_EQ(Write(writer, dir), 0);

    EXPECT_EQ(during.write, RTAV_E_RECORDING_LOCKED);
    EXPECT_EQ(during.open, 0) << "queries are not blocked";
    EXPECT_EQ(during.programs, 1);
    EXPECT_EQ(during.deletion, RTAV_E_RECORDING_LOCKED);
    EXPECT_EQ(during.removal, RTAV_E_RECORDING_LOCKED);
    EXPECT_EQ(ProgramCount(dir), 2);
    ExpectChecks(dir);

    // A handle that read the recording before the write would undo it: it is refused until it
    // opens the recording anew.
    EXPECT_EQ(RtavDeleteProgram(openedBefore, 0, 1, &kMaker), RTAV_E_RECORDING_LOCKED);
    EXPECT_EQ(RtavClose(openedBefore), 0);
    EXPECT_EQ(ProgramCount(dir), 2);
    ASSERT_EQ(RtavOpen(openedBefore, dir.wide().c_str()), 0);
    EXPECT_EQ(RtavDeleteProgram(openedBefore, 0, 1, &kMaker), 0);
    EXPECT_EQ(RtavClose(openedBefore), 0);
    EXPECT_EQ(ProgramCount(dir), 1);
}

TEST(RecordingLock, TwoWritersStartingANewRecording)
{
    TestFolder dir;
    Handle first, second;
    Source a = Source::PsCallback();
    Source b = Source::PsFile("pal_ac3.mpg");
    ASSERT_EQ(AddProgram(second, b, "second"), 0);
    int refused = -1;
    a.stream.atStart = [&] { refused = Write(second, dir); };
    ASSERT_EQ(AddProgram(first, a, "first"), 0);
    EXPECT_EQ(Write(first, dir), 0);
    EXPECT_EQ(refused, RTAV_E_RECORDING_LOCKED);
    const Opened o = Open(dir);
    EXPECT_EQ(o.programs, 1);
    ASSERT_EQ(o.vobs.size(), 1u);
    EXPECT_EQ(uint64_t{o.vobs[0].record.sectorCount} * kSector, fs::file_size(Movie(dir)));
    ExpectChecks(dir);
    // The refused job is whole and writes once the recording is free.
    EXPECT_EQ(Write(second, dir), 0);
    EXPECT_EQ(ProgramCount(dir), 2);
    ExpectChecks(dir);
}

TEST(RecordingLock, AnEditorHoldsTheRecordingFromItsFirstDeletionUntilItCloses)
{
    TestFolder dir;
    RecordOne(dir);
    Handle editor;
    ASSERT_EQ(RtavOpen(editor, dir.wide().c_str()), 0);
    Handle writer;
    Source s = Source::PsFile("ntsc_mp2.mpg");
    ASSERT_EQ(AddProgram(writer, s), 0);
    // Opening alone holds nothing.
    Handle reader;
    ASSERT_EQ(RtavOpen(reader, dir.wide().c_str()), 0);

    ASSERT_EQ(RtavDeleteProgram(editor, 0, 1, &kMaker), 0);
    const auto before = TakeSnapshot(dir.path());
    EXPECT_EQ(Write(writer, dir), RTAV_E_RECORDING_LOCKED);
    EXPECT_EQ(RtavDeleteProgram(reader, 0, 1, &kMaker), RTAV_E_RECORDING_LOCKED);
    EXPECT_EQ(TakeSnapshot(dir.path()), before);

    ASSERT_EQ(RtavClose(editor), 0);
    EXPECT_EQ(ProgramCount(dir), 0);
    EXPECT_EQ(Write(writer, dir), 0);
    EXPECT_EQ(ProgramCount(dir), 1);

    // A handle destroyed without saving lets go of the recording as well.
    {
        Handle abandoned;
        ASSERT_EQ(RtavOpen(abandoned, dir.wide().c_str()), 0);
        ASSERT_EQ(RtavDeleteProgram(abandoned, 0, 1, &kMaker), 0);
        EXPECT_EQ(Write(writer, dir), RTAV_E_RECORDING_LOCKED);
    }
    EXPECT_EQ(Write(writer, dir), 0);
    EXPECT_EQ(ProgramCount(dir), 2);
}

// ---- symbolic links in the recording ---------------------------------------------------------

struct PlantedLink {
    const char* name;  // the file in DVD_RTAV, or "" for DVD_RTAV itself
    bool moved;        // the link replaces the recording's own file, which moves outside
    int write, edit, remove;  // what each operation returns
};

void PrintTo(const PlantedLink& c, std::ostream* os) { *os << (*c.name ? c.name : "DVD_RTAV"); }

class PlantedLinks : public ::testing::TestWithParam<PlantedLink> {
protected:
    // A recording of one program with the link in place; its target lies in `outside`.
    void SetUp() override
    {
        RecordOne(m_dir);
        fs::create_directory(m_outside);
        const PlantedLink& c = GetParam();
        const fs::path rtav = m_dir / "DVD_RTAV";
        const fs::path link = *c.name ? rtav / c.name : rtav;
        const fs::path target = m_outside / (*c.name ? c.name : "DVD_RTAV");
        if (c.moved)
            fs::rename(link, target);
        else
            WriteBytes(target, {'n', 'o', 't', ' ', 'y', 'o', 'u', 'r', 's'});
        if (fs::is_directory(target))
            fs::create_directory_symlink(target, link);
        else
            fs::create_symlink(target, link);
        m_link = link;
        m_before = TakeSnapshot(m_outside);
    }
    void ExpectOutsideUntouched(const char* operation, bool linkKept = true) const
    {
        EXPECT_EQ(TakeSnapshot(m_outside), m_before) << operation << " changed the link's target";
        EXPECT_EQ(fs::is_symlink(m_link), linkKept) << operation << (linkKept ? " replaced the link" : " kept the link");
    }

    TestFolder m_dir;
    fs::path m_outside = m_dir / "outside";
    fs::path m_link;
    Snapshot m_before;
};

TEST_P(PlantedLinks, NeverWrittenOrRemovedThrough)
{
    const PlantedLink& c = GetParam();
    {
        Handle h;
        Source s = Source::PsFile("ntsc_mp2.mpg");
        ASSERT_EQ(AddProgram(h, s), 0);
        EXPECT_EQ(Write(h, m_dir), c.write);
    }
    ExpectOutsideUntouched("a write");
    {
        Handle h;
        ASSERT_EQ(RtavOpen(h, m_dir.wide().c_str()), 0) << "reading follows the link";
        const int deleted = RtavDeleteProgram(h, 0, 1, &kMaker);
        EXPECT_EQ(deleted == 0 ? RtavClose(h) : deleted, c.edit);
    }
    ExpectOutsideUntouched("a deletion");
    {
        Handle h;
        ASSERT_EQ(RtavOpen(h, m_dir.wide().c_str()), 0);
        EXPECT_EQ(RtavDeleteRecording(h), c.remove);
    }
    ExpectOutsideUntouched("removing the recording", c.remove != 0);
}

constexpr int kRefused = RTAV_E_LINK_REFUSED;
// Any link where the recording's folder or files are is refused; links where temporary files
// once had fixed names are someone else's files that no temporary uses now. The movie file
// plays no part in an edit of the management information. Removing a recording refuses links
// where its files are, and removes what has a temporary's name (the link, never its target) as
// a leftover of an interrupted write or edit.
INSTANTIATE_TEST_SUITE_P(
    Recording, PlantedLinks,
    ::testing::Values(PlantedLink{"", true, kRefused, kRefused, kRefused},
                      PlantedLink{"VR_MOVIE.VRO", true, kRefused, 0, kRefused},
                      PlantedLink{"VR_MANGR.IFO", true, kRefused, kRefused, kRefused},
                      PlantedLink{"VR_MANGR.BUP", true, kRefused, kRefused, kRefused},
                      PlantedLink{"VR_MANGR.IFO.tmp", false, 0, 0, 0},
                      PlantedLink{"VR_MANGR.BUP.tmp", false, 0, 0, 0},
                      PlantedLink{"VR_MOVIE.VRO.tmp", false, 0, 0, 0}),
    [](const auto& info) {
        std::string name = *info.param.name ? info.param.name : "DVD_RTAV";
        for (char& ch : name)
            if (ch == '.')
                ch = '_';
        return name;
    });

// ---- awkward sources -----------------------------------------------------------------------

constexpr uint64_t kNtscField = 450450;  // 27 MHz ticks

// Writes what ffmpeg makes of `arguments` (input, codec and format options) to `file`.
bool Generate(const std::string& arguments, const fs::path& file)
{
    return RunCommand("ffmpeg -v error -y " + arguments + " '" + Narrow(file) + "' 2>&1").status == 0;
}

// From the start of a file's first video picture to the end of its last, repeated fields
// included, as ffprobe's packet times and durations give it; 27 MHz ticks.
int64_t VideoSpan(const fs::path& file)
{
    const CommandResult r = RunCommand("ffprobe -v error -select_streams v:0 -show_entries packet=pts,duration "
                                       "-of csv=p=0 '" + Narrow(file) + "'");
    int64_t first = INT64_MAX, end = INT64_MIN;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        int64_t pts = 0, duration = 0;
        if (std::sscanf(line.c_str(), "%" SCNd64 ",%" SCNd64, &pts, &duration) != 2)
            continue;
        first = std::min(first, pts);
        end = std::max(end, pts + duration);
    }
    return first < end ? (end - first) * 300 : -1;  // a program stream counts in 90 kHz
}

// The playback times of a 525-line VOB's time map, summed over its VOBUs as a host reaches
// them: RtavFindVobu at the start of each VOBU, where the one before it ends; in fields.
uint64_t MappedFields(const TestFolder& dir, int vob)
{
    Handle h;
    EXPECT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    uint64_t fields = 0;
    for (;;) {
        uint64_t time = fields * kNtscField;
        RtavVobuRecord found{sizeof found, 0, 0, 0, 0, 0};
        if (RtavFindVobu(h, vob, &time, &found) != 0 || found.offset >= found.playbackTime)
            return fields;
        fields += found.playbackTime - found.offset;
    }
}

// Two minutes of film flagged for 3:2 pull-down, in groups of 15 frames: VOBUs of 37 and 38
// fields in turn, whose 90 kHz times fall short of a whole field in every other one.
TEST(AwkwardSources, PullDownTimeMapKeepsTheVideoTime)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    TestFolder dir;
    Source s;
    s.videoPath = (dir / "telecined.m2v").wstring();
    s.audioPath = (dir / "tone.mp2").wstring();
    s.info.kind = RTAV_SOURCE_ES_FILES;
    ASSERT_TRUE(Generate("-f lavfi -i testsrc2=size=352x240:rate=24000/1001:duration=120 -c:v mpeg2video -g 15 -bf 2 "
                         "-b:v 1000k -maxrate 2000k -bufsize 1835k -aspect 4:3 -f mpeg2video",
                         dir / "film.m2v"));
    ASSERT_TRUE(Generate("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=120 -c:a mp2 -b:a 192k -f mp2",
                         dir / "tone.mp2"));
    WriteBytes(dir / "telecined.m2v", PullDown(ReadBytes(dir / "film.m2v")));
    {
        Handle h;
        ASSERT_EQ(AddProgram(h, s), 0);
        ASSERT_EQ(Write(h, dir), 0);
    }
    const Opened o = Open(dir);
    ASSERT_EQ(o.vobs.size(), 1u);
    const RtavVobRecord& vob = o.vobs[0].record;
    const VroCheck::Report report = VroCheck::CheckRecording(dir / "DVD_RTAV");
    EXPECT_TRUE(report.ok()) << report.Describe();
    ExpectTimeMapFindsEveryVobu(dir, vob, report);

    const fs::path file = ExtractVob(dir, vob, "vob1.mpg");
    const CommandResult decode = RunCommand("ffmpeg -v error -i '" + Narrow(file) + "' -f null - 2>&1");
    EXPECT_EQ(decode.output, "") << "ffmpeg reported errors";
    EXPECT_EQ(CountFrames(file, "v"), CountFrames(dir / "telecined.m2v", "v"));
    const int64_t span = VideoSpan(file);
    ASSERT_GT(span, int64_t{119} * 27000000);
    EXPECT_NEAR(static_cast<double>(MappedFields(dir, 1) * kNtscField), static_cast<double>(span), kNtscField);
    EXPECT_NEAR(static_cast<double>(vob.endPtm - vob.startPtm), static_cast<double>(span), kNtscField);
}


// The md5 ffmpeg computes over the samples it decodes from a file's first audio stream.
std::string DecodedAudioMd5(const fs::path& file)
{
    const CommandResult r = RunCommand("ffmpeg -v error -i '" + Narrow(file) + "' -map 0:a:0 -f md5 - 2>&1");
    return r.status == 0 ? r.output : "ffmpeg failed: " + r.output;
}

// AC-3 from a host function as some capture hardware delivers it, in byte-swapped 16-bit words
// (77 0B ...): it is recorded in the standard order, which players decode.
TEST(AwkwardSources, ByteSwappedAc3IsRecordedInTheStandardOrder)
{
    TestFolder dir;
    Source s = Source::EsCallback();
    std::vector<uint8_t> swapped = ReadBytes(TestData("tone.ac3"));
    ASSERT_EQ(swapped.size() % 2, 0u);
    for (size_t i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    ASSERT_EQ(swapped[0], 0x77);
    s.audioStream.bytes = swapped;
    s.audio = RtavAudioInfo{};
    s.audio.kind = RTAV_AUDIO_AC3;
    s.audio.streamId = 0xBD;
    s.audio.subStreamId = 0x80;
    s.audio.samplingFrequency = 48000;
    s.audio.channels = 2;
    s.audio.bitRate = 448000;
    s.audio.ac3Acmod = 2;
    {
        Handle h;
        ASSERT_EQ(AddProgram(h, s), 0);
        ASSERT_EQ(Write(h, dir), 0);
    }
    const VroCheck::Report report = VroCheck::CheckRecording(dir / "DVD_RTAV");
    EXPECT_TRUE(report.ok()) << report.Describe();
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const Opened o = Open(dir);
    ASSERT_EQ(o.vobs.size(), 1u);
    EXPECT_EQ(o.vobs[0].streams.audio0.coding, 0u);
    const fs::path file = ExtractVob(dir, o.vobs[0].record, "vob1.mpg");
    const CommandResult decode = RunCommand("ffmpeg -v error -i '" + Narrow(file) + "' -f null - 2>&1");
    EXPECT_EQ(decode.output, "") << "ffmpeg reported errors";
    EXPECT_EQ(CountFrames(file, "v"), CountFrames(TestData("ntsc.m2v"), "v"));
    EXPECT_EQ(DecodedAudioMd5(file), DecodedAudioMd5(TestData("tone.ac3")));
}


// One LPCM packet of a VOB as its bytes give it.
struct LpcmPacket {
    uint64_t streamOffset = 0;  // of its first payload byte in the LPCM stream
    size_t firstFrame = 0;      // payload offset of the first frame that starts in it
    uint8_t frameNumber = 0;    // from its header
    int64_t pts = -1;           // 90 kHz
};

// The LPCM packets (private stream 1, sub-stream 0xA0) of a program stream of 2048-byte packs.
std::vector<LpcmPacket> LpcmPackets(const std::vector<uint8_t>& vob)
{
    std::vector<LpcmPacket> packets;
    uint64_t offset = 0;
    for (size_t pack = 0; pack + 2048 <= vob.size(); pack += 2048) {
        const uint8_t* p = vob.data() + pack;
        for (size_t at = 14 + (p[13] & 7); at + 6 <= 2048;) {
            const size_t length = size_t{p[at + 4]} << 8 | p[at + 5];
            const uint8_t* pes = p + at + 6;
            if (p[at + 3] == 0xBD && length > 3 + size_t{pes[2]} + 7 && pes[3 + pes[2]] == 0xA0) {
                const uint8_t* sub = pes + 3 + pes[2];
                LpcmPacket packet;
                packet.streamOffset = offset;
                packet.firstFrame = size_t{sub[2]} << 8 | sub[3];
                packet.firstFrame -= 4;  // counted from the byte behind the pointer, three header bytes on
                packet.frameNumber = sub[4] & 0x1F;
                if (pes[1] & 0x80)
                    packet.pts = int64_t{pes[3] >> 1 & 7} << 30 | int64_t{pes[4]} << 22 | int64_t{pes[5] >> 1} << 15 |
                                 int64_t{pes[6]} << 7 | pes[7] >> 1;
                packets.push_back(packet);
                offset += length - 3 - pes[2] - 7;
            }
            at += 6 + length;
        }
    }
    return packets;
}

// A program stream's LPCM, whose packets do not end on frames and whose stamps lie at another
// byte than the first frame each packet starts: every packet of the recording numbers its first
// frame and stamps it with the time of its samples.
TEST(AwkwardSources, LpcmPacketsNumberAndStampTheirFirstFrame)
{
    TestFolder dir;
    {
        Handle h;
        Source s = Source::PsFile("ntsc_lpcm.mpg");
        ASSERT_EQ(AddProgram(h, s), 0);
        ASSERT_EQ(Write(h, dir), 0);
    }
    const VroCheck::Report report = VroCheck::CheckRecording(dir / "DVD_RTAV");
    EXPECT_TRUE(report.ok()) << report.Describe();
    constexpr uint64_t kFrameBytes = 320;  // 80 sample pairs of 16 bits
    constexpr int64_t kFrameTicks = 150;   // 90 kHz
    const std::vector<LpcmPacket> packets = LpcmPackets(ReadBytes(Movie(dir)));
    ASSERT_GT(packets.size(), 100u);
    const int64_t firstPts = packets[0].pts;
    for (size_t i = 0; i < packets.size(); ++i) {
        const LpcmPacket& p = packets[i];
        const uint64_t start = p.streamOffset + p.firstFrame;
        ASSERT_EQ(start % kFrameBytes, 0u) << "packet " << i;
        const uint64_t frame = start / kFrameBytes;
        EXPECT_EQ(p.frameNumber, frame % 20) << "packet " << i;
        EXPECT_NEAR(static_cast<double>(p.pts), static_cast<double>(firstPts + static_cast<int64_t>(frame) * kFrameTicks), 1)
            << "packet " << i;
    }
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const Opened o = Open(dir);
    ASSERT_EQ(o.vobs.size(), 1u);
    const fs::path file = ExtractVob(dir, o.vobs[0].record, "vob1.mpg");
    const CommandResult decode = RunCommand("ffmpeg -v error -i '" + Narrow(file) + "' -f null - 2>&1");
    EXPECT_EQ(decode.output, "") << "ffmpeg reported errors";
    EXPECT_EQ(CountFrames(file, "v"), CountFrames(TestData("ntsc_lpcm.mpg"), "v"));
    const long sourceAudio = DecodedAudioBytes(TestData("ntsc_lpcm.mpg"));
    EXPECT_LE(DecodedAudioBytes(file), sourceAudio);
    EXPECT_GE(DecodedAudioBytes(file), sourceAudio - static_cast<long>(kFrameBytes));
}


// The handle's text of its last call's failure.
std::string LastErrorText(RtavHandle h)
{
    char text[512];
    RtavGetLastErrorText(h, text, sizeof text);
    return text;
}

// Video at the 9.8 Mbit/s a source may have, beside AC-3 at the 448 kbit/s it may have, needs more
// than the packs carry: refused when the program is added, with both rates and the limit, and
// nothing of it is written. The declared rates decide, from a host's record or a file's headers.
TEST(AwkwardSources, TotalRateAboveWhatThePacksCarryIsRefusedBeforeWriting)
{
    TestFolder dir;
    Source host = Source::EsCallback();
    host.video.bitRate = 9800000;
    host.audio.kind = RTAV_AUDIO_AC3;
    host.audio.streamId = 0xBD;
    host.audio.subStreamId = 0x80;
    host.audio.bitRate = 448000;
    {
        Handle h;
        EXPECT_EQ(RtavGetLastErrorText(h, nullptr, 0), 0);
        ASSERT_EQ(AddProgram(h, host), RTAV_E_TOTAL_BIT_RATE);
        const std::string text = LastErrorText(h);
        EXPECT_NE(text.find("video 9800 kbit/s with audio 448 kbit/s"), std::string::npos) << text;
        EXPECT_NE(text.find("at most 9430 kbit/s of video"), std::string::npos) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        ASSERT_EQ(Write(h, dir), 0);
        EXPECT_EQ(LastErrorText(h), "");
    }
    const Opened o = Open(dir);
    EXPECT_EQ(o.programs, 1);
    EXPECT_EQ(o.cells, 0);
    EXPECT_FALSE(fs::exists(Movie(dir)));

    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    Source file;
    file.videoPath = (dir / "9800k.m2v").wstring();
    file.audioPath = TestData("tone.ac3").wstring();
    file.info.kind = RTAV_SOURCE_ES_FILES;
    ASSERT_TRUE(Generate("-f lavfi -i testsrc2=size=720x480:rate=30000/1001:duration=1 -c:v mpeg2video -g 15 -bf 2 "
                         "-b:v 9800k -minrate 9800k -maxrate 9800k -bufsize 1835k -aspect 4:3 -f mpeg2video",
                         dir / "9800k.m2v"));
    Handle h;
    ASSERT_EQ(AddProgram(h, file), RTAV_E_TOTAL_BIT_RATE);
    EXPECT_NE(LastErrorText(h).find("video 9800 kbit/s with audio 448 kbit/s"), std::string::npos) << LastErrorText(h);
}

// Just under the limit the packs carry it all: 9.4 Mbit/s of constant-rate video with 448 kbit/s
// of AC-3 records with every unit in its buffer in time.
TEST(AwkwardSources, TotalRateJustUnderTheLimitPlaysInTime)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    TestFolder dir;
    Source s;
    s.videoPath = (dir / "9400k.m2v").wstring();
    s.audioPath = (dir / "448k.ac3").wstring();
    s.info.kind = RTAV_SOURCE_ES_FILES;
    ASSERT_TRUE(Generate("-f lavfi -i testsrc2=size=720x480:rate=30000/1001:duration=20 -c:v mpeg2video -g 15 -bf 2 "
                         "-b:v 9400k -minrate 9400k -maxrate 9400k -bufsize 1835k -aspect 4:3 -f mpeg2video",
                         dir / "9400k.m2v"));
    ASSERT_TRUE(Generate("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=20 -c:a ac3 -b:a 448k -f ac3",
                         dir / "448k.ac3"));
    {
        Handle h;
        ASSERT_EQ(AddProgram(h, s), 0);
        ASSERT_EQ(Write(h, dir), 0);
    }
    const VroCheck::Report report = VroCheck::CheckRecording(dir / "DVD_RTAV");
    EXPECT_TRUE(report.ok()) << report.Describe();
    const Opened o = Open(dir);
    ASSERT_EQ(o.vobs.size(), 1u);
    const fs::path file = ExtractVob(dir, o.vobs[0].record, "vob1.mpg");
    const CommandResult decode = RunCommand("ffmpeg -v error -i '" + Narrow(file) + "' -f null - 2>&1");
    EXPECT_EQ(decode.output, "") << "ffmpeg reported errors";
    EXPECT_EQ(CountFrames(file, "v"), CountFrames(dir / "9400k.m2v", "v"));
    EXPECT_EQ(DecodedAudioMd5(file), DecodedAudioMd5(dir / "448k.ac3"));
}

}  // namespace

// ---- sources that go on in a new VOB -----------------------------------------------------

namespace {

constexpr int64_t k90kHz = 90000;

// A program stream of the tests' own, in a file of the test folder.
fs::path SourceFile(const TestFolder& dir, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const fs::path path = dir / name;
    WriteBytes(path, bytes);
    return path;
}

std::vector<uint8_t> Joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The first stamped time of each stream of a program stream, and where its pictures end, in
// 90 kHz ticks as ffprobe reads them.
struct Span {
    int64_t firstVideo = -1, firstAudio = -1;
    int frames = 0, audioFrames = 0;
};

Span SpanOf(const fs::path& file)
{
    Span s;
    s.firstVideo = std::llround(StartTime(file, "v") * k90kHz);
    s.firstAudio = std::llround(StartTime(file, "a") * k90kHz);
    const CommandResult v = RunCommand("ffprobe -v error -count_packets -select_streams v:0 -show_entries "
                                       "stream=nb_read_packets -of csv=p=0 '" + Narrow(file) + "'");
    const CommandResult a = RunCommand("ffprobe -v error -count_packets -select_streams a:0 -show_entries "
                                       "stream=nb_read_packets -of csv=p=0 '" + Narrow(file) + "'");
    s.frames = std::atoi(v.output.c_str());
    s.audioFrames = std::atoi(a.output.c_str());
    return s;
}

// A 352-wide clip that ffmpeg makes, three seconds long.
std::vector<uint8_t> NarrowClip(const TestFolder& dir)
{
    const fs::path clip = dir / "narrow.mpg";
    const CommandResult r = RunCommand(
        "ffmpeg -v error -y -f lavfi -i testsrc=size=352x480:rate=30000/1001 -f lavfi -i sine=sample_rate=48000 "
        "-t 3 -target ntsc-dvd -s 352x480 -aspect 4:3 -b:v 2M -c:a mp2 -b:a 192k '" + Narrow(clip) + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    return ReadBytes(clip);
}

struct SplitCase {
    const char* name;
    // The source and the parts it is made of, each a program stream of its own.
    std::function<std::vector<std::vector<uint8_t>>(const TestFolder&)> parts;
    std::function<std::vector<uint8_t>(const std::vector<std::vector<uint8_t>>&)> join;
    bool host;  // delivered by a host function rather than read from a file
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint8_t> Fixture(const char* name) { return ReadBytes(TestData(name)); }

// The time after the last picture of a program stream, where a second one can go on.
int64_t EndOf(const std::vector<uint8_t>& stream, const TestFolder& dir)
{
    const fs::path file = SourceFile(dir, "end-of.mpg", stream);
    const CommandResult r = RunCommand("ffprobe -v error -select_streams v:0 -show_entries packet=pts,duration "
                                       "-of csv=p=0 '" + Narrow(file) + "'");
    int64_t end = 0;
    for (size_t at = 0; at < r.output.size();) {
        const size_t line = r.output.find('\n', at);
        long long pts = 0, duration = 0;
        if (std::sscanf(r.output.c_str() + at, "%lld,%lld", &pts, &duration) == 2)
            end = std::max<int64_t>(end, pts + duration);
        at = line == std::string::npos ? r.output.size() : line + 1;
    }
    return end;
}

std::vector<SplitCase> SplitCases()
{
    const auto twice = [](const TestFolder&) { return std::vector{Fixture("ntsc_mp2.mpg"), Fixture("ntsc_mp2.mpg")}; };
    const auto cat = [](const std::vector<std::vector<uint8_t>>& p) { return Joined(p[0], p[1]); };
    return {
        {"TwoFilesJoinedEndToEnd", twice, cat, false},
        {"TwoFilesJoinedFromAHost", twice, cat, true},
        {"AGlitchSkipsAMinuteAhead",
         [](const TestFolder&) {
             return std::vector{Fixture("ntsc_mp2.mpg"), ShiftedTimes(Fixture("ntsc_mp2.mpg"), 60 * k90kHz)};
         },
         cat, false},
        {"ThePictureSizeChangesOnOneTimeLine",
         [](const TestFolder& dir) {
             const std::vector<uint8_t> first = Fixture("ntsc_mp2.mpg");
             const std::vector<uint8_t> narrow = NarrowClip(dir);
             const int64_t gap = EndOf(first, dir) - SpanOf(SourceFile(dir, "n.mpg", narrow)).firstVideo;
             return std::vector{first, ShiftedTimes(narrow, gap)};
         },
         cat, false},
    };
}

class SourcesGoingOn : public ::testing::TestWithParam<SplitCase> {};

// One program whose cells play the parts in order, each VOB with the pictures, the frames and
// the relation of its audio to its video of its part, and the attributes of its part.
TEST_P(SourcesGoingOn, InConsecutiveVobsOfOneProgram)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const SplitCase& c = GetParam();
    TestFolder dir;
    const std::vector<std::vector<uint8_t>> parts = c.parts(dir);
    Source source = Source::PsFile("ntsc_mp2.mpg");
    const std::vector<uint8_t> joined = c.join(parts);
    if (c.host) {
        source = Source::PsCallback();
        source.stream.bytes = joined;
    } else {
        source.path = SourceFile(dir, "joined.mpg", joined).wstring();
    }
    {
        Handle h;
        ASSERT_EQ(AddProgram(h, source), 0);
        ASSERT_EQ(Write(h, dir), 0);
    }
    const Opened o = Open(dir);
    EXPECT_EQ(o.programs, 1);
    EXPECT_EQ(o.cells, static_cast<int>(parts.size()));
    ASSERT_EQ(o.vobs.size(), parts.size());
    const VroCheck::Report report = VroCheck::CheckRecording(dir / "DVD_RTAV");
    EXPECT_TRUE(report.ok()) << report.Describe();
    int audioWanted = 0, audioGot = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        const Span want = SpanOf(SourceFile(dir, "part" + std::to_string(i) + ".mpg", parts[i]));
        const fs::path vob = ExtractVob(dir, o.vobs[i].record, "vob" + std::to_string(i) + ".mpg");
        const Span got = SpanOf(vob);
        EXPECT_EQ(got.frames, want.frames);
        // On one time line an audio frame that starts under the old pictures stays with them.
        EXPECT_NEAR(got.audioFrames, want.audioFrames, 1);
        audioWanted += want.audioFrames;
        audioGot += got.audioFrames;
        EXPECT_EQ(RunCommand("ffmpeg -v error -i '" + Narrow(vob) + "' -f null - 2>&1").output, "");
        // Within one audio frame of 24 ms: each VOB keeps its part's relation.
        EXPECT_NEAR(got.firstAudio - got.firstVideo, want.firstAudio - want.firstVideo, 2160);
    }
    EXPECT_EQ(audioGot, audioWanted);
    if (std::string(c.name) == "ThePictureSizeChangesOnOneTimeLine") {
        EXPECT_EQ(o.vobs[0].streams.video.width, 720u);
        EXPECT_EQ(o.vobs[1].streams.video.width, 352u);
        EXPECT_NE(o.vobs[0].record.streamInfoNumber, o.vobs[1].record.streamInfoNumber);
    } else {
        EXPECT_EQ(o.vobs[0].record.streamInfoNumber, o.vobs[1].record.streamInfoNumber);
    }
}

INSTANTIATE_TEST_SUITE_P(Record, SourcesGoingOn, ::testing::ValuesIn(SplitCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The host's entry points, counted from the start of the source, land in the VOB that plays them.
TEST(Record, EntryPointsOfAJoinedSourceLandInTheirVobs)
{
    TestFolder dir;
    const std::vector<uint8_t> one = Fixture("ntsc_mp2.mpg");
    Source source = Source::PsFile("ntsc_mp2.mpg");
    source.path = SourceFile(dir, "joined.mpg", Joined(one, one)).wstring();
    {
        Handle h;
        ASSERT_EQ(AddProgram(h, source), 0);
        ASSERT_EQ(Write(h, dir), 0);
    }
    const Opened o = Open(dir);
    ASSERT_EQ(o.vobs.size(), 2u);
    const auto firstLength = static_cast<int64_t>(o.vobs[0].record.endPtm - o.vobs[0].record.startPtm);

    TestFolder again;
    source.entries = {27'000'000, firstLength + 13'500'000};  // 1 s into the first, 0.5 s into the second
    Handle w;
    ASSERT_EQ(AddProgram(w, source), 0);
    ASSERT_EQ(Write(w, again), 0);
    Handle r;
    ASSERT_EQ(RtavOpen(r, again.wide().c_str()), 0);
    for (int cell = 1; cell <= 2; ++cell) {
        RtavCellRecord record{sizeof record, 0, 0, 0, 0, 0};
        ASSERT_EQ(RtavGetCellInfo(r, 0, 1, cell, &record), 0) << cell;
        EXPECT_EQ(record.entryPointCount, 2) << cell;
    }
}

// A video elementary stream joined from two of other picture sizes: a VOB for each, the audio
// file shared between them at the time the first video ends.
TEST(Record, AnElementaryStreamJoinedFromTwoSizesGoesOnInANewVob)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    TestFolder dir;
    std::vector<uint8_t> video;
    for (const char* size : {"720x480", "352x480"}) {
        const fs::path part = dir / "part.m2v";
        const CommandResult r = RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=" + std::string(size) +
                                           ":rate=30000/1001 -t 2 -c:v mpeg2video -b:v 2M -maxrate 8M -bufsize 1835k "
                                           "-aspect 4:3 -f mpeg2video '" + Narrow(part) + "'");
        ASSERT_EQ(r.status, 0) << r.output;
        video = Joined(video, ReadBytes(part));
    }
    Source s = Source::EsFiles("ntsc.m2v", "tone.mp2");
    s.videoPath = SourceFile(dir, "joined.m2v", video).wstring();
    {
        Handle h;
        ASSERT_EQ(AddProgram(h, s), 0);
        ASSERT_EQ(Write(h, dir), 0);
    }
    const Opened o = Open(dir);
    EXPECT_EQ(o.cells, 2);
    ASSERT_EQ(o.vobs.size(), 2u);
    EXPECT_EQ(o.vobs[0].streams.video.width, 720u);
    EXPECT_EQ(o.vobs[1].streams.video.width, 352u);
    int frames = 0;
    for (size_t i = 0; i < 2; ++i)
        frames += SpanOf(ExtractVob(dir, o.vobs[i].record, "vob" + std::to_string(i) + ".mpg")).frames;
    EXPECT_EQ(frames, 120);
    const VroCheck::Report report = VroCheck::CheckRecording(dir / "DVD_RTAV");
    EXPECT_TRUE(report.ok()) << report.Describe();
}

// A clock that passes 2^33 in the middle of the source is one time line: one VOB, as long as
// the same source without the wrap.
TEST(Record, AClockWrapIsOneTimeLine)
{
    TestFolder dir, plain;
    const std::vector<uint8_t> source = Fixture("ntsc_mp2.mpg");
    Source wrapped = Source::PsFile("ntsc_mp2.mpg");
    // The first time stamps one second before the wrap.
    const int64_t first = SpanOf(TestData("ntsc_mp2.mpg")).firstVideo;
    wrapped.path = SourceFile(dir, "wrapped.mpg", ShiftedTimes(source, (int64_t{1} << 33) - k90kHz - first)).wstring();
    Source unwrapped = Source::PsFile("ntsc_mp2.mpg");
    for (auto [folder, s] : {std::pair{&dir, &wrapped}, std::pair{&plain, &unwrapped}}) {
        Handle h;
        ASSERT_EQ(AddProgram(h, *s), 0);
        ASSERT_EQ(Write(h, *folder), 0);
    }
    const Opened o = Open(dir), p = Open(plain);
    ASSERT_EQ(o.vobs.size(), 1u);
    EXPECT_EQ(o.vobs[0].record.endPtm - o.vobs[0].record.startPtm, p.vobs[0].record.endPtm - p.vobs[0].record.startPtm);
    EXPECT_EQ(o.vobs[0].record.sectorCount, p.vobs[0].record.sectorCount);
    const VroCheck::Report report = VroCheck::CheckRecording(dir / "DVD_RTAV");
    EXPECT_TRUE(report.ok()) << report.Describe();
}

// Audio whose time line jumps where the video's goes on belongs to no picture: the write is
// refused and the recording left as it was.
TEST(Record, AudioJumpingAloneIsRefused)
{
    TestFolder dir;
    const std::vector<uint8_t> source = Fixture("ntsc_mp2.mpg");
    Source s = Source::PsFile("ntsc_mp2.mpg");
    s.path = SourceFile(dir, "jumping.mpg", ShiftedTimes(source, 30 * k90kHz, source.size() / 2, 0xC0)).wstring();
    Handle h;
    ASSERT_EQ(AddProgram(h, s), 0);
    EXPECT_EQ(Write(h, dir), RTAV_E_DISCONTINUITY);
    EXPECT_FALSE(fs::exists(dir / "DVD_RTAV"));
}

}  // namespace

// ---- sources whose streams lie far apart in the file -------------------------------------

// Audio stored behind 20 MB of its video (ffmpeg plays such a file) records as the same source
// interleaved, the same video bytes and the same sound: the video and the audio are read
// through separate positions of the file once the video queued would pass 16 MiB.
TEST(Record, AudioStoredFarBehindItsVideoRecordsAsWhenInterleaved)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    TestFolder dir, interleaved, behind;
    const std::vector<uint8_t> source = LongSource(36);
    ASSERT_GT(source.size(), 20u << 20);
    const fs::path near = SourceFile(dir, "near.mpg", source);
    const fs::path far = SourceFile(dir, "far.mpg", AudioMovedBehind(source, 20));
    for (auto [folder, path] : {std::pair{&interleaved, near}, std::pair{&behind, far}}) {
        Source s = Source::PsFile("ntsc_mp2.mpg");
        s.path = path.wstring();
        Handle h;
        ASSERT_EQ(AddProgram(h, s), 0);
        ASSERT_EQ(Write(h, *folder), 0);
        const VroCheck::Report report = VroCheck::CheckRecording(*folder / "DVD_RTAV");
        EXPECT_TRUE(report.ok()) << report.Describe();
    }
    const Opened a = Open(interleaved), b = Open(behind);
    ASSERT_EQ(a.vobs.size(), 1u);
    ASSERT_EQ(b.vobs.size(), 1u);
    EXPECT_EQ(b.vobs[0].record.endPtm - b.vobs[0].record.startPtm, a.vobs[0].record.endPtm - a.vobs[0].record.startPtm);
    VroCheck::Options keep;
    keep.keepVideo = true;
    const VroCheck::Report x = VroCheck::CheckRecording(interleaved / "DVD_RTAV", keep);
    const VroCheck::Report y = VroCheck::CheckRecording(behind / "DVD_RTAV", keep);
    EXPECT_TRUE(x.video == y.video);
    EXPECT_EQ(y.vobus.size(), x.vobus.size());
    const fs::path audio = ExtractVob(behind, b.vobs[0].record, "b.mpg");
    EXPECT_EQ(DecodedAudioMd5(audio), DecodedAudioMd5(ExtractVob(interleaved, a.vobs[0].record, "a.mpg")));
    EXPECT_EQ(CountFrames(audio, "a"), 36 * 84);
}

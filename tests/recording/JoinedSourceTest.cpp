// Sources joined end to end on one time line, as a user's capture tool or editor hands them
// over: each piece's audio runs a few milliseconds past its pictures, so at every join the next
// piece's first audio frame is stamped before the last one ends. Recorded through the public
// interface, the stream keeps the decoder buffer model (the structural checker's replay) and
// every audio time stamp the source has.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ShiftedStream.h"
#include "TestFolder.h"
#include "TestHandle.h"
#include "VroCheck.h"
#include "format/TimeStamps.h"
#include "rtav/rtav.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kPack = 2048;
constexpr int kCopies = 4;

// The 90 kHz PTS of every packet of `id` (0xBD: private stream 1) of a program stream of whole
// packs, and of the first video packet.
struct Stamps {
    std::vector<int64_t> audio;
    int64_t firstVideo = -1;
};

Stamps StampsOf(const std::vector<uint8_t>& stream, uint8_t id)
{
    Stamps s;
    for (size_t at = 0; at + kPack <= stream.size(); at += kPack) {
        const uint8_t* p = stream.data() + at;
        size_t q = 14 + (p[13] & 0x07);
        while (q + 9 <= kPack && p[q] == 0 && p[q + 1] == 0 && p[q + 2] == 1) {
            const uint8_t* pes = p + q;
            const size_t length = size_t{pes[4]} << 8 | pes[5];
            const bool pts = (pes[3] == id || pes[3] == 0xE0) && (pes[7] & 0x80);
            if (pts && pes[3] == id)
                s.audio.push_back(Ps::LoadTimeStamp(pes + 9));
            else if (pts && s.firstVideo < 0)
                s.firstVideo = Ps::LoadTimeStamp(pes + 9);
            q += 6 + length;
        }
    }
    return s;
}

struct JoinCase {
    const char* name;
    const char* fixture;
    uint8_t audioId;
    int64_t pictures;  // 90 kHz: how long the fixture's pictures last, the step between copies
    int64_t frame;     // 90 kHz: one audio frame
};

class JoinedSource : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinedSource, RecordsWithinTheDecoderBuffersAndKeepsTheAudioTimes)
{
    const JoinCase& c = GetParam();
    const std::vector<uint8_t> one = ReadBytes(TestData(c.fixture));
    std::vector<uint8_t> joined;
    for (int i = 0; i < kCopies; ++i) {
        const std::vector<uint8_t> copy = ShiftedTimes(one, i * c.pictures);
        joined.insert(joined.end(), copy.begin(), copy.end());
    }
    TestFolder dir;
    const fs::path source = dir / "joined.mpg";
    WriteBytes(source, joined);
    const std::wstring path = source.wstring();
    RtavPsFileSource ps{path.c_str()};
    const RtavSourceInfo info{sizeof info, RTAV_SOURCE_PS_FILE, &ps, 0, 0, nullptr};
    const RtavProgramInfo program{sizeof program, "joined", nullptr};
    const RtavManufacturerInfo maker{sizeof maker, "RTAVTEST", 8, "", 0};
    Handle h;
    ASSERT_EQ(RtavAddProgram(h, &program, &info), 0);
    ASSERT_EQ(RtavWrite(h, &maker, dir.wide().c_str(), nullptr, 0), 0);

    const VroCheck::Report report = VroCheck::CheckRecording(dir / "DVD_RTAV");
    EXPECT_TRUE(report.ok()) << report.Describe();
    ASSERT_EQ(report.vobus.empty(), false);

    // One shift moves every time, and each audio time stamp written is the time its frame has
    // in the source: a place on the grid of its copy's frames (the fixture's own stamps lie on
    // it), never a time that follows on from the copy before.
    const Stamps fixture = StampsOf(one, c.audioId);
    ASSERT_FALSE(fixture.audio.empty());
    std::set<int64_t> grid;
    const int64_t first = fixture.audio.front();
    for (int i = 0; i < kCopies; ++i)
        for (int64_t t = first; t <= fixture.audio.back() + 8 * c.frame; t += c.frame)
            grid.insert(t + i * c.pictures);
    for (const int64_t pts : fixture.audio)
        ASSERT_EQ(grid.count(pts), 1u) << "the fixture's audio stamp " << pts << " lies off its frames";
    const Stamps in = StampsOf(joined, c.audioId);
    const Stamps out = StampsOf(ReadBytes(dir / "DVD_RTAV" / "VR_MOVIE.VRO"), c.audioId);
    ASSERT_GE(out.firstVideo, 0);
    const int64_t shift = out.firstVideo - in.firstVideo;
    ASSERT_GT(out.audio.size(), static_cast<size_t>(kCopies));
    for (const int64_t pts : out.audio)
        EXPECT_EQ(grid.count(pts - shift), 1u) << "an audio time stamp of " << pts - shift << " (90 kHz, source time)";
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, JoinedSource,
    ::testing::Values(JoinCase{"Mp2Overlaps14ms", "ntsc_mp2.mpg", 0xC0, 60 * 3003, 2160},
                      JoinCase{"Ac3Overlaps16ms", "pal_ac3.mpg", 0xBD, 50 * 3600, 2880}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

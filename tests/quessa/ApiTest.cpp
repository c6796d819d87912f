// The exported functions: handle checks, and long sources analysed from their head and tail.
#include <gtest/gtest.h>

#include <cstring>

#include "StreamAnalyser.h"
#include "quessa.h"
#include "quessa/MediaTools.h"
#include "quessa/PsBytes.h"

using psbytes::Bytes;
using psbytes::operator+;

namespace {

void QUESSA_CALL IgnorePacket(intptr_t, const MpsDemuxPacket*) {}

struct Source {
    Bytes bytes;
    uint64_t requested = 0;  // bytes asked for through the read function
};

uint32_t QUESSA_CALL ReadSource(intptr_t, uint64_t offset, uint8_t* buffer, uint32_t length, void* context)
{
    auto& source = *static_cast<Source*>(context);
    source.requested += length;
    if (offset >= source.bytes.size())
        return 0;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(length, source.bytes.size() - offset));
    std::memcpy(buffer, source.bytes.data() + offset, n);
    return n;
}

TEST(QuessaApiTest, HandlesOfTheWrongKindOrClosedAreRefused)
{
    EXPECT_EQ(MpsCreateDemux(0, nullptr), -1);
    EXPECT_EQ(MpsCreateParserHandle(0, nullptr, 10), -1);
    const intptr_t demux = MpsCreateDemux(0, IgnorePacket);
    const intptr_t parser = MpsCreateParserHandle(0, ReadSource, 0);
    ASSERT_NE(demux, -1);
    ASSERT_NE(parser, -1);
    const uint8_t byte = 0;
    int32_t type;
    int64_t duration;
    RtavVideoInfo video;
    RtavAudioInfo audio;
    for (intptr_t foreign : {intptr_t{0}, intptr_t{-1}, intptr_t{12345}, parser}) {
        EXPECT_EQ(MpsDemux(foreign, &byte, 1, nullptr), 0);
        MpsCloseDemux(foreign);  // refused quietly
    }
    for (intptr_t foreign : {intptr_t{0}, intptr_t{-1}, intptr_t{12345}, demux}) {
        EXPECT_EQ(MpsParseStream(foreign, nullptr), 0);
        EXPECT_EQ(MpsGetStreamInfo(foreign, &type, &duration), 0);
        EXPECT_EQ(MpsGetVideoInfo(foreign, &video), 0);
        EXPECT_EQ(MpsGetVideoSequenceHeader(foreign, nullptr, 0), 0u);
        EXPECT_EQ(MpsGetAudioInfo(foreign, &audio), 0);
        MpsCloseParser(foreign);
    }
    EXPECT_EQ(MpsDemux(demux, nullptr, 4, nullptr), 0);  // bytes missing
    EXPECT_EQ(MpsDemux(demux, nullptr, 0, nullptr), 1);
    EXPECT_EQ(MpsGetStreamInfo(parser, &type, &duration), 0);  // not parsed yet
    MpsCloseDemux(demux);
    MpsCloseParser(parser);
    EXPECT_EQ(MpsDemux(demux, &byte, 1, nullptr), 0);
    EXPECT_EQ(MpsParseStream(parser, nullptr), 0);
}

TEST(QuessaApiTest, QueriesWithoutRecordsOrStreamsFail)
{
    Source source{media::ReadWholeFile(media::TestDataPath("tone.mp2"))};
    const intptr_t parser = MpsCreateParserHandle(0, ReadSource, source.bytes.size());
    ASSERT_EQ(MpsParseStream(parser, &source), 1);
    int32_t type;
    EXPECT_EQ(MpsGetStreamInfo(parser, &type, nullptr), 0);
    EXPECT_EQ(MpsGetAudioInfo(parser, nullptr), 0);
    RtavVideoInfo video;
    EXPECT_EQ(MpsGetVideoInfo(parser, &video), 0);  // audio only
    EXPECT_EQ(MpsGetVideoSequenceHeader(parser, nullptr, 0), 0u);
    MpsCloseParser(parser);
}

struct Analysis {
    int32_t type = -1;
    int64_t duration = 0;
};

Analysis Analyse(Source& source)
{
    Analysis a;
    const intptr_t parser = MpsCreateParserHandle(0, ReadSource, source.bytes.size());
    EXPECT_EQ(MpsParseStream(parser, &source), 1);
    EXPECT_EQ(MpsGetStreamInfo(parser, &a.type, &a.duration), 1);
    MpsCloseParser(parser);
    return a;
}

Bytes Repeated(const Bytes& piece, size_t times)
{
    Bytes all;
    all.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

// The whole source is never read: the head and the tail give the duration.
TEST(QuessaApiTest, LongProgramStreamIsTimedFromHeadAndTail)
{
    const Bytes video = media::ReadWholeFile(media::TestDataPath("ntsc.m2v"));
    Source source;
    constexpr int kPacks = 6000;
    constexpr int64_t kFirstPts = 90000;
    for (int i = 0; i < kPacks; ++i) {
        const Bytes payload(video.begin() + (i % 200) * 2000, video.begin() + (i % 200 + 1) * 2000);
        const Bytes pack = psbytes::Pack() + psbytes::Pes(0xE0, payload, kFirstPts + int64_t{i} * 3003);
        source.bytes.insert(source.bytes.end(), pack.begin(), pack.end());
    }
    ASSERT_GT(source.bytes.size(), 10u << 20);
    const Analysis a = Analyse(source);
    EXPECT_EQ(a.type, MPS_STREAM_PROGRAM);
    EXPECT_EQ(a.duration, int64_t{kPacks} * 3003 * 1000 / 9);
    EXPECT_LT(source.requested, 6u << 20);
}

TEST(QuessaApiTest, LongElementaryStreamsAreEstimatedFromTheirHead)
{
    struct Case {
        const char* name;
        size_t times;
        int32_t type;
        double seconds;  // of one copy
    } cases[] = {{"tone.mp2", 300, MPS_STREAM_MPEG_AUDIO, 84 * 1152 / 48000.0},
                 {"tone.ac3", 120, MPS_STREAM_AC3, 2.016},
                 {"ntsc.m2v", 25, MPS_STREAM_VIDEO, 60 * 1001 / 30000.0}};
    for (const Case& c : cases) {
        Source source{Repeated(media::ReadWholeFile(media::TestDataPath(c.name)), c.times)};
        ASSERT_GT(source.bytes.size(), 10u << 20);
        const Analysis a = Analyse(source);
        EXPECT_EQ(a.type, c.type) << c.name;
        const double expected = c.seconds * static_cast<double>(c.times);
        EXPECT_NEAR(static_cast<double>(a.duration) / 1e7, expected, expected * 0.05) << c.name;
        EXPECT_LT(source.requested, 6u << 20) << c.name;
    }
}

}  // namespace

namespace {

// Bytes in front of a stream are skipped: the analysis starts at its first pack or header.
TEST(QuessaApiTest, GarbageInFrontIsSkipped)
{
    struct Case {
        const char* name;
        int32_t type;
    } cases[] = {{"ntsc_mp2.mpg", MPS_STREAM_PROGRAM}, {"pal.m2v", MPS_STREAM_VIDEO}, {"tone.ac3", MPS_STREAM_AC3}};
    // False starts: a cut pack header, a video start code, audio sync bytes.
    const Bytes garbage = Bytes{0x00, 0x00, 0x01, 0xBA, 0x00, 0x12, 0x00, 0x00, 0x01, 0xE0, 0xFF, 0xFD, 0x0B, 0x77} +
                          Bytes(1000, 0x5A);
    for (const Case& c : cases) {
        Source clean{media::ReadWholeFile(media::TestDataPath(c.name))};
        Source dirty{garbage + clean.bytes};
        const Analysis want = Analyse(clean);
        const Analysis got = Analyse(dirty);
        EXPECT_EQ(got.type, c.type) << c.name;
        EXPECT_NEAR(static_cast<double>(got.duration), static_cast<double>(want.duration), want.duration * 0.01) << c.name;
    }
}

}  // namespace

namespace {

// Free format: the frames' bit rate index is 0, and their length is the distance between headers.
TEST(QuessaApiTest, FreeFormatMpegAudioIsMeasured)
{
    Source source{media::ReadWholeFile(media::TestDataPath("tone.mp2"))};
    const Analysis fixed = Analyse(source);
    constexpr size_t kFrame = 576;  // 192 kbit/s at 48 kHz, no padding
    for (size_t pos = 0; pos + kFrame <= source.bytes.size(); pos += kFrame) {
        ASSERT_EQ(source.bytes[pos], 0xFF);
        source.bytes[pos + 2] &= 0x0F;
    }
    const intptr_t parser = MpsCreateParserHandle(0, ReadSource, source.bytes.size());
    ASSERT_EQ(MpsParseStream(parser, &source), 1);
    int32_t type = -1;
    int64_t duration = 0;
    RtavAudioInfo audio{};
    EXPECT_EQ(MpsGetStreamInfo(parser, &type, &duration), 1);
    EXPECT_EQ(MpsGetAudioInfo(parser, &audio), 1);
    MpsCloseParser(parser);
    EXPECT_EQ(type, MPS_STREAM_MPEG_AUDIO);
    EXPECT_EQ(audio.bitrateIndex, 0);
    EXPECT_EQ(audio.bitRate, 192000);
    EXPECT_NEAR(static_cast<double>(duration), static_cast<double>(fixed.duration), fixed.duration * 0.05);
}

}  // namespace

namespace {

// Coded pictures without a sequence header: what a capture cut inside a group of pictures holds.
Bytes HeaderlessPictures(size_t bytes)
{
    const Bytes picture = Bytes{0x00, 0x00, 0x01, 0x00, 0x00, 0x57, 0xFF, 0xF8, 0x00, 0x00, 0x01, 0x01} +
                          Bytes(1988, 0x5A);
    return Repeated(picture, bytes / picture.size());
}

// The video as program-stream packs of 2000 payload bytes, the first one stamped.
Bytes VideoPacks(const Bytes& video, int64_t pts)
{
    Bytes ps;
    for (size_t i = 0; i < video.size(); i += 2000) {
        const Bytes piece(video.begin() + i, video.begin() + std::min(video.size(), i + 2000));
        const Bytes pack = psbytes::Pack() + psbytes::Pes(0xE0, piece, i == 0 ? pts : -1);
        ps.insert(ps.end(), pack.begin(), pack.end());
    }
    return ps;
}

struct Found {
    int32_t type = -1;
    int32_t width = 0;  // 0: no video information
};

Found Video(Source& source)
{
    Found f;
    int64_t duration = 0;
    const intptr_t parser = MpsCreateParserHandle(0, ReadSource, source.bytes.size());
    EXPECT_EQ(MpsParseStream(parser, &source), 1);
    EXPECT_EQ(MpsGetStreamInfo(parser, &f.type, &duration), 1);
    RtavVideoInfo video{};
    if (MpsGetVideoInfo(parser, &video))
        f.width = video.width;
    MpsCloseParser(parser);
    return f;
}

// A source cut inside a group of pictures is read from its next sequence header, looked for
// as far as kSearchBytes and no further; the head is read only as far as that takes.
TEST(QuessaApiTest, ACutSourceIsReadFromItsNextSequenceHeader)
{
    const Bytes m2v = media::ReadWholeFile(media::TestDataPath("ntsc.m2v"));
    Source cut{Bytes(m2v.begin() + 100000, m2v.end())};
    const Found cutFound = Video(cut);
    EXPECT_EQ(cutFound.type, MPS_STREAM_VIDEO);
    EXPECT_EQ(cutFound.width, 720);

    constexpr size_t kMiB = 1u << 20;
    Source far{VideoPacks(HeaderlessPictures(10 * kMiB) + m2v, 90000)};
    const Found farFound = Video(far);
    EXPECT_EQ(farFound.type, MPS_STREAM_PROGRAM);
    EXPECT_EQ(farFound.width, 720);
    EXPECT_LT(far.requested, 12 * kMiB);  // up to the header and a step, and the tail

    Source tooFar{VideoPacks(HeaderlessPictures(17 * kMiB) + m2v, 90000)};
    const Found none = Video(tooFar);
    EXPECT_EQ(none.type, MPS_STREAM_PROGRAM);
    EXPECT_EQ(none.width, 0);
    EXPECT_LE(tooFar.requested, quessa::CStreamAnalyser::kSearchBytes + quessa::CStreamAnalyser::kTailBytes);
}

// The tail is demultiplexed in pieces with one demultiplexer: the packet that a piece's end cuts
// still counts, here the one with the latest time stamp, only unstamped packets behind it.
TEST(QuessaApiTest, ThePacketAPieceOfTheTailCutsCounts)
{
    using quessa::CStreamAnalyser;
    const Bytes m2v = media::ReadWholeFile(media::TestDataPath("ntsc.m2v"));
    constexpr int64_t kFirstPts = 90000, kLatestPts = kFirstPts + 500 * 3003;
    const Bytes latest = psbytes::Pack() + psbytes::Pes(0xE0, Bytes(2000, 0x5A), kLatestPts);
    const Bytes unstamped = VideoPacks(Bytes(2000, 0x5A), -1);
    // The second piece of the tail starts this far before the end: inside the latest packet.
    const size_t cut = CStreamAnalyser::kTailBytes - CStreamAnalyser::kTailPiece;
    const size_t behind = (cut - 1) / unstamped.size();
    ASSERT_GT(behind * unstamped.size() + latest.size(), cut);
    Source source{VideoPacks(m2v + HeaderlessPictures(CStreamAnalyser::kHeadBytes + (1u << 20)), kFirstPts) +
                  latest + Repeated(unstamped, behind)};
    const Analysis a = Analyse(source);
    EXPECT_EQ(a.type, MPS_STREAM_PROGRAM);
    EXPECT_EQ(a.duration, (kLatestPts - kFirstPts + 3003) * 1000 / 9);
}

}  // namespace

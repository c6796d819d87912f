#include <gtest/gtest.h>

#include <algorithm>

#include "MuxHarness.h"
#include "PackFields.h"
#include "VroCheck.h"

namespace {

using Synthetic::Audio;

struct PassCase {
    const char* name;
    Synthetic::VideoShape video;
    Audio audio;
};

class MultiplexerPass : public ::testing::TestWithParam<PassCase> {};

TEST_P(MultiplexerPass, WritesAStreamTheCheckerAccepts)
{
    const PassCase& c = GetParam();
    Synthetic::Stream video = Synthetic::Video(c.video);
    Synthetic::AudioShape audioShape;
    audioShape.kind = c.audio;
    audioShape.duration = c.video.frames * c.video.frameTicks;
    audioShape.startTime = c.video.startTime + c.video.frameTicks;
    Synthetic::Stream audio = Synthetic::AudioFrames(audioShape);
    MemoryOutput out;
    const PassResult pass = RunPass({Synthetic::VideoDesc(video), Synthetic::AudioDesc(audio, c.audio)}, out);
    ASSERT_TRUE(pass.initialized);
    ASSERT_EQ(pass.result, MUX_OK);

    // Whole packs, handed over in large runs.
    ASSERT_EQ(out.bytes.size() % Ps::kPackSize, 0u);
    for (size_t i = 0; i + 1 < out.runs.size(); ++i)
        EXPECT_GE(out.runs[i], 256u * 1024) << "run " << i;

    VroCheck::Options options;
    options.keepVideo = true;
    options.keepUnitSizes = true;
    options.bufferSizes = {{0xE0, 235520}, {0xC0, 4096}, {VroCheck::PrivateKey(0x80), 4096},
                           {VroCheck::PrivateKey(0xA0), 4096}};
    const VroCheck::Report report = VroCheck::CheckVob(out.bytes, options);
    EXPECT_TRUE(report.ok()) << report.Describe();

    // Every unit's bytes, in order, exactly once.
    EXPECT_EQ(report.video, video.Concatenated());
    const auto& pictures = report.streams.at(0xE0).unitSizes;
    ASSERT_EQ(pictures.size(), video.data.size());
    for (size_t i = 0; i < pictures.size(); ++i)
        ASSERT_EQ(pictures[i], video.data[i].size()) << "picture " << i;
    const uint32_t audioKey = c.audio == Audio::Mpeg ? 0xC0 : VroCheck::PrivateKey(Synthetic::AudioStreamId(c.audio));
    EXPECT_EQ(report.streams.at(audioKey).bytes, audio.Bytes());
    EXPECT_EQ(report.streams.at(audioKey).unitSizes.size(), audio.data.size());

    // The table says what the bytes hold.
    ASSERT_EQ(pass.table.size(), report.vobus.size() + 1);
    for (size_t i = 0; i < report.vobus.size(); ++i) {
        const VroCheck::VobuInfo& m = report.vobus[i];
        EXPECT_EQ(pass.table[i].startPack, m.firstPack) << "VOBU " << i;
        EXPECT_EQ(int64_t{pass.table[i].startTime} * 300, m.startPts) << "VOBU " << i;
        EXPECT_EQ(pass.table[i].referenceInfo, m.firstIntraEnd) << "VOBU " << i;
        EXPECT_GT(m.firstIntraEnd, 1) << "VOBU " << i;
    }
    EXPECT_EQ(pass.table.back().startPack, report.packs);
    int64_t lastEnd = 0;
    for (const auto& u : video.units)
        lastEnd = std::max(lastEnd, u.presentationEnd);
    // One constant shift moves every time; the first picture's DTS lands on 0.25 s.
    const int64_t shift = Ps::kClock / 4 - video.units.front().dts;
    EXPECT_EQ(pass.table.back().startTime, static_cast<uint32_t>((lastEnd + shift) / 300));
    // DVD-sized GOPs give one VOBU each.
    EXPECT_EQ(report.vobus.size(), static_cast<size_t>((c.video.frames + c.video.gop - 1) / c.video.gop));
}

Synthetic::VideoShape Shape(int gop, bool closed, bool fields, int64_t frame = Synthetic::kFrame2997)
{
    Synthetic::VideoShape s;
    s.frames = 4 * gop + 3;
    s.gop = gop;
    s.closed = closed;
    s.fieldPictures = fields;
    s.frameTicks = frame;
    s.startTime = 123456789;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, MultiplexerPass,
    ::testing::Values(PassCase{"Gop15OpenMp2", Shape(15, false, false), Audio::Mpeg},
                      PassCase{"Gop12ClosedMp2", Shape(12, true, false), Audio::Mpeg},
                      PassCase{"Gop15FieldsAc3", Shape(15, false, true), Audio::Ac3},
                      PassCase{"Gop12Pal25Lpcm", Shape(12, true, false, Synthetic::kFrame25), Audio::Lpcm},
                      PassCase{"Gop18OpenAc3", Shape(18, false, false), Audio::Ac3}),
    [](const auto& info) { return std::string(info.param.name); });

// The video payload bytes that the packs of `vob` carry up to the end of each pack.
std::vector<uint64_t> VideoBytesThroughPack(const std::vector<uint8_t>& vob)
{
    std::vector<uint64_t> through;
    uint64_t total = 0;
    for (size_t at = 0; at + Ps::kPackSize <= vob.size(); at += Ps::kPackSize) {
        const uint8_t* pack = vob.data() + at;
        size_t p = Ps::kPackHeaderSize + (pack[13] & 7);
        while (p + Ps::kPesLengthEnd <= Ps::kPackSize && pack[p] == 0 && pack[p + 1] == 0 && pack[p + 2] == 1) {
            const size_t length = size_t{pack[p + 4]} << 8 | pack[p + 5];
            if (pack[p + 3] == 0xE0)
                total += length - 3 - pack[p + 8];
            p += Ps::kPesLengthEnd + length;
        }
        through.push_back(total);
    }
    return through;
}

// A field-coded I frame ends with its second field: the reference-picture byte counts the packs
// through the pack that holds that field's last byte.
TEST(MuxEncode, TheFirstReferenceOfFieldPicturesCoversBothFields)
{
    Synthetic::VideoShape shape = Shape(15, false, true);
    Synthetic::Stream video = Synthetic::Video(shape);
    MemoryOutput out;
    const PassResult pass = RunPass({Synthetic::VideoDesc(video)}, out);
    ASSERT_EQ(pass.result, MUX_OK);
    const std::vector<uint64_t> through = VideoBytesThroughPack(out.bytes);
    uint64_t offset = 0;  // of the unit in the video stream
    size_t vobu = 0;
    for (size_t i = 0; i + 1 < video.units.size(); ++i) {
        const uint64_t next = offset + video.units[i].length;
        if (video.units[i].pictureFlags & MUX_AU_GOP_HEADER) {
            ASSERT_TRUE(video.units[i + 1].pictureFlags & MUX_AU_SECOND_FIELD);
            const uint64_t end = next + video.units[i + 1].length;  // through the second field
            const size_t last = std::lower_bound(through.begin(), through.end(), end) - through.begin();
            ASSERT_LT(vobu, pass.table.size() - 1);
            EXPECT_EQ(pass.table[vobu].referenceInfo, last - pass.table[vobu].startPack + 1) << "VOBU " << vobu;
            const size_t firstFieldEnd = std::lower_bound(through.begin(), through.end(), next) - through.begin();
            EXPECT_GT(last, firstFieldEnd) << "the fields lie in packs of their own";
            ++vobu;
        }
        offset = next;
    }
    EXPECT_EQ(vobu, pass.table.size() - 1);
}

}  // namespace

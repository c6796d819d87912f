// The picture-count estimate behind the progress bar's time left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "SourceEstimate.h"
#include "ToolProcess.h"

namespace rtavtool {
namespace {

using Bytes = std::vector<uint8_t>;

// 720x480, 4:3, 29.97 Hz, 6 Mbit/s.
const Bytes kSequenceHeader = {0x00, 0x00, 0x01, 0xB3, 0x2D, 0x01, 0xE0, 0x24, 0x0E, 0xA6, 0x20};
// Video PES headers with the PTS 0x123456789 in MPEG-2 and in MPEG-1 syntax (stuffing, STD
// buffer size), and some without a PTS.
const Bytes kMpeg2Pes = {0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x81, 0x80, 0x05, 0x29, 0x8D, 0x15, 0xCF, 0x13};
const Bytes kMpeg1Pes = {0x00, 0x00, 0x01, 0xE2, 0x07, 0xEC, 0xFF, 0xFF, 0x40, 0x2E, 0x29, 0x8D, 0x15, 0xCF, 0x13};
const Bytes kMpeg2NoPts = {0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x81, 0x00, 0x00};
const Bytes kMpeg1NoPts = {0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x0F};
const Bytes kAudioPes = {0x00, 0x00, 0x01, 0xC0, 0x07, 0xEC, 0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01};
const Bytes kZeroPts = {0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01};

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(SourceEstimate, ReadsTheSequenceHeader)
{
    const auto header = FindSequenceHeader(Concat({Bytes(5, 0xFF), kSequenceHeader}));
    ASSERT_TRUE(header);
    EXPECT_DOUBLE_EQ(header->frameRate, 30000.0 / 1001);
    EXPECT_EQ(header->bitRate, 6'000'000u);

    Bytes variable = kSequenceHeader;
    variable[7] = 0x23;  // 25 Hz
    variable[8] = 0xFF, variable[9] = 0xFF, variable[10] = 0xE0;
    const auto pal = FindSequenceHeader(variable);
    ASSERT_TRUE(pal);
    EXPECT_DOUBLE_EQ(pal->frameRate, 25.0);
    EXPECT_EQ(pal->bitRate, 0u);

    Bytes reserved = kSequenceHeader;
    reserved[7] = 0x2F;
    EXPECT_FALSE(FindSequenceHeader(reserved));
    EXPECT_FALSE(FindSequenceHeader(Bytes(kSequenceHeader.begin(), kSequenceHeader.end() - 1)));

    // Cut off where its intra quantiser matrix should follow: the rates are all there.
    const auto matrixCut = FindSequenceHeader(Concat({kSequenceHeader, Bytes{0x02}, Bytes(20, 0x10)}));
    ASSERT_TRUE(matrixCut);
    EXPECT_EQ(matrixCut->bitRate, 6'000'000u);
}

TEST(SourceEstimate, ReadsVideoTimeStampsOfBothPacketSyntaxes)
{
    const Bytes stream =
        Concat({kZeroPts, Bytes(50, 0x55), kMpeg2NoPts, kAudioPes, kMpeg1Pes, kMpeg1NoPts, kMpeg2Pes});
    EXPECT_EQ(VideoPresentationTimes(stream), (std::vector<uint64_t>{0, 0x123456789, 0x123456789}));
    // A header cut by the end of the bytes gives nothing.
    EXPECT_TRUE(VideoPresentationTimes(Bytes(kMpeg2Pes.begin(), kMpeg2Pes.end() - 1)).empty());
    EXPECT_TRUE(VideoPresentationTimes(Bytes(kMpeg1Pes.begin(), kMpeg1Pes.end() - 1)).empty());
}

TEST(SourceEstimate, VideoStreamBySizeAndBitRate)
{
    TestFolder folder;
    const std::string path = folder / "one-second.m2v";
    Bytes stream = kSequenceHeader;
    stream.resize(750'000);  // 6 Mbit/s for one second
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()),
                                                static_cast<std::streamsize>(stream.size()));
    EXPECT_EQ(EstimateVideoPictures(path), 30u);
    EXPECT_FALSE(EstimateVideoPictures(folder / "absent.m2v"));
}

TEST(SourceEstimate, ProgramStreamFixturesComeCloseToTheirFrameCounts)
{
    struct Case {
        const char* file;
        uint64_t frames;
    };
    for (const Case& c : {Case{"ntsc_mp2.mpg", 60}, Case{"pal_ac3.mpg", 50}, Case{"ntsc_lpcm.mpg", 60},
                          Case{"mpeg1_352x240.mpg", 60}}) {
        const auto estimate = EstimateProgramStreamPictures(tooltest::Fixture(c.file));
        ASSERT_TRUE(estimate) << c.file;
        EXPECT_NEAR(static_cast<double>(*estimate), static_cast<double>(c.frames), c.frames * 0.05) << c.file;
    }
    EXPECT_FALSE(EstimateProgramStreamPictures(tooltest::Fixture("tone.mp2")));
}

}  // namespace
}  // namespace rtavtool

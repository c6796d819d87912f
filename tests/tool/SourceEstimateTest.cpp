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

// An MPEG-2 video PES header with the given PTS.
Bytes PesWithPts(uint64_t pts)
{
    Bytes pes = {0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x81, 0x80, 0x05};
    pes.push_back(static_cast<uint8_t>(0x21 | ((pts >> 29) & 0x0E)));
    pes.push_back(static_cast<uint8_t>(pts >> 22));
    pes.push_back(static_cast<uint8_t>(0x01 | ((pts >> 14) & 0xFE)));
    pes.push_back(static_cast<uint8_t>(pts >> 7));
    pes.push_back(static_cast<uint8_t>(0x01 | ((pts << 1) & 0xFE)));
    return pes;
}

void Place(Bytes& file, size_t at, const Bytes& part) { std::copy(part.begin(), part.end(), file.begin() + at); }

// The file is read a piece at a time from each end, until six time stamps are found: the
// earliest and the latest sit in headers cut by the edges of the pieces (64 KiB into the file, 64
// KiB before its end), read in the second piece of each end; the middle is never needed.
TEST(SourceEstimate, ProgramStreamHeadersAcrossThePiecesOfTheReadCount)
{
    constexpr size_t kPiece = 64 * 1024;
    for (size_t size : {size_t{3} * kPiece, size_t{40} * kPiece}) {
        Bytes file(size, 0x55);
        Place(file, 0, kSequenceHeader);
        Place(file, kPiece - 7, PesWithPts(1 * 90'000));
        Place(file, size - kPiece - 7, PesWithPts(10 * 90'000));
        for (size_t i = 0; i < 3; ++i) {
            Place(file, 100 + 20 * i, PesWithPts(2 * 90'000));
            Place(file, kPiece + 100 + 20 * i, PesWithPts(3 * 90'000));
            Place(file, size - kPiece - 400 + 20 * i, PesWithPts(8 * 90'000));
            Place(file, size - 300 + 20 * i, PesWithPts(9 * 90'000));
        }
        TestFolder folder;
        const std::string path = folder / "edges.mpg";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                    static_cast<std::streamsize>(file.size()));
        // Nine seconds at 29.97 Hz between the first picture and the last.
        EXPECT_EQ(EstimateProgramStreamPictures(path), 271u) << size;
    }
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

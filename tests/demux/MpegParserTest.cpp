// The source parser over split files, through the bound parser component.
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "es/MpegParser.h"
#include "platform/FileSystem.h"

#include <cstring>
#include "quessa/MediaTools.h"

namespace {

// Opens each fixture as one file, checks what the parser reports against the expected values of
// its Case, then opens the same bytes cut into three files and takes the first parser's answers as
// the reference. A failed Open on the second parser then shows that its state is cleared. The
// failure test sends one parser through three unusable sources in turn.
struct Case {
    const char* name;
    int32_t type;
    bool video;
    bool audio;
};

class MpegParserTest : public testing::TestWithParam<Case> {};

TEST_P(MpegParserTest, ReportsTheSameWholeAndSplit)
{
    const Case& c = GetParam();
    CMpegParser whole;
    ASSERT_TRUE(whole.Open(FromNativePath(media::TestDataPath(c.name))));
    EXPECT_TRUE(whole.IsValid());
    EXPECT_EQ(whole.GetStreamType(), c.type);
    EXPECT_EQ(whole.HasVideo(), c.video);
    EXPECT_EQ(whole.HasAudio(), c.audio);
    EXPECT_GT(whole.GetDuration(), 10'000'000);  // every fixture lasts about two seconds
    EXPECT_EQ(whole.GetSequenceHeader().empty(), !c.video);

    // The same bytes as a set of three files, cut at odd places.
    const std::vector<uint8_t> bytes = media::ReadWholeFile(media::TestDataPath(c.name));
    TestFolder folder;
    // The cuts avoid even thirds: 3000 bytes would be cut at 1007 and 2001. The ranges below need
    // cut1 not to exceed cut2, which holds from 18 bytes up.
    const size_t cut1 = bytes.size() / 3 + 7, cut2 = 2 * bytes.size() / 3 + 1;
    WriteBytes(folder / "s.mpg", {bytes.begin(), bytes.begin() + cut1});
    WriteBytes(folder / "s.mpg.000", {bytes.begin() + cut1, bytes.begin() + cut2});
    WriteBytes(folder / "s.mpg.001", {bytes.begin() + cut2, bytes.end()});
    CMpegParser split;
    ASSERT_TRUE(split.Open((folder / "s.mpg").wstring()));
    EXPECT_EQ(split.GetStreamType(), whole.GetStreamType());
    EXPECT_EQ(split.GetDuration(), whole.GetDuration());
    // A byte comparison includes any padding, so both parsers must leave even unused bytes of the
    // record equal.
    EXPECT_EQ(std::memcmp(&split.GetVideoInfo(), &whole.GetVideoInfo(), sizeof(RtavVideoInfo)), 0);
    EXPECT_EQ(std::memcmp(&split.GetAudioInfo(), &whole.GetAudioInfo(), sizeof(RtavAudioInfo)), 0);

    // Reuse: the next Open forgets everything of the last one.
    ASSERT_FALSE(split.Open((folder / "missing.mpg").wstring()));
    // The parser held a valid result a moment ago, so these values can only come from the failed
    // Open.
    EXPECT_FALSE(split.IsValid());
    EXPECT_EQ(split.GetStreamType(), -1);
    EXPECT_FALSE(split.HasVideo() || split.HasAudio());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MpegParserTest,
                         testing::Values(Case{"ntsc_mp2.mpg", MPS_STREAM_PROGRAM, true, true},
                                         Case{"pal_ac3.mpg", MPS_STREAM_PROGRAM, true, true},
                                         Case{"ntsc_lpcm.mpg", MPS_STREAM_PROGRAM, true, true},
                                         Case{"ntsc.m2v", MPS_STREAM_VIDEO, true, false},
                                         Case{"tone_mono.mp2", MPS_STREAM_MPEG_AUDIO, false, true},
                                         Case{"tone.ac3", MPS_STREAM_AC3, false, true}));

TEST(MpegParserFailureTest, UnrecognisedSourcesAreRefused)
{
    TestFolder folder;
    WriteBytes(folder / "empty.mpg", {});
    // Bytes counting from 0 to 250 and wrapping contain no 00 00 01 start code, no FF byte and no
    // 0B 77 pair, so no sync word turns up by chance.
    WriteBytes(folder / "noise.mpg", Pattern(5000));
    CMpegParser parser;
    for (const char* name : {"empty.mpg", "noise.mpg", "missing.mpg"}) {
        EXPECT_FALSE(parser.Open((folder / name).wstring())) << name;
        EXPECT_FALSE(parser.IsValid());
        EXPECT_EQ(parser.GetStreamType(), -1);
    }
}

}  // namespace

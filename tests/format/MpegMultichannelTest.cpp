// The multichannel extension behind an MPEG-1 Layer II frame: found where the base frame's bits
// end, trusted only with its CRC.
#include <gtest/gtest.h>

#include <vector>

#include "MultichannelAudio.h"
#include "format/MpegMultichannel.h"

namespace {

TEST(MpegMultichannel, AnExtensionCountsWhenItsCrcAgreesAndItAddsChannels)
{
    const struct {
        const char* name;
        mc::Extension extension;
        bool found;
    } cases[] = {
        {"3/2 with LFE", {}, true},
        {"a wrong CRC", {.rightCrc = false}, false},
        {"nothing added", {.centre = 0, .surround = 0, .lfe = false}, false},
        {"dynamic crosstalk, not judged", {.dynamicCrosstalk = true}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MpegAudio::Multichannel::HasExtension(mc::Frame(c.extension)), c.found) << c.name;
}

TEST(MpegMultichannel, PlainFramesAndOtherBytesHaveNone)
{
    std::vector<uint8_t> frame = mc::Frame();
    EXPECT_TRUE(MpegAudio::Multichannel::HasExtension(frame));
    frame.resize(mc::kFrameBytes - 1);  // cut off
    EXPECT_FALSE(MpegAudio::Multichannel::HasExtension(frame));
    // The same base frame with its ancillary bits zero, as an MPEG-1 encoder leaves them.
    std::vector<uint8_t> plain(mc::kFrameBytes, 0);
    plain[0] = 0xFF, plain[1] = 0xFD, plain[2] = 0xE4;
    EXPECT_FALSE(MpegAudio::Multichannel::HasExtension(plain));
    plain[1] = 0xFB;  // Layer III
    EXPECT_FALSE(MpegAudio::Multichannel::HasExtension(plain));
    EXPECT_FALSE(MpegAudio::Multichannel::HasExtension(std::vector<uint8_t>{0xFF, 0xFD}));
}

// ISO 11172-3 Table 3-B.1: the base frame's allocation table by rate per channel and frequency.
TEST(MpegMultichannel, BaseTablesFollowTheRatePerChannel)
{
    using namespace MpegAudio::Multichannel;
    EXPECT_EQ(BaseTable(48000, 192).subbands, 27u);
    EXPECT_EQ(BaseTable(48000, 56).subbands, 27u);
    EXPECT_EQ(BaseTable(44100, 80).subbands, 27u);
    EXPECT_EQ(BaseTable(44100, 96).subbands, 30u);
    EXPECT_EQ(BaseTable(32000, 192).subbands, 30u);
    EXPECT_EQ(BaseTable(48000, 48).subbands, 8u);
    EXPECT_EQ(BaseTable(44100, 32).subbands, 8u);
    EXPECT_EQ(BaseTable(32000, 48).subbands, 12u);
}

}  // namespace

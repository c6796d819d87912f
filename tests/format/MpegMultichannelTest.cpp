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
    };
    for (const auto& c : cases)
        EXPECT_EQ(MpegAudio::Multichannel::HasExtension(mc::Frame(c.extension)), c.found) << c.name;
}

// Under dynamic crosstalk a subband group carries the allocations of some added channels only;
// the others copy a base channel's or an added one's, and count for the scale factor selections
// that the CRC covers. The rows are the standard's table for the mode.
TEST(MpegMultichannel, DynamicCrosstalkLeavesOutAndCopiesAllocations)
{
    const struct {
        const char* name;
        mc::Extension extension;
        bool found;
    } cases[] = {
        {"3/2 mode 14: T2 sent, T3 and T4 copy it", {.crosstalkMode = 14, .sent = 0b001, .selections = 3}, true},
        {"3/2 mode 9: T2 and T4 sent, T3 copies T2",
         {.crosstalkMode = 9, .sent = 0b101, .allocated = 0b101, .selections = 3}, true},
        {"3/2 mode 3: T2 from the base", {.crosstalkMode = 3, .sent = 0b110, .allocated = 0b110, .selections = 2}, true},
        {"3/2 mode 7: all from the base", {.crosstalkMode = 7, .sent = 0, .allocated = 0, .selections = 0}, true},
        {"3/1 mode 4: T3 copies T2",
         {.surround = 1, .crosstalkMode = 4, .modeBits = 3, .sent = 0b01, .selections = 2}, true},
        {"3/2 mode 14 read as if nothing were copied", {.crosstalkMode = 14, .sent = 0b001, .selections = 1}, false},
        {"3/2 mode 15, reserved", {.crosstalkMode = 15, .sent = 0b111, .selections = 1}, false},
        {"3/1 mode 5, reserved", {.surround = 1, .crosstalkMode = 5, .modeBits = 3, .sent = 0b11}, false},
        {"a wrong CRC", {.crosstalkMode = 14, .sent = 0b001, .selections = 3, .rightCrc = false}, false},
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

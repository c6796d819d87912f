// The video headers of the format layer that decide where a recording may start and how its
// pictures are timed: the sequence extension's low_delay and the GOP header's flags.
#include <gtest/gtest.h>

#include <vector>

#include "format/SequenceHeader.h"

namespace {

TEST(SequenceExtension, ReadsLowDelay)
{
    // 00 00 01 B5, identifier 1, main profile at main level, 4:2:0, low_delay in byte 9's top bit.
    const std::vector<uint8_t> plain{0x00, 0x00, 0x01, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00};
    std::vector<uint8_t> lowDelay = plain;
    lowDelay[9] = 0x80;
    const auto a = Video::ParseSequenceExtension(plain);
    const auto b = Video::ParseSequenceExtension(lowDelay);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->lowDelay);
    EXPECT_TRUE(b->lowDelay);
    EXPECT_EQ(b->frameRateExtensionN, 0u);
    EXPECT_EQ(b->frameRateExtensionD, 0u);
    EXPECT_EQ(b->profileAndLevel, 0x48u);
}

TEST(GopHeader, ReadsClosedGopAndBrokenLink)
{
    struct Case {
        uint8_t lastByte;  // time_code's last bit, closed_gop, broken_link, 5 marker-free bits
        bool closed, broken;
    };
    const Case cases[] = {{0x00, false, false}, {0x40, true, false}, {0x20, false, true}, {0xE0, true, true}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes{0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, c.lastByte};
        const auto gop = Video::ParseGopHeader(bytes);
        ASSERT_TRUE(gop) << int{c.lastByte};
        EXPECT_EQ(gop->closedGop, c.closed) << int{c.lastByte};
        EXPECT_EQ(gop->brokenLink, c.broken) << int{c.lastByte};
    }
    EXPECT_FALSE(Video::ParseGopHeader(std::vector<uint8_t>{0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00}));  // cut off
    EXPECT_FALSE(Video::ParseGopHeader(std::vector<uint8_t>{0x00, 0x00, 0x01, 0xB3, 0x00, 0x08, 0x00, 0x40}));
}

}  // namespace

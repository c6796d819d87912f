// The bounded bit reader: fields most significant bit first, and nothing read past the span.
#include <gtest/gtest.h>

#include <array>

#include "format/BitReader.h"

namespace {

TEST(BitReader, ReadsFieldsMostSignificantBitFirst)
{
    const std::array<uint8_t, 3> data{0xA5, 0x0F, 0x81};
    BitReader bits(data);
    EXPECT_EQ(bits.Read(4), 0xAu);
    EXPECT_EQ(bits.Read(1), 0u);
    bits.Skip(3);
    EXPECT_EQ(bits.Read(12), 0x0F8u);
    EXPECT_FALSE(bits.Overrun());
    EXPECT_EQ(bits.Read(4), 0x1u);
    EXPECT_FALSE(bits.Overrun());
}

TEST(BitReader, BitsPastTheEndReadAsZeroAndMarkTheOverrun)
{
    const std::array<uint8_t, 2> backing{0xFF, 0xFF};
    BitReader bits(std::span<const uint8_t>(backing).first(1));
    EXPECT_EQ(bits.Read(12), 0xFF0u);  // the second byte lies outside the span
    EXPECT_TRUE(bits.Overrun());
    EXPECT_EQ(bits.Read(32), 0u);
}

}  // namespace

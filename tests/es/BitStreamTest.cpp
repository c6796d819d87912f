#include "es/BitStream.h"

#include <gtest/gtest.h>

namespace {

TEST(BitStream, ReadsMostSignificantBitFirstAndZerosPastTheEnd)
{
    const uint8_t bytes[] = {0xA5, 0x0F, 0xF0, 0x81};
    CByteArrayInputStream input(bytes, sizeof bytes);
    CBitStream bits(input);
    EXPECT_EQ(bits.GetBits(3), 0x5u);        // 101
    EXPECT_EQ(bits.PeekBits(25), 0x50FF08u);  // 0 0101 0000 1111 1111 0000 1000 (25 bits from bit 3)
    EXPECT_EQ(bits.GetBytePosition(), 0);
    bits.AlignToByte();
    EXPECT_EQ(bits.GetBytePosition(), 1);
    EXPECT_EQ(bits.GetBits(12), 0x0FFu);
    EXPECT_FALSE(bits.AtEnd());
    EXPECT_EQ(bits.GetBits(12), 0x081u);
    EXPECT_EQ(bits.GetBits(8), 0u);  // past the end: zeros
    EXPECT_TRUE(bits.AtEnd());
    EXPECT_EQ(bits.GetBytePosition(), 4);
}

TEST(BitStream, AWholeWordAtAByteBoundaryEmptiesTheBuffer)
{
    const uint8_t bytes[] = {0x00, 0x00, 0x01, 0xB3, 0x16, 0x00};
    CByteArrayInputStream input(bytes, sizeof bytes);
    CBitStream bits(input);
    EXPECT_EQ(bits.PeekBits(24), 0x000001u);
    EXPECT_EQ(bits.GetWord32(), 0x000001B3u);
    EXPECT_EQ(bits.GetBytePosition(), 4);
    bits.SkipBits(40);  // more than the buffer holds: all of it, then past the end
    EXPECT_TRUE(bits.AtEnd());
}

}  // namespace

#include <gtest/gtest.h>

#include <vector>

#include "format/ByteReader.h"
#include "format/ByteWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ByteCodec, IntegersAreBigEndian)
{
    ByteWriter w;
    w.u8(0x01);
    w.u16(0x0203);
    w.u24(0x040506);
    w.u32(0x0708090A);
    EXPECT_EQ(w.data(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    ByteReader r(w.data());
    EXPECT_EQ(r.u8(), 0x01);
    EXPECT_EQ(r.u16(), 0x0203);
    EXPECT_EQ(r.u24(), 0x040506u);
    EXPECT_EQ(r.u32(), 0x0708090Au);
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteCodec, PtmSplitsIntoBaseAndExtension)
{
    ByteWriter w;
    w.ptm(27000299);  // base 90000, extension 299
    EXPECT_EQ(w.data(), (Bytes{0x00, 0x01, 0x5F, 0x90, 0x01, 0x2B}));
    ByteReader r(w.data());
    EXPECT_EQ(r.ptm(), 27000299u);
}

TEST(ByteCodec, PtmBaseIsCutTo32Bits)
{
    const uint64_t big = 300ull * (1ull << 32) + 300ull * 5 + 7;
    ByteWriter w;
    w.ptm(big);
    ByteReader r(w.data());
    EXPECT_EQ(r.ptm(), 300ull * 5 + 7);
}

TEST(ByteCodec, RecordTimePacksMostSignificantBitFirst)
{
    RecordTime t;
    t.year = 2012;
    t.month = 7;
    t.day = 31;
    t.hour = 23;
    t.minute = 59;
    t.second = 58;
    ByteWriter w;
    w.recordTime(t);
    EXPECT_EQ(w.data(), (Bytes{0x1F, 0x71, 0xFF, 0x7E, 0xFA}));
    ByteReader r(w.data());
    EXPECT_EQ(r.recordTime(), t);
}

TEST(ByteCodec, RecordTimeYearLosesHighBits)
{
    RecordTime t;
    t.year = 16384 + 5;
    uint8_t bytes[5];
    t.Pack(bytes);
    RecordTime back;
    back.Unpack(bytes);
    EXPECT_EQ(back.year, 5);
}

TEST(ByteCodec, ReadingPastTheEndIsInvalidData)
{
    const Bytes three{1, 2, 3};
    ByteReader r(three);
    (void)r.u16();
    try {
        (void)r.u16();
        FAIL() << "no exception";
    } catch (const CWin32Exception& e) {
        EXPECT_EQ(e.m_dwError, 13u);
    }
    EXPECT_EQ(r.position(), 2u);  // the failed read moved nothing
    EXPECT_THROW(r.seek(4), CWin32Exception);
    EXPECT_THROW(r.Need(2), CWin32Exception);
}

TEST(ByteCodec, SubReaderIsBoundedToItsBytes)
{
    const Bytes data{1, 2, 3, 4, 5};
    ByteReader r(data);
    ByteReader inner = r.sub(2);
    EXPECT_EQ(r.u8(), 3);
    EXPECT_EQ(inner.u16(), 0x0102);
    EXPECT_THROW((void)inner.u8(), CWin32Exception);
    EXPECT_THROW((void)r.sub(3), CWin32Exception);
}

TEST(ByteCodec, WriterPatchesAndPads)
{
    ByteWriter w;
    w.u32(0);
    const uint8_t text[] = {'a', 'b', 'c'};
    w.padded(text, 5);
    w.padded(text, 2);
    w.putU32At(0, 0xDEADBEEF);
    EXPECT_EQ(w.data(), (Bytes{0xDE, 0xAD, 0xBE, 0xEF, 'a', 'b', 'c', 0, 0, 'a', 'b'}));
}

}  // namespace

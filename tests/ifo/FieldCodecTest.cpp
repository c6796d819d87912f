// The field encodings every table shares: PTM, recording time, the text field in the file's
// character set.
#include "ifo/IfoTestUtil.h"

namespace {

TEST(FieldCodec, PtmPacksBaseAndExtension)
{
    ByteWriter w;
    w.ptm(27000299);
    EXPECT_EQ(w.data(), B({0x00, 0x01, 0x5F, 0x90, 0x01, 0x2B}));  // 90000, 299
    ByteReader r(w.data());
    EXPECT_EQ(r.ptm(), 27000299u);

    ByteWriter big;
    big.ptm(300ull << 32 | 7);  // the base no longer fits 32 bits: it is cut
    EXPECT_EQ(big.data(), B({0x00, 0x00, 0x00, 0x00, 0x00, 0x07}));
}

TEST(FieldCodec, RecordTimePacksFortyBits)
{
    const RecordTime t{2012, 7, 31, 23, 59, 58};
    ByteWriter w;
    w.recordTime(t);
    EXPECT_EQ(w.data(), B({0x1F, 0x71, 0xFF, 0x7E, 0xFA}));
    ByteReader r(w.data());
    EXPECT_EQ(r.recordTime(), t);
}

struct TextCase {
    uint8_t charSet;
    std::wstring primary;
    std::wstring secondary;
    Bytes field;  // the expected 128 bytes
};

Bytes Field(const Bytes& primary, const Bytes& secondary)
{
    Bytes out(kTextFieldSize, 0);
    std::copy(primary.begin(), primary.end(), out.begin());
    std::copy(secondary.begin(), secondary.end(), out.begin() + kTextHalfSize);
    return out;
}

class TextField : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextField, EncodesAndDecodesInTheDeclaredSet)
{
    const TextCase& c = GetParam();
    FreshTree t;
    t.vmg.m_nCharSet = c.charSet;
    Bytes field(kTextFieldSize, 0xEE);
    t.vmg.EncodeText(c.primary, c.secondary, field);
    EXPECT_EQ(field, c.field);

    std::wstring primary, secondary;
    t.vmg.DecodeText(field, primary, secondary);
    EXPECT_EQ(primary, c.primary);
    EXPECT_EQ(secondary, c.secondary);
}

INSTANTIATE_TEST_SUITE_P(
    CharSets, TextField,
    ::testing::Values(
        // Every set keeps both halves: recorders put the title in the second one.
        TextCase{0x12, L"\x65E5\x672C", L"ab", Field(B({0x93, 0xFA, 0x96, 0x7B}), B({'a', 'b'}))},
        TextCase{0x12, L"", L"\x65E5\x672C", Field({}, B({0x93, 0xFA, 0x96, 0x7B}))},
        TextCase{0x11, L"caf\xE9", L"kept", Field(B({'c', 'a', 'f', 0xE9}), B({'k', 'e', 'p', 't'}))},
        TextCase{0x11, L"LABEL", L"Caf\xE9", Field(B({'L', 'A', 'B', 'E', 'L'}), B({'C', 'a', 'f', 0xE9}))},
        TextCase{0x00, L"\xFF\x80", L"\xE9t\xE9", Field(B({0xFF, 0x80}), B({0xE9, 't', 0xE9}))},
        TextCase{0x13, L"\xD55C", L"\xD55C", Field(B({0xC7, 0xD1}), B({0xC7, 0xD1}))},
        // Exactly 64 bytes: no terminator.
        TextCase{0x12, std::wstring(64, L'x'), L"", Field(Repeat('x', 64), {})}));

TEST(TextField, CutsAtSixtyFourBytesEvenInsideACharacter)
{
    FreshTree t;
    Bytes field(kTextFieldSize);
    t.vmg.EncodeText(std::wstring(70, L'y'), L"", field);
    std::wstring primary, secondary;
    t.vmg.DecodeText(field, primary, secondary);
    EXPECT_EQ(primary, std::wstring(64, L'y'));

    // Two-byte characters after one byte: the 32nd character's second byte would be byte 64.
    t.vmg.EncodeText(L"a" + std::wstring(40, L'\x3042'), L"", field);
    EXPECT_EQ(field[62], 0xA0);
    EXPECT_EQ(field[63], 0x82);  // kept without its second byte
    EXPECT_EQ(field[64], 0x00);
}

TEST(TextField, ZeroFirstByteLeavesTheTextAsItWas)
{
    FreshTree t;
    std::wstring primary = L"kept", secondary = L"also";
    t.vmg.DecodeText(Bytes(kTextFieldSize, 0), primary, secondary);
    EXPECT_EQ(primary, L"kept");
    EXPECT_EQ(secondary, L"also");

    Bytes field(kTextFieldSize, 0xEE);
    t.vmg.EncodeText(L"", L"", field);
    EXPECT_EQ(field, Bytes(kTextFieldSize, 0));
}

TEST(TextField, BytesThatDoNotRoundTripSurviveAReadAndWrite)
{
    FreshTree t;  // Shift-JIS
    for (const Bytes& field : {Field(B({'a', 0x80, 0xA0, 0x81}), B({0xFD, 'z'})),
                               Field(B({0xED, 0x40, 0x93, 0xFA}), {}),   // also written FA 5C
                               Field(B({0xEE, 0xEE, 0xEE, 0xFC}), {})}) {
        std::wstring primary, secondary;
        t.vmg.DecodeText(field, primary, secondary);
        Bytes again(kTextFieldSize);
        t.vmg.EncodeText(primary, secondary, again);
        EXPECT_EQ(again, field);
    }
}

}  // namespace

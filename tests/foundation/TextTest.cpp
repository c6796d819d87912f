#include <gtest/gtest.h>

#include <vector>

#include "platform/Text.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(Text, Utf8RoundTrip)
{
    const std::wstring text = L"Caf\u00e9 \u65e5\u672c \U0001F600";
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
    EXPECT_EQ(WideToUtf8(L"\u00e9"), "\xC3\xA9");
}

TEST(Text, InvalidUtf8BecomesReplacement)
{
    EXPECT_EQ(Utf8ToWide("a\xFF" "b"), L"a\uFFFDb");
    EXPECT_EQ(Utf8ToWide("\xC0\x80"), L"\uFFFD\uFFFD");  // overlong
    EXPECT_EQ(Utf8ToWide("\xE6\x97"), L"\uFFFD\uFFFD");  // truncated
}

TEST(Text, Latin1KeepsEveryByte)
{
    Bytes all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<uint8_t>(b));
    const std::wstring decoded = DecodeCharSet(all, CharSet::Latin1);
    EXPECT_EQ(decoded[0xE8], L'\u00e9');
    const std::string encoded = EncodeCharSet(decoded, CharSet::Latin1);
    EXPECT_EQ(Bytes(encoded.begin(), encoded.end()), all);
}

TEST(Text, ShiftJisAndKorean)
{
    const Bytes sjis{0x93, 0xFA, 0x96, 0x7B, 'A'};  // "日本A"
    EXPECT_EQ(DecodeCharSet(sjis, CharSet::ShiftJis), L"\u65e5\u672cA");
    EXPECT_EQ(EncodeCharSet(L"\u65e5\u672cA", CharSet::ShiftJis), std::string(sjis.begin(), sjis.end()));
    const Bytes euckr{0xC7, 0xD1};  // "한"
    EXPECT_EQ(DecodeCharSet(euckr, CharSet::EucKr), L"\ud55c");
    EXPECT_EQ(EncodeCharSet(L"\ud55c", CharSet::EucKr), std::string(euckr.begin(), euckr.end()));
}

TEST(Text, UndecodableBytesSurviveAndShowAsReplacement)
{
    const Bytes broken{'A', 0x81, 0xFF, 0x82, 'B', 0x93};  // bad pairs and a truncated lead byte
    const std::wstring decoded = DecodeCharSet(broken, CharSet::ShiftJis);
    const std::string again = EncodeCharSet(decoded, CharSet::ShiftJis);
    EXPECT_EQ(Bytes(again.begin(), again.end()), broken);
    const std::string host = WideToUtf8(decoded);
    EXPECT_EQ(host.substr(0, 1), "A");
    EXPECT_NE(host.find("\xEF\xBF\xBD"), std::string::npos);  // U+FFFD towards the host
}

TEST(Text, UnencodableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(EncodeCharSet(L"a\u65e5", CharSet::Latin1), "a?");
    EXPECT_EQ(EncodeCharSet(L"\u00e9", CharSet::EucKr), "?");
    EXPECT_EQ(EncodeCharSet(L"\U0001F600", CharSet::ShiftJis), "?");
}

}  // namespace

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
    const std::string encoded = EncodeCharSet(decoded, CharSet::Latin1).value();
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
    const std::string again = EncodeCharSet(decoded, CharSet::ShiftJis).value();
    EXPECT_EQ(Bytes(again.begin(), again.end()), broken);
    const std::string host = WideToUtf8(decoded);
    EXPECT_EQ(host.substr(0, 1), "A");
    EXPECT_NE(host.find("\xEF\xBF\xBD"), std::string::npos);  // U+FFFD towards the host
}

// A character the set lacks makes the whole text unencodable: no stand-in such as '?' is ever
// produced for it.
TEST(Text, UnencodableCharactersRefuseTheText)
{
    struct Case {
        const wchar_t* text;
        CharSet set;
    };
    for (const Case& c : {Case{L"a\u65e5", CharSet::Latin1}, Case{L"\u00e9", CharSet::EucKr},
                          Case{L"Caf\u00e9", CharSet::ShiftJis}, Case{L"\U0001F600", CharSet::ShiftJis},
                          Case{L"x\U0001F600", CharSet::Latin1}})
        EXPECT_EQ(EncodeCharSet(c.text, c.set), std::nullopt) << static_cast<int>(c.set);
    EXPECT_EQ(EncodeCharSet(L"Caf\u00e9 cr\u00e8me", CharSet::Latin1), "Caf\xE9 cr\xE8me");
    EXPECT_EQ(EncodeCharSet(L"\u041C\u0438\u0440", CharSet::ShiftJis), "\x84\x4D\x84\x79\x84\x82");  // Cyrillic
}

TEST(Text, WellFormedUtf8)
{
    for (const char* good : {"", "plain", "Caf\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80"})
        EXPECT_TRUE(IsUtf8(good)) << good;
    for (const char* bad : {"a\xFF", "\xC0\x80", "\xE6\x97", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80",
                            "Caf\xE9"})
        EXPECT_FALSE(IsUtf8(bad)) << bad;
}

}  // namespace

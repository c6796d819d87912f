// Stream attributes in words, and the tool's own text helpers.
#include <gtest/gtest.h>

#include "Library.h"
#include "StreamDescription.h"

namespace rtavtool {
namespace {

TEST(StreamDescription, Video)
{
    EXPECT_EQ(DescribeVideo({1, 0, 1, 720, 480}), "MPEG-2 720x480 16:9, 525 lines");
    EXPECT_EQ(DescribeVideo({1, 1, 0, 720, 576}), "MPEG-2 720x576 4:3, 625 lines");
    EXPECT_EQ(DescribeVideo({0, 0, 0, 352, 240}), "MPEG-1 352x240 4:3, 525 lines");
    EXPECT_EQ(DescribeVideo({1, 0, 0, 0, 0}), "MPEG-2 unknown size 4:3, 525 lines");
}

TEST(StreamDescription, Audio)
{
    struct Case {
        RtavAudioAttributes audio;
        const char* text;
        uint32_t channels;
    };
    const Case cases[] = {
        {{0, 1, 448}, "AC-3 2ch 448 kbit/s", 2},
        {{2, 1, 192}, "MPEG audio 2ch 192 kbit/s", 2},
        {{2, 0, 128}, "MPEG audio 1ch 128 kbit/s", 1},
        {{4, 1, 1536}, "LPCM 2ch 1536 kbit/s", 2},
        {{0, 5, 0}, "AC-3 6ch", 6},
        {{2, kDualMonoChannelCode, 192}, "MPEG audio dual mono 192 kbit/s", 2},
        {{7, 1, 64}, "coding 7 2ch 64 kbit/s", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DescribeAudio(c.audio), c.text);
        EXPECT_EQ(ChannelCount(c.audio), c.channels) << c.text;
    }
}

TEST(ToolText, Utf8ArgumentsBecomeOneWideCharacterPerCodePoint)
{
    EXPECT_EQ(Utf8ToWide("DVD"), L"DVD");
    EXPECT_EQ(Utf8ToWide("\xC3\xA9t\xC3\xA9"), L"\u00E9t\u00E9");
    EXPECT_EQ(Utf8ToWide("\xE2\x82\xAC"), L"\u20AC");
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x8E\xAC"), std::wstring(1, static_cast<wchar_t>(0x1F3AC)));
    // Malformed input: a stray continuation byte, a cut sequence, an overlong form, a surrogate.
    EXPECT_EQ(Utf8ToWide("a\x80" "b"), L"a\uFFFDb");
    EXPECT_EQ(Utf8ToWide("a\xE2\x82"), L"a\uFFFD");
    EXPECT_EQ(Utf8ToWide("\xC0\xAF"), L"\uFFFD\uFFFD");
    EXPECT_EQ(Utf8ToWide("\xED\xA0\x80"), L"\uFFFD");
}

TEST(ToolText, FieldTextStopsAtTheFirstZeroOrTheFieldsEnd)
{
    char field[RTAV_TEXT_SIZE] = "Title";
    EXPECT_EQ(FieldText(field), "Title");
    std::fill(std::begin(field), std::end(field), 'x');
    EXPECT_EQ(FieldText(field), std::string(RTAV_TEXT_SIZE, 'x'));
}

TEST(ToolText, FailureLineNamesWhatFailedTheMessageAndTheCode)
{
    const std::string line = DescribeFailure(LibraryError("opening the recording in out", RTAV_E_ABORTED));
    EXPECT_EQ(line, "opening the recording in out: " + ErrorText(RTAV_E_ABORTED) + " (code 0xA0000004)");
    EXPECT_FALSE(ErrorText(RTAV_E_ABORTED).empty());
}

}  // namespace
}  // namespace rtavtool

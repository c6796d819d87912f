#include <gtest/gtest.h>

#include <string>

#include "rtav/rtav.h"

namespace {

std::string Message(int code)
{
    char buffer[256];
    const int length = RtavGetErrorMessage(code, buffer, sizeof buffer);
    EXPECT_EQ(static_cast<size_t>(length), std::string(buffer).size());
    return buffer;
}

TEST(ErrorMessage, EveryCodeOfTheLibraryHasALine)
{
    const int codes[] = {
        0, 2, 3, 4, 5, 6, 8, 13, 19, 31, 32, 87, 112, 120, 122, 126, 127, 145, 183, 206, 1117,
        RTAV_E_TABLE_FULL, RTAV_E_PROGRAM_PROTECTED, RTAV_E_VOB_IN_USE, RTAV_E_RECORDING_MISMATCH, RTAV_E_RECORDING_LOCKED, RTAV_E_LINK_REFUSED,
        RTAV_E_TEXT_UNREPRESENTABLE, RTAV_E_INCOMPLETE_EDIT, RTAV_E_DAMAGED_TABLE, RTAV_E_TOTAL_BIT_RATE,
        RTAV_E_MUX_FAILED, RTAV_E_BAD_SOURCE,
        RTAV_E_NO_DESTINATION, RTAV_E_ABORTED, RTAV_E_INPUT_FAILED, RTAV_E_SOURCE_UNREADABLE,
        RTAV_E_SOURCE_DAMAGED, RTAV_E_MUX_RUNAWAY, RTAV_E_DISCONTINUITY,
        RTAV_E_VIDEO_FORMAT, RTAV_E_VIDEO_FRAME_RATE, RTAV_E_VIDEO_BIT_RATE, RTAV_E_VIDEO_SIZE,
        RTAV_E_VIDEO_ASPECT, RTAV_E_VIDEO_CODING, RTAV_E_AUDIO_MPEG_VERSION, RTAV_E_AUDIO_LAYER,
        RTAV_E_AUDIO_SAMPLING_RATE, RTAV_E_AUDIO_BIT_RATE, RTAV_E_AUDIO_QUANTIZATION, RTAV_E_AUDIO_EMPHASIS,
        RTAV_E_AUDIO_EXTENSION, RTAV_E_AUDIO_FREE_FORMAT, RTAV_E_AUDIO_CODING,
    };
    for (int code : codes) {
        const std::string text = Message(code);
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_EQ(text.find("error 0x"), std::string::npos) << std::hex << code << ": " << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << code;
    }
}

TEST(ErrorMessage, UnknownCodesNameTheNumber)
{
    EXPECT_EQ(Message(0x12345678), "error 0x12345678");
}

TEST(ErrorMessage, SmallBuffersGetATerminatedPrefix)
{
    char buffer[6] = {'#', '#', '#', '#', '#', '#'};
    const int length = RtavGetErrorMessage(RTAV_E_ABORTED, buffer, 5);
    EXPECT_EQ(length, static_cast<int>(Message(RTAV_E_ABORTED).size()));
    EXPECT_EQ(std::string(buffer), Message(RTAV_E_ABORTED).substr(0, 4));
    EXPECT_EQ(buffer[5], '#');
    EXPECT_EQ(RtavGetErrorMessage(RTAV_E_ABORTED, nullptr, 0), length);
}

std::string LastErrorText(RtavHandle h)
{
    char buffer[256];
    const int length = RtavGetLastErrorText(h, buffer, sizeof buffer);
    EXPECT_EQ(static_cast<size_t>(length), std::string(buffer).size());
    return buffer;
}

// The handle's text follows its last call: empty after a success, the code's line after a failure
// without particulars; an invalid handle gets the line of 6.
TEST(ErrorMessage, TheLastErrorTextFollowsTheHandlesLastCall)
{
    RtavHandle h = nullptr;
    ASSERT_EQ(RtavCreate(&h), 0);
    EXPECT_EQ(LastErrorText(h), "");
    int programs = 0, cells = 0;
    ASSERT_EQ(RtavGetPgcCounts(h, 0, nullptr, &cells), 87);
    EXPECT_EQ(LastErrorText(h), Message(87));
    ASSERT_EQ(RtavGetPgcCounts(h, 0, &programs, &cells), 0);
    EXPECT_EQ(LastErrorText(h), "");
    EXPECT_EQ(RtavDestroy(h), 0);
    EXPECT_EQ(LastErrorText(nullptr), Message(6));
    EXPECT_EQ(RtavGetLastErrorText(nullptr, nullptr, 0), static_cast<int>(Message(6).size()));
}

}  // namespace

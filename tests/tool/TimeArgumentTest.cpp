#include <gtest/gtest.h>

#include "TimeArgument.h"

namespace rtavtool {
namespace {

struct TimeCase {
    const char* text;
    int64_t ticks;
};

constexpr int64_t kSecond = kTicksPerSecond;

TEST(TimeArgument, ParsesClockFormsAndSeconds)
{
    const TimeCase cases[] = {
        {"0", 0},
        {"90", 90 * kSecond},
        {"1.5", kSecond * 3 / 2},
        {"0.000001", 27},
        {"01:30", 90 * kSecond},
        {"1:02:03.250", (3723 * 4 + 1) * kSecond / 4},
        {"00:00:00.001", 27'000},
        {"999:59:59.999999", (999LL * 3600 + 3599) * kSecond + 999'999 * 27},
        {"3600", 3600 * kSecond},
    };
    for (const TimeCase& c : cases)
        EXPECT_EQ(ParseTime(c.text), c.ticks) << c.text;
}

TEST(TimeArgument, RefusesWhatIsNotATime)
{
    for (const char* text : {"", "-1", "1.", ".5", "1:60", "1:5", "1:2:3:4", "1e3", "12a", " 1", "1:00:00.1234567",
                             "1000:00:00", "3600000", "1..2", ":30"})
        EXPECT_THROW(ParseTime(text), std::invalid_argument) << "'" << text << "'";
}

TEST(TimeArgument, FormatsDownToTheMillisecond)
{
    EXPECT_EQ(FormatTime(0), "00:00:00.000");
    EXPECT_EQ(FormatTime(static_cast<uint64_t>(ParseTime("1:02:03.250"))), "01:02:03.250");
    EXPECT_EQ(FormatTime(27'000 - 1), "00:00:00.000");
    EXPECT_EQ(FormatTime(static_cast<uint64_t>(1000) * 3600 * kSecond), "1000:00:00.000");
}

}  // namespace
}  // namespace rtavtool

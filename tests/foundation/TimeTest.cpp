#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/Time.h"

namespace {

// Runs with TZ set to `zone`, restoring the old zone afterwards.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope()
    {
        if (m_old.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_old.c_str(), 1);
        tzset();
    }

private:
    std::string m_old;
};

TEST(Time, StandardOffsetIgnoresDaylightSaving)
{
    {
        ZoneScope zone("JST-9");
        EXPECT_EQ(GetLocalUtcOffsetMinutes(), 540);
    }
    {
        ZoneScope zone("EST5EDT");
        EXPECT_EQ(GetLocalUtcOffsetMinutes(), -300);
    }
}

TEST(Time, UtcToLocal)
{
    ZoneScope zone("JST-9");
    RtavSystemTime utc{2012, 7, 0, 31, 20, 59, 58, 0};
    RtavSystemTime local{};
    ASSERT_TRUE(UtcToLocalSystemTime(utc, local));
    EXPECT_EQ(local.wYear, 2012);
    EXPECT_EQ(local.wMonth, 8);
    EXPECT_EQ(local.wDay, 1);
    EXPECT_EQ(local.wHour, 5);
    EXPECT_EQ(local.wMinute, 59);
    EXPECT_EQ(local.wSecond, 58);
}

TEST(Time, ImpossibleDatesAreRefused)
{
    RtavSystemTime local{1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_FALSE(UtcToLocalSystemTime(RtavSystemTime{2012, 0, 0, 1, 0, 0, 0, 0}, local));
    EXPECT_FALSE(UtcToLocalSystemTime(RtavSystemTime{2012, 1, 0, 1, 24, 0, 0, 0}, local));
    EXPECT_EQ(local.wYear, 1);  // untouched
}

TEST(Time, ClocksAgreeWithTheZone)
{
    ZoneScope zone("JST-9");
    RtavSystemTime converted{};
    ASSERT_TRUE(UtcToLocalSystemTime(GetUtcSystemTime(), converted));
    const RtavSystemTime local = GetLocalSystemTime();
    auto secondOfDay = [](const RtavSystemTime& t) { return t.wHour * 3600 + t.wMinute * 60 + t.wSecond; };
    const int apart = (secondOfDay(local) - secondOfDay(converted) + 86400) % 86400;
    EXPECT_LE(apart, 2);
}

}  // namespace

#include "platform/Time.h"

#include <ctime>
#include <sys/time.h>

namespace {

RtavSystemTime FromTm(const std::tm& tm, int milliseconds)
{
    RtavSystemTime st{};
    st.wYear = static_cast<uint16_t>(tm.tm_year + 1900);
    st.wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    st.wDay = static_cast<uint16_t>(tm.tm_mday);
    st.wHour = static_cast<uint16_t>(tm.tm_hour);
    st.wMinute = static_cast<uint16_t>(tm.tm_min);
    st.wSecond = static_cast<uint16_t>(tm.tm_sec);
    st.wMilliseconds = static_cast<uint16_t>(milliseconds);
    return st;
}

// The current time, local or in UTC moved on by `shiftSeconds`.
RtavSystemTime Now(bool local, time_t shiftSeconds = 0)
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    const time_t seconds = tv.tv_sec + shiftSeconds;
    std::tm tm{};
    if (local)
        localtime_r(&seconds, &tm);
    else
        gmtime_r(&seconds, &tm);
    return FromTm(tm, static_cast<int>(tv.tv_usec / 1000));
}

}  // namespace

RtavSystemTime GetLocalSystemTime() { return Now(true); }

RtavSystemTime GetUtcSystemTime() { return Now(false); }

RtavSystemTime GetZoneSystemTime(int utcOffsetMinutes) { return Now(false, time_t{utcOffsetMinutes} * 60); }

int GetLocalUtcOffsetMinutes()
{
    tzset();
    return static_cast<int>(-timezone / 60);
}

bool UtcToLocalSystemTime(const RtavSystemTime& utc, RtavSystemTime& local)
{
    if (utc.wMonth < 1 || utc.wMonth > 12 || utc.wDay < 1 || utc.wDay > 31 || utc.wHour > 23 ||
        utc.wMinute > 59 || utc.wSecond > 59 || utc.wYear < 1601)
        return false;
    std::tm tm{};
    tm.tm_year = utc.wYear - 1900;
    tm.tm_mon = utc.wMonth - 1;
    tm.tm_mday = utc.wDay;
    tm.tm_hour = utc.wHour;
    tm.tm_min = utc.wMinute;
    tm.tm_sec = utc.wSecond;
    const time_t seconds = timegm(&tm);
    std::tm out{};
    if (seconds == static_cast<time_t>(-1) || !localtime_r(&seconds, &out))
        return false;
    local = FromTm(out, utc.wMilliseconds);
    return true;
}

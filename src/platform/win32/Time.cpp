#include "platform/Time.h"

#include "platform/win32/Windows.h"

namespace {

RtavSystemTime FromNative(const SYSTEMTIME& st)
{
    return RtavSystemTime{st.wYear, st.wMonth, st.wDayOfWeek, st.wDay,
                          st.wHour, st.wMinute, st.wSecond,    st.wMilliseconds};
}

SYSTEMTIME ToNative(const RtavSystemTime& st)
{
    return SYSTEMTIME{st.wYear, st.wMonth, st.wDayOfWeek, st.wDay,
                      st.wHour, st.wMinute, st.wSecond,    st.wMilliseconds};
}

}  // namespace

RtavSystemTime GetLocalSystemTime()
{
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    return FromNative(st);
}

RtavSystemTime GetUtcSystemTime()
{
    SYSTEMTIME st{};
    ::GetSystemTime(&st);
    return FromNative(st);
}

RtavSystemTime GetZoneSystemTime(int utcOffsetMinutes)
{
    constexpr int64_t kTicksPerMinute = 60 * 10'000'000LL;  // FILETIME counts 100 ns
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks{};
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    ticks.QuadPart += static_cast<uint64_t>(int64_t{utcOffsetMinutes} * kTicksPerMinute);
    const FILETIME shifted{ticks.LowPart, ticks.HighPart};
    SYSTEMTIME st{};
    if (!::FileTimeToSystemTime(&shifted, &st))
        ::GetSystemTime(&st);
    return FromNative(st);
}

int GetLocalUtcOffsetMinutes()
{
    TIME_ZONE_INFORMATION zone{};
    if (::GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID)
        return 0;
    return static_cast<int>(-zone.Bias);
}

bool UtcToLocalSystemTime(const RtavSystemTime& utc, RtavSystemTime& local)
{
    const SYSTEMTIME in = ToNative(utc);
    FILETIME utcFile{};
    FILETIME localFile{};
    SYSTEMTIME out{};
    if (!::SystemTimeToFileTime(&in, &utcFile) || !::FileTimeToLocalFileTime(&utcFile, &localFile) ||
        !::FileTimeToSystemTime(&localFile, &out))
        return false;
    local = FromNative(out);
    return true;
}

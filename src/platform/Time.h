// Clock and time-zone services, in Windows' SYSTEMTIME form.
#pragma once

#include "rtav/rtav.h"

// The current local time (GetLocalTime).
RtavSystemTime GetLocalSystemTime();

// The current UTC time (GetSystemTime).
RtavSystemTime GetUtcSystemTime();

// The current time in the zone `utcOffsetMinutes` east of UTC, whatever the machine's zone.
RtavSystemTime GetZoneSystemTime(int utcOffsetMinutes);

// The local zone's standard offset from UTC in minutes, east positive, daylight saving not
// applied (the negated Bias of GetTimeZoneInformation).
int GetLocalUtcOffsetMinutes();

// Converts a UTC time to local time. False when the fields do not form a representable time;
// `local` is then left as it was.
bool UtcToLocalSystemTime(const RtavSystemTime& utc, RtavSystemTime& local);

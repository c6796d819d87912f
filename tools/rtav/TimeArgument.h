// Times on the command line and in the tool's output: "hh:mm:ss.fff", "mm:ss.fff" or plain
// seconds ("90", "1.5"), as 27 MHz ticks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtavtool {

constexpr int64_t kTicksPerSecond = 27'000'000;

// The time in ticks; std::invalid_argument for anything else (negative, empty, a field out of
// range, more than 999 hours, more than six decimals).
int64_t ParseTime(std::string_view text);

// "hh:mm:ss.fff", rounded down to the millisecond.
std::string FormatTime(uint64_t ticks);

// Ticks as seconds, for the JSON document.
double TicksToSeconds(uint64_t ticks);

}  // namespace rtavtool

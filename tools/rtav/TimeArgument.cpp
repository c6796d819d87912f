#include "TimeArgument.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace rtavtool {

namespace {

constexpr int kMaxHours = 999;
constexpr size_t kMaxFractionDigits = 6;  // a microsecond is still a whole number of 27 MHz ticks

[[noreturn]] void Refuse(std::string_view text)
{
    throw std::invalid_argument("not a time (hh:mm:ss.fff or seconds): '" + std::string(text) + "'");
}

// A run of decimal digits, at most 9, as a number; refuses an empty run.
int64_t Digits(std::string_view digits, std::string_view whole)
{
    if (digits.empty() || digits.size() > 9)
        Refuse(whole);
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            Refuse(whole);
        value = value * 10 + (c - '0');
    }
    return value;
}

// The digits after the point, as ticks.
int64_t FractionTicks(std::string_view digits, std::string_view whole)
{
    if (digits.empty() || digits.size() > kMaxFractionDigits)
        Refuse(whole);
    int64_t scale = kTicksPerSecond;
    int64_t ticks = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            Refuse(whole);
        scale /= 10;
        ticks += (c - '0') * scale;
    }
    return ticks;
}

std::vector<std::string_view> SplitFields(std::string_view text)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (size_t colon; (colon = text.find(':', start)) != std::string_view::npos; start = colon + 1)
        fields.push_back(text.substr(start, colon - start));
    fields.push_back(text.substr(start));
    return fields;
}

}  // namespace

int64_t ParseTime(std::string_view text)
{
    std::string_view seconds = text;
    int64_t fraction = 0;
    if (const size_t dot = text.find('.'); dot != std::string_view::npos) {
        fraction = FractionTicks(text.substr(dot + 1), text);
        seconds = text.substr(0, dot);
    }
    const std::vector<std::string_view> fields = SplitFields(seconds);
    if (fields.size() > 3)
        Refuse(text);
    // The leading field may be any count; the fields after it are two-digit minutes and seconds.
    int64_t total = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        const int64_t value = Digits(fields[i], text);
        if (i > 0 && (value > 59 || fields[i].size() != 2))
            Refuse(text);
        total = total * 60 + value;
    }
    if (total > int64_t{kMaxHours} * 3600 + 3599)
        Refuse(text);
    return total * kTicksPerSecond + fraction;
}

std::string FormatTime(uint64_t ticks)
{
    const uint64_t milliseconds = ticks / (kTicksPerSecond / 1000);
    const uint64_t seconds = milliseconds / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu.%03llu", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60), static_cast<unsigned long long>(seconds % 60),
                  static_cast<unsigned long long>(milliseconds % 1000));
    return text;
}

double TicksToSeconds(uint64_t ticks) { return static_cast<double>(ticks) / kTicksPerSecond; }

}  // namespace rtavtool

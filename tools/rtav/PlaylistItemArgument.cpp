// ITEM arguments of `rtav playlist create` and `add`: `P` (every cell of program P), `P.C` (cell
// C of program P) and `P.C@START-END` (part of that cell, times from its start; either may be
// empty).
#include <limits>

#include "Reshape.h"
#include "TimeArgument.h"

namespace rtavtool {

namespace {

[[noreturn]] void Refuse(const std::string& text, const std::string& why)
{
    throw UsageError("item '" + text + "': " + why + " (items are P, P.C or P.C@START-END)");
}

// A program or cell number: decimal digits, from 1.
int32_t ItemNumber(const std::string& digits, const std::string& text, const char* what)
{
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        Refuse(text, std::string("the ") + what + " is not a number");
    const int32_t number = std::stoi(digits);
    if (number < 1)
        Refuse(text, std::string("the ") + what + " numbers count from 1");
    return number;
}

uint64_t ItemTime(const std::string& time, const std::string& text)
{
    try {
        return time.empty() ? 0 : static_cast<uint64_t>(ParseTime(time));
    } catch (const std::invalid_argument& e) {
        Refuse(text, e.what());
    }
}

}  // namespace

RtavPlaylistItem ParsePlaylistItem(const std::string& text)
{
    RtavPlaylistItem item{sizeof(RtavPlaylistItem), 0, 0, 0, 0, 0};
    const size_t at = text.find('@');
    const std::string numbers = text.substr(0, at);
    const size_t dot = numbers.find('.');
    item.program = ItemNumber(numbers.substr(0, dot), text, "program");
    if (dot != std::string::npos)
        item.cell = ItemNumber(numbers.substr(dot + 1), text, "cell");
    if (at == std::string::npos)
        return item;
    if (item.cell == 0)
        Refuse(text, "times need a cell: P.C@START-END");
    const std::string times = text.substr(at + 1);
    const size_t dash = times.find('-');
    if (dash == std::string::npos)
        Refuse(text, "the times are START-END");
    item.startTime = ItemTime(times.substr(0, dash), text);
    item.endTime = ItemTime(times.substr(dash + 1), text);
    if (item.endTime != 0 && item.endTime <= item.startTime)
        Refuse(text, "the end is not behind the start");
    return item;
}

}  // namespace rtavtool

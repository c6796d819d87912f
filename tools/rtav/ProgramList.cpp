/*
 * Parses a comma-separated list of program numbers and ranges into pairs at construction, when the
 * number of programs is not needed yet. Select later expands the pairs against that number.
 * Malformed text thus fails early with std::invalid_argument, and a program past the count only in
 * Select.
 */
#include "ProgramList.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "Commands.h"

namespace rtavtool {

namespace {

constexpr const char* kForm = " (numbers from 1 and ranges such as 1,3,5-8)";

int Number(const std::string& item, const std::string& text)
{
    int number = 0;
    const char* end = text.data() + text.size();
    // from_chars alone would accept a minus sign, so 5--8 would yield -8 as the range's end.
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    const auto [at, error] = std::from_chars(text.data(), end, number);
    if (!digits)
        throw std::invalid_argument("'" + item + "' is not a number or a range of numbers" + kForm);
    if (error != std::errc() || at != end || number == 0)
        throw std::invalid_argument("'" + item + "' names no program" + kForm);
    return number;
}

}  // namespace

ProgramList::ProgramList(const std::string& text)
{
    size_t start = 0;
    do {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        if (item.empty())
            throw std::invalid_argument("'" + text + "' has an empty item" + kForm);
        const size_t dash = item.find('-');
        const int first = Number(item, item.substr(0, dash));
        const int last = dash == std::string::npos ? first : Number(item, item.substr(dash + 1));
        if (last < first)
            throw std::invalid_argument("the range '" + item + "' ends before it starts");
        m_ranges.emplace_back(first, last);
        // After a trailing comma start equals the size, so one more pass rejects the empty item.
        start = comma + 1;
    } while (start <= text.size());
}

std::vector<int> ProgramList::Select(int count) const
{
    std::vector<int> programs;
    for (const auto& [first, last] : m_ranges) {
        // Checking before the loop keeps a huge range from being expanded. With 4 programs, 3-8
        // reports program 5 and 7-8 reports 7.
        if (last > count)
            throw UsageError("the recording has " + std::to_string(count) + (count == 1 ? " program" : " programs") +
                             "; there is no program " + std::to_string(std::max(first, count + 1)));
        for (int p = first; p <= last; ++p)
            if (std::find(programs.begin(), programs.end(), p) == programs.end())
                programs.push_back(p);
    }
    return programs;
}

}  // namespace rtavtool

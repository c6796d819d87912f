/*
 * Turns a template such as "{date}_{time} {title}" into one file name per program or play list.
 * The constructor checks the whole template once, so Expand can walk the same text without testing
 * braces or field names again. Expand fills in the fields first and cleans the result afterwards,
 * because titles and labels can bring in characters the template itself does not have.
 */
#include "NameTemplate.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "Library.h"

namespace rtavtool {

namespace {

// A field added here needs its own branch in FieldValue, or it comes out as the number, and a
// place in kFieldList for the messages.
constexpr std::array<std::string_view, 5> kFields{"date", "time", "title", "label", "program"};
constexpr const char* kFieldList = "{date}, {time}, {title}, {label}, {program}";

std::string TwoDigits(const char* format, int a, int b, int c)
{
    char text[32];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

std::string FieldValue(std::string_view field, const NameFields& fields)
{
    const RtavSystemTime time = fields.recorded.value_or(RtavSystemTime{});
    if (field == "date")
        return TwoDigits("%04d-%02d-%02d", time.wYear, time.wMonth, time.wDay);
    if (field == "time")
        return TwoDigits("%02d-%02d-%02d", time.wHour, time.wMinute, time.wSecond);
    // An empty title gives way to the label, and an empty label to the fallback.
    if (field == "title")
        return !fields.title.empty() ? fields.title : !fields.label.empty() ? fields.label : fields.fallback;
    if (field == "label")
        return fields.label;
    // Only {program} gets this far, since the constructor refuses names outside kFields.
    return std::to_string(fields.number);
}

// What a file name may not hold: the separator, and control characters, which are no one's
// idea of a name (NUL cannot even be passed).
bool Forbidden(unsigned char c) { return c == '/' || c < 0x20 || c == 0x7F; }

// The longest start of `text` of at most `limit` bytes that ends between characters.
std::string CutBetweenCharacters(const std::string& text, size_t limit)
{
    size_t end = 0;
    char32_t point = 0;
    while (end < text.size()) {
        // Counting at least 1 keeps the loop moving where no character is decoded. With a limit of
        // 240, a three-byte character starting at 239 would end at 242, so the cut falls at 239.
        const size_t length = std::max<size_t>(DecodeUtf8(text, end, point), 1);
        if (end + length > limit)
            break;
        end += length;
    }
    return text.substr(0, end);
}

}  // namespace

NameTemplate::NameTemplate(std::string text) : m_text(std::move(text))
{
    if (m_text.empty())
        throw std::invalid_argument("the name template is empty; give fields such as " + std::string(kDefault));
    // The scan jumps over each field's closing brace, so a '}' met here belongs to no field.
    for (size_t at = 0; at < m_text.size(); ++at) {
        if (m_text[at] == '}')
            throw std::invalid_argument("'}' without '{' in the name template '" + m_text + "'");
        if (m_text[at] != '{')
            continue;
        const size_t close = m_text.find('}', at);
        if (close == std::string::npos)
            throw std::invalid_argument("'{' without '}' in the name template '" + m_text + "'");
        const std::string field = m_text.substr(at + 1, close - at - 1);
        if (std::find(kFields.begin(), kFields.end(), field) == kFields.end())
            throw std::invalid_argument("the name template '" + m_text + "' names the unknown field {" + field +
                                        "}; the fields are " + kFieldList);
        at = close;
    }
}

std::string NameTemplate::Expand(const NameFields& fields) const
{
    std::string name;
    for (size_t at = 0; at < m_text.size(); ++at) {
        if (m_text[at] != '{') {
            name += m_text[at];
            continue;
        }
        const size_t close = m_text.find('}', at);
        name += FieldValue(std::string_view(m_text).substr(at + 1, close - at - 1), fields);
        at = close;
    }
    // Bytes from 0x80 up pass, which keeps multi-byte characters whole; a title "A/B" gives "A_B".
    for (char& c : name)
        if (Forbidden(static_cast<unsigned char>(c)))
            c = '_';
    // The whole run of leading dots goes, so "..a" becomes "__a".
    for (size_t at = 0; at < name.size() && name[at] == '.'; ++at)
        name[at] = '_';
    name = CutBetweenCharacters(name, kLongestName);
    return name.empty() ? fields.fallback : name;
}

}  // namespace rtavtool

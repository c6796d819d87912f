#include "TerminalText.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "Library.h"

namespace rtavtool {

namespace {

// Characters that print nothing visible or steer the terminal or the text's direction.
bool IsNonPrinting(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE007F);
}

std::string Hex(const char* format, unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A code point in JSON's \u form; beyond the BMP as its surrogate pair.
std::string JsonEscape(char32_t c)
{
    if (c < 0x10000)
        return Hex("\\u%04x", static_cast<unsigned>(c));
    const char32_t v = c - 0x10000;
    return Hex("\\u%04x", static_cast<unsigned>(0xD800 + (v >> 10))) +
           Hex("\\u%04x", static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
}

}  // namespace

std::string EscapeForTerminal(std::string_view utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        const size_t length = DecodeUtf8(utf8, i, c);
        if (length == 0) {
            out += Hex("\\x%02x", static_cast<unsigned char>(utf8[i++]));
            continue;
        }
        if (c == '"' || c == '\\')
            out += std::string("\\") + static_cast<char>(c);
        else if (c < 0x20 || c == 0x7F)
            out += Hex("\\x%02x", static_cast<unsigned>(c));
        else if (IsNonPrinting(c))
            out += Hex(c < 0x10000 ? "\\u%04x" : "\\U%08x", static_cast<unsigned>(c));
        else
            out.append(utf8.substr(i, length));
        i += length;
    }
    return out;
}

std::string EscapeJsonNonPrinting(std::string_view json)
{
    std::string out;
    for (size_t i = 0; i < json.size();) {
        char32_t c = 0;
        const size_t length = DecodeUtf8(json, i, c);
        if (length != 0 && c >= 0x20 && IsNonPrinting(c))
            out += JsonEscape(c);
        else
            out.append(json.substr(i, length == 0 ? 1 : length));
        i += length == 0 ? 1 : length;
    }
    return out;
}

std::string JsonText(const nlohmann::json& document)
{
    return EscapeJsonNonPrinting(document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace)) + "\n";
}

std::string Counted(uint64_t count, std::string_view noun, std::string_view plural)
{
    std::string text = std::to_string(count) + " ";
    if (count == 1)
        return text.append(noun);
    return plural.empty() ? text.append(noun).append("s") : text.append(plural);
}

}  // namespace rtavtool

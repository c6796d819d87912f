#include "platform/Text.h"

#include "platform/TextEscape.h"

namespace {

void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Wide strings are UTF-32 where wchar_t has 32 bits and UTF-16 where it has 16 (Windows).
void AppendWide(std::wstring& out, uint32_t c)
{
    if constexpr (sizeof(wchar_t) == 2) {
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (c >> 10));
            out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
            return;
        }
    }
    out += static_cast<wchar_t>(c);
}

bool IsSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The length of the well-formed UTF-8 sequence at `i` with its code point in `c`, or 0.
size_t DecodeUtf8At(std::string_view text, size_t i, uint32_t& c)
{
    const auto b = static_cast<uint8_t>(text[i]);
    const size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = len != 0 && i + len <= text.size();
    for (size_t k = 1; ok && k < len; ++k) {
        const auto t = static_cast<uint8_t>(text[i + k]);
        ok = (t & 0xC0) == 0x80;
        c = (c << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && c >= kMinimum[len] && c <= 0x10FFFF && !IsSurrogate(c);
    return ok ? len : 0;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        uint32_t c = 0;
        const size_t len = DecodeUtf8At(text, i, c);
        if (len != 0) {
            AppendWide(out, c);
            i += len;
        } else {
            out += kReplacementCharacter;
            ++i;
        }
    }
    return out;
}

bool IsUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        uint32_t c = 0;
        const size_t len = DecodeUtf8At(text, i, c);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::string WideToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<uint32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            c &= 0xFFFF;
            const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
                              (static_cast<uint32_t>(text[i + 1]) & 0xFC00) == 0xDC00;
            if (pair) {
                c = 0x10000 + ((c - 0xD800) << 10) + ((static_cast<uint32_t>(text[++i]) & 0xFFFF) - 0xDC00);
                AppendUtf8(out, c);
                continue;
            }
        }
        if (IsSurrogate(c) || c > 0x10FFFF)
            c = kReplacementCharacter;
        AppendUtf8(out, c);
    }
    return out;
}

#include "platform/Text.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace {

constexpr wchar_t kReplacement = 0xFFFD;
constexpr wchar_t kEscapeBase = 0xDC80;

bool IsEscapedByte(wchar_t c) { return c >= kEscapeBase && c <= 0xDCFF; }

const char* IconvName(CharSet set)
{
    switch (set) {
    case CharSet::ShiftJis: return "CP932";
    case CharSet::EucKr: return "EUC-KR";
    case CharSet::Latin1: break;
    }
    return "ISO-8859-1";
}

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle OpenIconv(const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    return IconvHandle(cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd);
}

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

}  // namespace

std::wstring Utf8ToWide(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<uint8_t>(text[i]);
        size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        uint32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len != 0 && i + len <= text.size();
        for (size_t k = 1; ok && k < len; ++k) {
            const auto t = static_cast<uint8_t>(text[i + k]);
            ok = (t & 0xC0) == 0x80;
            c = (c << 6) | (t & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && c >= kMinimum[len] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        if (ok) {
            out += static_cast<wchar_t>(c);
            i += len;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

std::string WideToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        auto c = static_cast<uint32_t>(w);
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = kReplacement;
        AppendUtf8(out, c);
    }
    return out;
}

std::wstring DecodeCharSet(std::span<const uint8_t> bytes, CharSet set)
{
    std::wstring out;
    if (set == CharSet::Latin1) {
        for (uint8_t b : bytes)
            out += static_cast<wchar_t>(b);
        return out;
    }
    IconvHandle cd = OpenIconv("WCHAR_T", IconvName(set));
    if (!cd) {
        for (uint8_t b : bytes)
            out += b < 0x80 ? static_cast<wchar_t>(b) : static_cast<wchar_t>(kEscapeBase + b - 0x80);
        return out;
    }
    std::vector<char> in(bytes.begin(), bytes.end());
    char* inPtr = in.data();
    size_t inLeft = in.size();
    std::vector<wchar_t> buffer(in.size() + 1);
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(buffer.data());
        size_t outLeft = buffer.size() * sizeof(wchar_t);
        const size_t rc = iconv(static_cast<iconv_t>(cd.get()), &inPtr, &inLeft, &outPtr, &outLeft);
        const size_t produced = (buffer.size() * sizeof(wchar_t) - outLeft) / sizeof(wchar_t);
        out.append(buffer.data(), produced);
        if (rc == static_cast<size_t>(-1) && errno != E2BIG && inLeft > 0) {
            // An undecodable or truncated sequence: keep its first byte and go on behind it.
            const auto b = static_cast<uint8_t>(*inPtr);
            out += b < 0x80 ? static_cast<wchar_t>(b) : static_cast<wchar_t>(kEscapeBase + b - 0x80);
            ++inPtr;
            --inLeft;
            iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

std::string EncodeCharSet(std::wstring_view text, CharSet set)
{
    std::string out;
    IconvHandle cd = set == CharSet::Latin1 ? nullptr : OpenIconv(IconvName(set), "WCHAR_T");
    for (wchar_t c : text) {
        if (IsEscapedByte(c)) {
            out += static_cast<char>(c - kEscapeBase + 0x80);
            continue;
        }
        if (set == CharSet::Latin1 || !cd) {
            out += c >= 0 && c < 0x100 && (set == CharSet::Latin1 || c < 0x80) ? static_cast<char>(c) : '?';
            continue;
        }
        wchar_t one = c;
        char* inPtr = reinterpret_cast<char*>(&one);
        size_t inLeft = sizeof one;
        char encoded[8];
        char* outPtr = encoded;
        size_t outLeft = sizeof encoded;
        if (iconv(static_cast<iconv_t>(cd.get()), &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
            iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, nullptr, nullptr);
            out += '?';
        } else {
            out.append(encoded, sizeof encoded - outLeft);
        }
    }
    return out;
}

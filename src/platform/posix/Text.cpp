#include "platform/Text.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/TextEscape.h"

namespace {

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

}  // namespace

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
            out += EscapeByte(b);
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
            out += EscapeByte(b);
            ++inPtr;
            --inLeft;
            iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

std::optional<std::string> EncodeCharSet(std::wstring_view text, CharSet set)
{
    std::string out;
    IconvHandle cd = set == CharSet::Latin1 ? nullptr : OpenIconv(IconvName(set), "WCHAR_T");
    for (wchar_t c : text) {
        if (IsEscapedByte(c)) {
            out += UnescapeByte(c);
            continue;
        }
        if (set == CharSet::Latin1 || !cd) {
            if (c < 0 || c >= (set == CharSet::Latin1 ? 0x100 : 0x80))
                return std::nullopt;
            out += static_cast<char>(c);
            continue;
        }
        wchar_t one = c;
        char* inPtr = reinterpret_cast<char*>(&one);
        size_t inLeft = sizeof one;
        char encoded[8];
        char* outPtr = encoded;
        size_t outLeft = sizeof encoded;
        if (iconv(static_cast<iconv_t>(cd.get()), &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1))
            return std::nullopt;
        out.append(encoded, sizeof encoded - outLeft);
    }
    return out;
}

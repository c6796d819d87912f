#include "platform/Text.h"

#include "platform/TextEscape.h"
#include "platform/win32/Windows.h"

namespace {

// Windows' code page for each set (949, the Korean ANSI code page, reads all of EUC-KR).
UINT CodePage(CharSet set)
{
    switch (set) {
    case CharSet::ShiftJis: return 932;
    case CharSet::EucKr: return 949;
    case CharSet::Latin1: break;
    }
    return 28591;
}

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

std::wstring DecodeCharSet(std::span<const uint8_t> bytes, CharSet set)
{
    const UINT page = CodePage(set);
    std::wstring out;
    size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t b = bytes[i];
        if (b < 0x80) {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        const size_t length = ::IsDBCSLeadByteEx(page, b) && i + 1 < bytes.size() ? 2 : 1;
        wchar_t decoded[2];
        const int count = ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(&bytes[i]),
                                                static_cast<int>(length), decoded, 2);
        if (count > 0) {
            out.append(decoded, static_cast<size_t>(count));
            i += length;
        } else {
            // An undecodable or truncated sequence: keep its first byte and go on behind it.
            out += EscapeByte(b);
            ++i;
        }
    }
    return out;
}

std::optional<std::string> EncodeCharSet(std::wstring_view text, CharSet set)
{
    const UINT page = CodePage(set);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (IsEscapedByte(c)) {
            out += UnescapeByte(c);
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // A character beyond the BMP takes two units; none of the sets holds one.
        const int units = IsHighSurrogate(c) && i + 1 < text.size() ? 2 : 1;
        char encoded[8];
        BOOL usedDefault = FALSE;
        const int count = ::WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, &text[i], units, encoded,
                                                sizeof encoded, nullptr, &usedDefault);
        if (count <= 0 || usedDefault)
            return std::nullopt;
        out.append(encoded, static_cast<size_t>(count));
        i += static_cast<size_t>(units - 1);
    }
    return out;
}

// Text conversions: wide strings inside the system, UTF-8 towards the host and the file system,
// the management file's declared character set inside VR_MANGR.IFO.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// UTF-8 to wide; invalid sequences become U+FFFD.
std::wstring Utf8ToWide(std::string_view text);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsUtf8(std::string_view text);

// Wide to UTF-8; kept undecodable bytes (U+DC80..U+DCFF) and other lone surrogates become U+FFFD.
std::string WideToUtf8(std::wstring_view text);

// Character sets a management file can declare.
enum class CharSet { Latin1, ShiftJis, EucKr };

// Decodes bytes of `set`. A byte that does not decode is kept as U+DC80 + byte, so that
// EncodeCharSet gives it back unchanged.
std::wstring DecodeCharSet(std::span<const uint8_t> bytes, CharSet set);

// Encodes into `set`. U+DC80..U+DCFF become their byte again; nullopt when the set cannot hold
// a character, so that no text is ever stored with a stand-in for it.
std::optional<std::string> EncodeCharSet(std::wstring_view text, CharSet set);

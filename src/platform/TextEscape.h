// How the character-set conversions keep a byte that does not decode: as U+DC80 + (byte - 0x80),
// a lone low surrogate no decoder produces, so that encoding gives the byte back unchanged.
#pragma once

#include <cstdint>

constexpr wchar_t kReplacementCharacter = 0xFFFD;
constexpr wchar_t kEscapeBase = 0xDC80;

inline bool IsEscapedByte(wchar_t c) { return c >= kEscapeBase && c <= 0xDCFF; }

// A byte kept as it is: ASCII stands for itself, the others become escapes.
inline wchar_t EscapeByte(uint8_t b)
{
    return b < 0x80 ? static_cast<wchar_t>(b) : static_cast<wchar_t>(kEscapeBase + b - 0x80);
}

inline char UnescapeByte(wchar_t c) { return static_cast<char>(c - kEscapeBase + 0x80); }

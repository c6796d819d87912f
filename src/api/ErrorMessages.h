// One line of English for every code the library returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The text of `code`, or null when it is not one the library knows.
const char* FindErrorMessage(uint32_t code);
// The text of `code`; for a code the library does not know, one that names the number.
std::string ErrorText(uint32_t code);
// Copies as much of `text` as fits into a host buffer of `size` bytes (null only when `size` is
// 0), always terminated; the length of the whole text.
int CopyOutText(std::string_view text, char* buffer, size_t size) noexcept;

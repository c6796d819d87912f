// One line of English for every code the library returns.
#pragma once

#include <cstdint>

// The text of `code`, or null when it is not one the library knows.
const char* FindErrorMessage(uint32_t code);

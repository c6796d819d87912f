// The checker's search for MPEG start-code prefixes in video payloads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VroCheck {

// The first index from `from` (at least 2) below `end` that ends a start-code prefix 00 00 01, or
// `end`.
size_t NextPrefixEnd(const uint8_t* p, size_t from, size_t end);

// The same search in the portable way, which NextPrefixEnd takes where the processor has no wide
// registers (AVX2): for the tests to hold both ways to the definition.
size_t NextPrefixEndPortable(const uint8_t* p, size_t from, size_t end);

}  // namespace VroCheck

// The one exception that carries a 32-bit code from any layer to the exported functions.
#pragma once

#include <cstdint>
#include <exception>

class CWin32Exception : public std::exception {
public:
    explicit CWin32Exception(uint32_t code) noexcept : m_dwError(code) {}

    const char* what() const noexcept override { return "rtav error"; }

    uint32_t m_dwError;
};

// Raises `code` as a CWin32Exception. Codes are unsigned 32-bit; the public macros are ints.
[[noreturn]] inline void RaiseError(uint32_t code) { throw CWin32Exception(code); }
[[noreturn]] inline void RaiseError(int code) { RaiseError(static_cast<uint32_t>(code)); }

// The one exception that carries a 32-bit code from any layer to the exported functions, and the
// one translation of whatever was raised back into a code.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "platform/Errors.h"

class CWin32Exception : public std::exception {
public:
    explicit CWin32Exception(uint32_t code) noexcept : m_dwError(code) {}

    const char* what() const noexcept override { return "rtav error"; }

    uint32_t m_dwError;
};

// A code with the particulars of its case (the figures of a refused source, say), which the host
// reads with RtavGetLastErrorText; whoever catches CWin32Exception sees the code alone.
class CDetailedError : public CWin32Exception {
public:
    CDetailedError(uint32_t code, std::string detail) : CWin32Exception(code), m_strDetail(std::move(detail)) {}

    std::string m_strDetail;
};

// Raises `code` as a CWin32Exception. Codes are unsigned 32-bit; the public macros are ints.
[[noreturn]] inline void RaiseError(uint32_t code) { throw CWin32Exception(code); }
[[noreturn]] inline void RaiseError(int code) { RaiseError(static_cast<uint32_t>(code)); }

// The code of the exception being handled; call it only inside a catch block. Our codes pass on,
// an exhausted memory is 8, and anything else, or a code of 0 that would read as success, is
// `fallback`: the failure as the caller's own layer names it.
inline uint32_t CodeOfCurrentException(uint32_t fallback) noexcept
{
    try {
        throw;
    } catch (const CWin32Exception& e) {
        return e.m_dwError ? e.m_dwError : fallback;
    } catch (const std::bad_alloc&) {
        return Win32Error::NotEnoughMemory;
    } catch (...) {
        return fallback;
    }
}

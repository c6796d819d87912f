// A failed binding of a component library: 126 when it does not load, 127 when a function is
// missing.
#pragma once

#include <cstdint>
#include <exception>

class CDllException : public std::exception {
public:
    explicit CDllException(uint32_t code) noexcept : m_dwError(code) {}
    const char* what() const noexcept override { return "component library binding failed"; }

    uint32_t m_dwError;
};

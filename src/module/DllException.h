// A failed binding of a component library: 126 when it does not load, 127 when a function is
// missing. It is a CWin32Exception, so the code reaches the host as any other.
#pragma once

#include <cstdint>

#include "platform/Win32Exception.h"

class CDllException : public CWin32Exception {
public:
    explicit CDllException(uint32_t code) noexcept : CWin32Exception(code) {}
    const char* what() const noexcept override { return "component library binding failed"; }
};

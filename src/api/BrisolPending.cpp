// Operations whose subsystems are not built yet: they answer 120 (call not implemented).
#include "api/Brisol.h"
#include "api/Win32Exception.h"
#include "platform/Errors.h"

namespace {
[[noreturn, maybe_unused]] void NotYet() { RaiseError(Win32Error::CallNotImplemented); }
}  // namespace


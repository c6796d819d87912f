#include "platform/Errors.h"

#include "platform/Win32Exception.h"
#include "platform/win32/Windows.h"

void RaiseLastError()
{
    const DWORD error = ::GetLastError();
    // A call that failed without saying why still failed.
    RaiseError(error != ERROR_SUCCESS ? static_cast<uint32_t>(error) : Win32Error::GenFailure);
}

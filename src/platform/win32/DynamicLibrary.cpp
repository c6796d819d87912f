#include "platform/DynamicLibrary.h"

#include "platform/win32/RegAccess.h"
#include "platform/win32/Windows.h"

namespace DynamicLibrary {

void* Load(const std::wstring& path, uint32_t& error) noexcept
{
    const HMODULE module = ::LoadLibraryW(path.c_str());
    error = module ? ERROR_SUCCESS : ::GetLastError();
    return reinterpret_cast<void*>(module);
}

void* Symbol(void* module, const char* name, uint32_t& error) noexcept
{
    const FARPROC function = module ? ::GetProcAddress(static_cast<HMODULE>(module), name) : nullptr;
    error = function ? ERROR_SUCCESS : module ? ::GetLastError() : ERROR_INVALID_HANDLE;
    return reinterpret_cast<void*>(function);
}

void Free(void* module) noexcept
{
    if (module)
        ::FreeLibrary(static_cast<HMODULE>(module));
}

std::wstring PathOfModuleContaining(const void* address)
{
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCWSTR>(address), &module))
        return {};
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    return std::wstring(path, length);
}

std::wstring CommonFilesFolder()
{
    const CRegAccess key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", KEY_READ);
    return key.QueryString(L"CommonFilesDir", L"");
}

}  // namespace DynamicLibrary

#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace DynamicLibrary {

void* Load(const std::wstring& path, uint32_t& error) noexcept
{
    void* module = ::dlopen(ToNativePath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    error = module ? Win32Error::Success : Win32Error::ModNotFound;
    return module;
}

void* Symbol(void* module, const char* name, uint32_t& error) noexcept
{
    void* function = module ? ::dlsym(module, name) : nullptr;
    error = function ? Win32Error::Success : Win32Error::ProcNotFound;
    return function;
}

void Free(void* module) noexcept
{
    if (module)
        ::dlclose(module);
}

std::wstring PathOfModuleContaining(const void* address)
{
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    return FromNativePath(info.dli_fname);
}

std::wstring CommonFilesFolder()
{
    const char* value = std::getenv("RTAV_COMMON_FILES_DIR");
    return value ? Utf8ToWide(value) : std::wstring();
}

}  // namespace DynamicLibrary

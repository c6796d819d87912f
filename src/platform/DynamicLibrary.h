// Loading shared libraries at run time.
#pragma once

#include <cstdint>
#include <string>

// The file name of a component library: "libNAME.so" on POSIX, "NAME.dll" on Windows.
#if defined(_WIN32)
#define RTAV_COMPONENT_FILE(name) name ".dll"
#else
#define RTAV_COMPONENT_FILE(name) "lib" name ".so"
#endif

namespace DynamicLibrary {

// Loads a library by path, or by bare name through the system's search order. Null on failure,
// with `error` = the system's code (126, module not found, on POSIX).
void* Load(const std::wstring& path, uint32_t& error) noexcept;

// Looks up a function by name (on Windows also by ordinal, as MAKEINTRESOURCE gives it). Null
// when missing, with `error` = the system's code (127, procedure not found, on POSIX).
void* Symbol(void* module, const char* name, uint32_t& error) noexcept;

void Free(void* module) noexcept;

// The full path of the library or program file that contains `address`.
std::wstring PathOfModuleContaining(const void* address);

// The folder under which the shared-components folder lies, empty when it is not set: the
// registry value "CommonFilesDir" of HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion on
// Windows, the environment variable RTAV_COMMON_FILES_DIR elsewhere.
std::wstring CommonFilesFolder();

}  // namespace DynamicLibrary

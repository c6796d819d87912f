// Loading shared libraries at run time.
#pragma once

#include <cstdint>
#include <string>

namespace DynamicLibrary {

// Loads a library by path, or by bare name through the system's search order. Null on failure,
// with `error` = 126 (module not found).
void* Load(const std::wstring& path, uint32_t& error) noexcept;

// Looks up a function. Null when missing, with `error` = 127 (procedure not found).
void* Symbol(void* module, const char* name, uint32_t& error) noexcept;

void Free(void* module) noexcept;

// The full path of the shared object that contains `address` (the library's own file name).
std::wstring PathOfModuleContaining(const void* address);

}  // namespace DynamicLibrary

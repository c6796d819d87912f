// Win32 error numbers that the host sees, and how a failed system call becomes one.
#pragma once

#include <cstdint>

namespace Win32Error {
constexpr uint32_t Success = 0;
constexpr uint32_t FileNotFound = 2;
constexpr uint32_t PathNotFound = 3;
constexpr uint32_t TooManyOpenFiles = 4;
constexpr uint32_t AccessDenied = 5;
constexpr uint32_t InvalidHandle = 6;
constexpr uint32_t NotEnoughMemory = 8;
constexpr uint32_t InvalidData = 13;
constexpr uint32_t WriteProtect = 19;
constexpr uint32_t GenFailure = 31;
constexpr uint32_t SharingViolation = 32;
constexpr uint32_t InvalidParameter = 87;
constexpr uint32_t DiskFull = 112;
constexpr uint32_t CallNotImplemented = 120;
constexpr uint32_t ModNotFound = 126;
constexpr uint32_t ProcNotFound = 127;
constexpr uint32_t DirNotEmpty = 145;
constexpr uint32_t AlreadyExists = 183;
constexpr uint32_t FilenameExcedRange = 206;
constexpr uint32_t FileTooLarge = 223;
constexpr uint32_t IoDevice = 1117;
}  // namespace Win32Error

#if !defined(_WIN32)
// The Win32 number a Windows host would see for errno `err`.
uint32_t MapErrno(int err) noexcept;
#endif

// Raises the code of the system call that just failed as a CWin32Exception: GetLastError() on
// Windows, the mapped errno elsewhere.
[[noreturn]] void RaiseLastError();

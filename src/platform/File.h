// A binary file over the system's file descriptors. Every failure raises CWin32Exception with
// the Win32 code a Windows host would see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class File {
public:
    enum class Mode {
        Read,          // existing file, read only
        ReadWrite,     // existing file, read and write
        CreateAlways,  // created or truncated, write only
        OpenAlways,    // created when absent, read and write
    };
    enum class Origin { Begin, Current, End };

    File() = default;
    File(const std::wstring& path, Mode mode) { Open(path, mode); }
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    void Open(const std::wstring& path, Mode mode);
    bool IsOpen() const { return m_fd >= 0; }

    // Reads up to n bytes; fewer only at the end of the file.
    size_t Read(void* buffer, size_t n);
    // Writes all n bytes (a full disk raises 112).
    size_t Write(const void* buffer, size_t n);
    // Moves the file position and returns the new one.
    uint64_t Seek(int64_t offset, Origin origin);
    uint64_t Size();
    // Forces the written bytes to the device.
    void Flush();
    // Closes the file; false when the system reported an error.
    bool Close() noexcept;

private:
    int m_fd = -1;
};

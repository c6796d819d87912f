// A binary file over the system's file handles. Every failure raises CWin32Exception with the
// Win32 code a Windows host sees. Every mode but Read refuses a symbolic link in the last
// component of the path (RTAV_E_LINK_REFUSED), so that nothing is ever written through a link
// planted in a recording; reading follows links, as sources given by a link must still read.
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
        CreateNew,     // created, write only; 183 when anything, a link included, has the name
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
    bool IsOpen() const { return m_handle != kNoHandle; }

    // Reads up to n bytes; fewer only at the end of the file.
    size_t Read(void* buffer, size_t n);
    // Writes all n bytes (a full disk raises 112).
    size_t Write(const void* buffer, size_t n);
    // Moves the file position and returns the new one.
    uint64_t Seek(int64_t offset, Origin origin);
    uint64_t Size();
    // Sets the file's length to `size` (cuts it, or extends it with zeros); the position stays.
    void Truncate(uint64_t size);
    // Forces the written bytes to the device.
    void Flush();
    // Starts the written bytes [offset, offset + length) on their way to the device without
    // waiting for them, so that a later Flush has less left to wait for; nothing where the
    // system has no such request. Never fails: Flush reports what goes wrong.
    void StartWriteBack(uint64_t offset, uint64_t length) noexcept;
    // False where StartWriteBack does nothing.
    static bool StartsWriteBack() noexcept;
    // Sets disk space aside for [offset, offset + length) without changing the file's length,
    // so that writes there find their blocks in one piece instead of one at a time; nothing
    // where the system or the file system cannot keep such space safely through a crash, and
    // nothing past the size the process may write. Never fails: a write that then finds no
    // space reports it. What is set aside past the end stays with the
    // file until a Truncate, to any length, the present one included.
    void Reserve(uint64_t offset, uint64_t length) noexcept;

    // Copies n bytes from this file's position to `to`'s position inside the system, by sharing
    // the file system's blocks between the two; both positions move on by the bytes copied,
    // which are returned. Fewer, down to none, where the system cannot (a file system that
    // shares no blocks, a range not on its blocks' edges): the caller copies the rest.
    uint64_t CopyTo(File& to, uint64_t n);
    // The unit, in bytes, in which CollapseRange can take bytes out of this file; 0 when it
    // never can (the system or the file system does not).
    uint64_t CollapseUnit();
    // Takes the bytes [offset, offset + length) out of the file without copying what follows,
    // which moves down by `length`. False when the file system refuses: a range that is not
    // whole units of CollapseUnit or that reaches the end of the file, a file system that
    // cannot, or one that fails. The bytes before `offset` then are as they were, those from it
    // on may be moved in part (a file system stopped in the middle, or by a crash, can leave
    // any mix of before and after).
    bool CollapseRange(uint64_t offset, uint64_t length);
    // Closes the file; false when the system reported an error.
    bool Close() noexcept;

private:
    // A file descriptor on POSIX, a HANDLE on Windows; -1 is neither a descriptor nor a file
    // HANDLE (it is INVALID_HANDLE_VALUE).
    static constexpr intptr_t kNoHandle = -1;
    intptr_t m_handle = kNoHandle;
};

// The exclusive hold of one writer or editor on a recording's folder. The lock lives on the
// folder itself (no lock file appears in the recording) and goes with its holder: a process
// that ends, however it ends, holds nothing. Readers never take it.
#pragma once

#include <cstdint>
#include <string>

class RecordingLock {
public:
    RecordingLock() = default;
    // Acquire(folder) at once.
    explicit RecordingLock(const std::wstring& folder) { Acquire(folder); }
    ~RecordingLock() { Release(); }
    RecordingLock(const RecordingLock&) = delete;
    RecordingLock& operator=(const RecordingLock&) = delete;

    // Takes the lock on `folder` without waiting: RTAV_E_RECORDING_LOCKED when another holder
    // (another process, or another handle of this one) has it, RTAV_E_LINK_REFUSED when `folder`
    // is a symbolic link, the system's code when it cannot be opened. A file system without
    // locks gives the hold without excluding anyone.
    void Acquire(const std::wstring& folder);
    void Release() noexcept;
    bool IsHeld() const { return m_handle != kNoHandle; }

private:
    // A descriptor of the folder on POSIX, a HANDLE of a named mutex on Windows.
    static constexpr intptr_t kNoHandle = -1;
    intptr_t m_handle = kNoHandle;
};

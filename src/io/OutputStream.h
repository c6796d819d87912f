// The byte sink of the multiplexer's output, and the one that appends to the movie file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "io/WriteBackStarter.h"
#include "platform/File.h"

class COutputStream {
public:
    virtual ~COutputStream() = default;
    // Writes n bytes and returns how many were written.
    virtual size_t Write(const void* buffer, size_t n) = 0;
    virtual void Flush() = 0;
    virtual bool Close() = 0;
};

// Creation dispositions and flags, with their Win32 values.
namespace FileOpen {
constexpr uint32_t CreateAlways = 2;
constexpr uint32_t OpenAlways = 4;
constexpr uint32_t AttributeNormal = 0x80;
constexpr uint32_t FlagNoBuffering = 0x20000000;
constexpr uint32_t FlagWriteThrough = 0x80000000;
}  // namespace FileOpen

// Opens (or creates) a file and writes at its end.
class CBrisolFileOutputStream : public COutputStream {
public:
    CBrisolFileOutputStream(const std::wstring& path, uint32_t disposition, uint32_t flags);
    ~CBrisolFileOutputStream() override { Close(); }

    // 0 when closed; raises the system's code when the write fails. A stream opened
    // write-through or unbuffered starts what it writes on its way to the disk
    // (File::StartWriteBack): on a thread of its own where it can have one, else in each write.
    // Past its first kReserve bytes it also sets the disk space of its next kReserve bytes aside
    // ahead of them (File::Reserve).
    size_t Write(const void* buffer, size_t n) override;
    // Nothing for a closed stream or one opened write-through or unbuffered.
    void Flush() override;
    // Ends the starts of write-back first: none reaches the file once it is closed. Gives back
    // the space set aside past the end, so that the file holds no more than its bytes.
    bool Close() override;

    static constexpr uint64_t kReserve = uint64_t{32} << 20;

private:
    bool WritesThrough() const { return (m_dwFlags & (FileOpen::FlagNoBuffering | FileOpen::FlagWriteThrough)) != 0; }
    void ReserveFor(size_t n);
    void GiveBackReserve() noexcept;

    File m_hFile;
    std::optional<CWriteBackStarter> m_starter;  // declared after the file: ends before it
    uint32_t m_dwFlags;
    uint64_t m_nPosition = 0;  // where the next write lands
    uint64_t m_nReserved = 0;  // the end of the space set aside, when past m_nPosition
    uint64_t m_nReserveFrom = 0;  // writes that end past it set space aside
};

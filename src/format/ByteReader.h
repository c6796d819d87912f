// A bounded cursor over outside bytes. A read past the end raises CWin32Exception with 13
// (ERROR_INVALID_DATA): nothing is ever read beyond the data, and no count is trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "format/BigEndian.h"
#include "platform/Errors.h"
#include "platform/Win32Exception.h"

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> data) : m_data(data) {}

    [[nodiscard]] uint8_t u8() { return *Take(1); }
    [[nodiscard]] uint16_t u16() { return LoadBE16(Take(2)); }
    [[nodiscard]] uint32_t u24() { return LoadBE24(Take(3)); }
    [[nodiscard]] uint32_t u32() { return LoadBE32(Take(4)); }
    [[nodiscard]] uint64_t u64()
    {
        const uint64_t high = u32();
        return high << 32 | u32();
    }
    [[nodiscard]] uint64_t ptm() { return LoadPtm(Take(kPtmSize)); }
    [[nodiscard]] RecordTime recordTime()
    {
        RecordTime t;
        t.Unpack(Take(kRecordTimeSize));
        return t;
    }
    [[nodiscard]] std::span<const uint8_t> bytes(size_t n)
    {
        const uint8_t* p = Take(n);
        return {p, n};
    }
    void skip(size_t n) { (void)Take(n); }

    // A reader over the next n bytes; this one moves past them.
    [[nodiscard]] ByteReader sub(size_t n) { return ByteReader(bytes(n)); }

    // The byte `offset` bytes ahead, without moving.
    [[nodiscard]] uint8_t peek(size_t offset = 0) const
    {
        Need(offset + 1);
        return m_data[m_pos + offset];
    }

    // Moves to an absolute position within the data (at most its size).
    void seek(size_t position)
    {
        if (position > m_data.size())
            RaiseError(Win32Error::InvalidData);
        m_pos = position;
    }

    size_t position() const { return m_pos; }
    size_t size() const { return m_data.size(); }
    size_t remaining() const { return m_data.size() - m_pos; }

    // Raises 13 unless at least n more bytes remain (for counts checked before allocating).
    void Need(size_t n) const
    {
        if (n > remaining())
            RaiseError(Win32Error::InvalidData);
    }

private:
    const uint8_t* Take(size_t n)
    {
        Need(n);
        const uint8_t* p = m_data.data() + m_pos;
        m_pos += n;
        return p;
    }

    std::span<const uint8_t> m_data;
    size_t m_pos = 0;
};

// Byte sources: the interface, and a reader over a block of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class CInputStream {
public:
    // The next byte (0 to 255), or -1 at the end.
    virtual int ReadByte() = 0;
    // Up to n bytes where the stream holds them, without a copy: `data` points at them until the
    // next call on the stream. 0 (and null) at the end.
    virtual size_t Borrow(const uint8_t*& data, size_t n) = 0;
    // Up to n bytes, copied from what Borrow hands out; 0 at the end.
    size_t Read(uint8_t* buffer, size_t n)
    {
        const uint8_t* data = nullptr;
        const size_t count = Borrow(data, n);
        if (count)
            std::memcpy(buffer, data, count);
        return count;
    }
    virtual void Close() = 0;
    virtual ~CInputStream() = default;
};

class CByteArrayInputStream : public CInputStream {
public:
    CByteArrayInputStream(const uint8_t* data, uint32_t length) : m_pData(data), m_nLength(length) {}

    int ReadByte() override { return m_nPosition < m_nLength ? m_pData[m_nPosition++] : -1; }
    size_t Borrow(const uint8_t*& data, size_t n) override
    {
        const size_t left = m_nLength - m_nPosition;
        const size_t count = n < left ? n : left;
        data = count ? m_pData + m_nPosition : nullptr;
        m_nPosition += static_cast<uint32_t>(count);
        return count;
    }
    void Close() override {}

private:
    const uint8_t* m_pData;
    uint32_t m_nLength;
    uint32_t m_nPosition = 0;
};

// Reads bit fields most significant bit first from a span. Bits past its end read as 0 and mark
// the reader overrun: no read ever leaves the data, whatever the caller checked beforehand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> data) : m_data(data) {}

    // Up to 32 bits.
    uint32_t Read(unsigned bits)
    {
        uint32_t value = 0;
        for (; bits; --bits, ++m_bit)
            value = value << 1 | Bit(m_bit);
        return value;
    }
    void Skip(unsigned bits) { m_bit += bits; }

    bool Overrun() const { return m_bit > m_data.size() * 8; }
    // Bits read or skipped so far.
    size_t Position() const { return m_bit; }

private:
    uint32_t Bit(size_t at) const { return at / 8 < m_data.size() ? (m_data[at / 8] >> (7 - at % 8)) & 1u : 0; }

    std::span<const uint8_t> m_data;
    size_t m_bit = 0;
};

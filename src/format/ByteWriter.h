// Appends big-endian fields to a byte vector; lengths and addresses can be patched afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "format/BigEndian.h"

class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(size_t reserve) { m_data.reserve(reserve); }

    void u8(uint8_t v) { m_data.push_back(v); }
    void u16(uint16_t v) { StoreBE16(Grow(2), v); }
    void u24(uint32_t v) { StoreBE24(Grow(3), v); }
    void u32(uint32_t v) { StoreBE32(Grow(4), v); }
    void u64(uint64_t v)
    {
        u32(static_cast<uint32_t>(v >> 32));
        u32(static_cast<uint32_t>(v));
    }
    void ptm(uint64_t ticks) { StorePtm(Grow(kPtmSize), ticks); }
    void recordTime(const RecordTime& t) { t.Pack(Grow(kRecordTimeSize)); }
    void bytes(std::span<const uint8_t> b) { m_data.insert(m_data.end(), b.begin(), b.end()); }
    void zeros(size_t n) { m_data.resize(m_data.size() + n, 0); }
    // Bytes of `b` followed by zeros up to `width` bytes (b longer than width is cut).
    void padded(std::span<const uint8_t> b, size_t width)
    {
        const size_t n = b.size() < width ? b.size() : width;
        bytes(b.first(n));
        zeros(width - n);
    }

    void putU16At(size_t pos, uint16_t v) { StoreBE16(m_data.data() + pos, v); }
    void putU32At(size_t pos, uint32_t v) { StoreBE32(m_data.data() + pos, v); }

    size_t size() const { return m_data.size(); }
    const std::vector<uint8_t>& data() const { return m_data; }
    std::vector<uint8_t> take() { return std::move(m_data); }

private:
    uint8_t* Grow(size_t n)
    {
        m_data.resize(m_data.size() + n);
        return m_data.data() + m_data.size() - n;
    }

    std::vector<uint8_t> m_data;
};

#include "es/BitStream.h"

uint32_t CBitStream::PeekBits(unsigned n)
{
    while (m_nBits < n) {
        const int byte = m_source.ReadByte();
        if (byte < 0)
            m_bEnd = true;
        else
            ++m_nBytesRead;
        m_nBuffer |= static_cast<uint32_t>(byte < 0 ? 0 : byte) << (24 - m_nBits);
        m_nBits += 8;
    }
    return n == 0 ? 0 : m_nBuffer >> (32 - n);
}

void CBitStream::SkipBits(unsigned n)
{
    for (; n > 24; n -= 24)
        SkipBits(24);
    PeekBits(n);
    m_nBuffer = n == 32 ? 0 : m_nBuffer << n;
    m_nBits -= n;
}

uint32_t CBitStream::GetBits(unsigned n)
{
    const uint32_t value = PeekBits(n);
    SkipBits(n);
    return value;
}

uint32_t CBitStream::GetWord32()
{
    const uint32_t word = PeekBits(32);
    m_nBuffer = 0;
    m_nBits = 0;
    return word;
}

int64_t CBitStream::GetBytePosition() const
{
    if (m_bEnd)
        return static_cast<int64_t>(m_nBytesRead);
    return static_cast<int64_t>(m_nBytesRead) - (m_nBits + 7) / 8;
}

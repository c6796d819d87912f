// Reads bits, most significant first, from an input stream; past its end every bit reads 0.
#pragma once

#include <cstdint>

#include "es/InputStream.h"

class CBitStream {
public:
    explicit CBitStream(CInputStream& source) : m_source(source) {}
    virtual ~CBitStream() = default;

    // The next n bits without consuming them: n up to 25 anywhere, 32 at a byte boundary.
    uint32_t PeekBits(unsigned n);
    // Skips n bits, any number.
    void SkipBits(unsigned n);
    uint32_t GetBits(unsigned n);
    void AlignToByte() { SkipBits(m_nBits % 8); }
    // The next 32 bits (a whole start code); the buffer is then empty.
    uint32_t GetWord32();
    // Offset of the byte holding the next unread bit; after the end, the bytes read.
    int64_t GetBytePosition() const;
    // True once a read ran past the end of the source.
    bool AtEnd() const { return m_bEnd; }

private:
    CInputStream& m_source;
    uint32_t m_nBuffer = 0;  // next unread bit at the top
    unsigned m_nBits = 0;
    uint64_t m_nBytesRead = 0;
    bool m_bEnd = false;
};

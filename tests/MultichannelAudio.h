// MPEG-1 Layer II frames carrying the multichannel extension of ISO 13818-3 (no encoder at hand
// writes them): 48 kHz, 384 kbit/s, stereo base frames of silence (every allocation 0) with a
// 3/2 + LFE extension behind them (or another configuration, with or without dynamic
// crosstalk), its CRC computed here bit by bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mc {

class Bits {
public:
    Bits& Put(uint32_t value, unsigned n)
    {
        for (unsigned i = n; i-- > 0;) {
            if (m_bit % 8 == 0)
                m_bytes.push_back(0);
            m_bytes.back() |= static_cast<uint8_t>((value >> i & 1) << (7 - m_bit % 8));
            ++m_bit;
        }
        return *this;
    }
    size_t Position() const { return m_bit; }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_bit = 0;
};

// x^16 + x^15 + x^2 + 1 from all ones, over bits [begin, end).
inline uint16_t Crc(const std::vector<uint8_t>& bytes, size_t begin, size_t end, uint16_t crc = 0xFFFF)
{
    for (size_t bit = begin; bit < end; ++bit) {
        const bool in = bytes[bit / 8] >> (7 - bit % 8) & 1;
        const bool top = crc & 0x8000;
        crc = static_cast<uint16_t>(crc << 1) ^ (top != in ? 0x8005 : 0);
    }
    return crc;
}

struct Extension {
    uint32_t centre = 1, surround = 2;  // 3/2, or 0 and 0: nothing added
    bool lfe = true;
    int crosstalkMode = -1;  // dyn_cross_mode of every subband group; -1: no dynamic crosstalk
    unsigned modeBits = 4;   // 4 in 3/2, 3 in 3/1
    // With dynamic crosstalk, as the mode's row of the standard's table has it: the added channels
    // (bit 0: the first) whose allocations the frame carries, those of them allocated in subband
    // 0, and the scale factor selections that follow, one per channel allocated in subband 0,
    // copies included. Without it, the centre alone is allocated there.
    unsigned sent = 0b111, allocated = 0b001, selections = 1;
    bool rightCrc = true;
};

constexpr size_t kFrameBytes = 1152;  // 144 * 384000 / 48000

inline std::vector<uint8_t> Frame(const Extension& e = {})
{
    // Table 3-B.2a widths of the 27 subbands' allocation fields.
    auto nbal = [](size_t sb) { return sb < 11 ? 4u : sb < 23 ? 3u : 2u; };
    Bits b;
    b.Put(0xFFFDE400, 32);  // Layer II, no CRC, 384 kbit/s, 48 kHz, stereo
    for (size_t sb = 0; sb < 27; ++sb)
        b.Put(0, nbal(sb)).Put(0, nbal(sb));  // silence: nothing allocated, no scale factors
    const size_t start = b.Position();
    b.Put(0, 1).Put(e.centre, 2).Put(e.surround, 2).Put(e.lfe, 1).Put(0, 1).Put(0, 2).Put(0, 3).Put(0, 4);
    const size_t crcAt = b.Position();
    b.Put(0, 16);
    const unsigned channels = e.centre ? (e.surround == 2 ? 3 : e.surround == 1 ? 2 : 1) : e.surround;
    const bool crosstalk = e.crosstalkMode >= 0;
    b.Put(1, 1).Put(crosstalk, 1).Put(0, 1).Put(0, e.centre ? 3 : 0);  // one tc_allocation
    if (crosstalk) {
        b.Put(0, 1);  // dyn_cross_LR
        for (int group = 0; group < 12; ++group)
            b.Put(static_cast<uint32_t>(e.crosstalkMode), e.modeBits);
    }
    if (e.lfe)
        b.Put(0, 4);
    for (size_t sb = 0; sb < 27; ++sb)
        for (unsigned ch = 0; ch < channels; ++ch)
            if (!crosstalk || (e.sent >> ch & 1))
                b.Put(sb == 0 && (e.allocated >> ch & 1) ? 1 : 0, nbal(sb));
    b.Put(0, 2 * e.selections);
    const size_t end = b.Position();
    std::vector<uint8_t>& bytes = b.Bytes();
    bytes.resize(kFrameBytes, 0);
    uint16_t crc = Crc(bytes, crcAt + 16, end, Crc(bytes, start, crcAt));
    if (!e.rightCrc)
        crc ^= 1;
    bytes[crcAt / 8] |= static_cast<uint8_t>(crc >> (8 + crcAt % 8));
    bytes[crcAt / 8 + 1] |= static_cast<uint8_t>(crc >> (crcAt % 8));
    bytes[crcAt / 8 + 2] |= static_cast<uint8_t>(crc << (8 - crcAt % 8));
    return bytes;
}

inline std::vector<uint8_t> Frames(size_t count, const Extension& e = {})
{
    std::vector<uint8_t> all;
    const std::vector<uint8_t> one = Frame(e);
    for (size_t i = 0; i < count; ++i)
        all.insert(all.end(), one.begin(), one.end());
    return all;
}

}  // namespace mc

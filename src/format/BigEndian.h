// Big-endian field primitives and the two time codecs that the management information and the
// movie stream share. Every table, header and pack reads and writes through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "rtav/rtav.h"

inline uint16_t LoadBE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t LoadBE24(const uint8_t* p) { return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]; }
inline uint32_t LoadBE32(const uint8_t* p) { return uint32_t{p[0]} << 24 | LoadBE24(p + 1); }

inline void StoreBE16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void StoreBE24(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 16);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v);
}
inline void StoreBE32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    StoreBE24(p + 1, v);
}

// 16-bit words stored least significant byte first, turned big-endian in place (an odd last
// byte stays).
inline void SwapWordBytes(uint8_t* p, size_t n)
{
    for (size_t i = 0; i + 1 < n; i += 2)
        std::swap(p[i], p[i + 1]);
}

// PTM field, 6 bytes: a 32-bit base of 90 kHz units and a 16-bit extension of 27 MHz units
// (0..299). In memory one 64-bit count of 27 MHz ticks; a base beyond 32 bits is cut.
constexpr size_t kPtmSize = 6;
inline uint64_t LoadPtm(const uint8_t* p) { return uint64_t{LoadBE32(p)} * 300 + LoadBE16(p + 4); }
inline void StorePtm(uint8_t* p, uint64_t ticks)
{
    const uint64_t base = ticks / 300;
    StoreBE32(p, static_cast<uint32_t>(base));
    StoreBE16(p + 4, static_cast<uint16_t>(ticks - base * 300));
}

// Recording-time field, 5 bytes, most significant bit first: year 14, month 4, day 5, hour 5,
// minute 6, second 6 bits.
constexpr size_t kRecordTimeSize = 5;
struct RecordTime {
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;

    void Unpack(const uint8_t* p)
    {
        const uint64_t v = uint64_t{LoadBE32(p)} << 8 | p[4];
        year = static_cast<uint16_t>(v >> 26 & 0x3FFF);
        month = static_cast<uint8_t>(v >> 22 & 0x0F);
        day = static_cast<uint8_t>(v >> 17 & 0x1F);
        hour = static_cast<uint8_t>(v >> 12 & 0x1F);
        minute = static_cast<uint8_t>(v >> 6 & 0x3F);
        second = static_cast<uint8_t>(v & 0x3F);
    }
    // A year above 16383 loses its high bits; each field is masked to its width.
    void Pack(uint8_t* p) const
    {
        const uint64_t v = uint64_t{year & 0x3FFFu} << 26 | uint64_t{month & 0x0Fu} << 22 |
                           uint64_t{day & 0x1Fu} << 17 | uint64_t{hour & 0x1Fu} << 12 |
                           uint64_t{minute & 0x3Fu} << 6 | (second & 0x3Fu);
        StoreBE32(p, static_cast<uint32_t>(v >> 8));
        p[4] = static_cast<uint8_t>(v);
    }
    void SetFromSystemTime(const RtavSystemTime& st)
    {
        year = st.wYear;
        month = static_cast<uint8_t>(st.wMonth);
        day = static_cast<uint8_t>(st.wDay);
        hour = static_cast<uint8_t>(st.wHour);
        minute = static_cast<uint8_t>(st.wMinute);
        second = static_cast<uint8_t>(st.wSecond);
    }
    // Day of week and milliseconds are 0.
    void ToSystemTime(RtavSystemTime* st) const
    {
        *st = RtavSystemTime{year, month, 0, day, hour, minute, second, 0};
    }
    friend bool operator==(const RecordTime&, const RecordTime&) = default;
};

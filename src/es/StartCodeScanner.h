// The one MPEG start-code scanner (00 00 01 xx) shared by the video provider, the program-stream
// parser and the demultiplexer. It keeps a rolling 32-bit register of the last four bytes seen,
// most recent in the low byte, across calls, so a start code split over two blocks is found in
// the second one. Header-only and free of the rest of the tree.
//
//     CStartCodeScanner scanner;
//     for (size_t p = 0; (p = scanner.Scan(data, size, p)) != CStartCodeScanner::kNotFound;)
//         handle(scanner.Code(), p);  // p is the index just behind the code's fourth byte
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class CStartCodeScanner {
public:
    static constexpr size_t kNotFound = SIZE_MAX;

    // Shifts one byte into the register; true when the last four bytes form a start code.
    // This is the definition that Scan must match exactly.
    bool Shift(uint8_t byte)
    {
        m_nRegister = (m_nRegister << 8) | byte;
        return IsStartCode(m_nRegister);
    }

    // Scans data[from, size) as if every byte went through Shift, stopping behind the first
    // byte that completes a start code: returns that byte's index + 1, or kNotFound when the data
    // ends first. Either way the register then holds the last four bytes shifted.
    size_t Scan(const uint8_t* data, size_t size, size_t from = 0)
    {
        // The first three bytes complete codes that began in earlier bytes (the register).
        size_t p = from;
        for (const size_t head = from + 3 < size ? from + 3 : size; p < head;)
            if (Shift(data[p++]))
                return p;
        if (p == size)
            return kNotFound;
        // From here on every candidate's four bytes lie in data: jump from 0x01 to 0x01.
        for (size_t one = p - 1; one + 1 < size;) {
            const void* hit = std::memchr(data + one, 0x01, size - 1 - one);
            if (!hit)
                break;
            one = static_cast<size_t>(static_cast<const uint8_t*>(hit) - data);
            if (data[one - 1] == 0 && data[one - 2] == 0) {
                m_nRegister = Load(data + one - 2);
                return one + 2;
            }
            ++one;
        }
        m_nRegister = Load(data + size - 4);
        return kNotFound;
    }

    // The register: after a successful Scan, the start code found (0x00000100 to 0x000001FF).
    uint32_t Code() const { return m_nRegister; }
    uint32_t Register() const { return m_nRegister; }
    void Reset() { m_nRegister = 0; }

    static constexpr bool IsStartCode(uint32_t value) { return (value & 0xFFFFFF00u) == 0x00000100u; }

private:
    static uint32_t Load(const uint8_t* p)
    {
        return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    }

    uint32_t m_nRegister = 0;
};

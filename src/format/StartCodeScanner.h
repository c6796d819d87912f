// The one MPEG start-code scanner (00 00 01 xx) shared by the video provider, the program-stream
// parser and the demultiplexer. It keeps a rolling 32-bit register of the last four bytes seen,
// most recent in the low byte, across calls, so a start code split over two blocks is found in
// the second one. Header-only and free of the rest of the tree.
//
//     CStartCodeScanner scanner;
//     for (size_t p = 0; (p = scanner.Scan(data, size, p)) != CStartCodeScanner::kNotFound;)
//         handle(scanner.Code(), p);  // p is the index just behind the code's fourth byte
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// x86-64 processors differ in their vector width: the wider path is compiled for AVX2 alone and
// chosen at run time. Elsewhere (32-bit Windows, other processors) the sixteen-lane path serves.
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define RTAV_WIDE_START_CODE_SCAN 1
#include <immintrin.h>
#else
#define RTAV_WIDE_START_CODE_SCAN 0
#endif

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
    size_t Scan(const uint8_t* data, size_t size, size_t from = 0) { return ScanFor(data, size, from, AnyCode{}); }

    // Scan that passes over the codes `wanted` (called with a code, 0x100 to 0x1FF) refuses as it
    // passes over other bytes: it stops behind the first code that `wanted` accepts. Cheaper than
    // stopping at each of the many codes a caller has no use for (slices) and scanning on.
    template <class Wanted>
    size_t ScanFor(const uint8_t* data, size_t size, size_t from, Wanted wanted)
    {
#if RTAV_WIDE_START_CODE_SCAN
        if (HasWideLanes())
            return ScanWith<true>(data, size, from, wanted);
#endif
        return ScanWith<false>(data, size, from, wanted);
    }

    // Every code.
    struct AnyCode {
        constexpr bool operator()(uint32_t) const { return true; }
    };

    // ScanFor on a path chosen by the caller: `wide` passes over 32 candidates at a time, and may
    // be asked for only where HasWideLanes. Both paths find the same codes; tests compare them.
    template <bool wide, class Wanted = AnyCode>
    size_t ScanWith(const uint8_t* data, size_t size, size_t from = 0, Wanted wanted = {})
    {
        // The first three bytes complete codes that began in earlier bytes (the register).
        size_t p = from;
        for (const size_t head = from + 3 < size ? from + 3 : size; p < head;)
            if (Shift(data[p++]) && wanted(m_nRegister))
                return p;
        if (p == size)
            return kNotFound;
        // From here on every candidate's four bytes lie in data.
        for (size_t one = p - 1; (one = NextCode<wide>(data, size, one)) != kNotFound; ++one)
            if (wanted(0x100u | data[one + 1]))
                return Found(data, one);
        m_nRegister = Load(data + size - 4);
        return kNotFound;
    }

    // True where the wide path is built and the processor (and the system, which must save its
    // registers) has AVX2; asked once.
    static bool HasWideLanes()
    {
#if RTAV_WIDE_START_CODE_SCAN
        static const bool has = [] {
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") != 0;
        }();
        return has;
#else
        return false;
#endif
    }

    // The register: after a successful Scan, the start code found (0x00000100 to 0x000001FF).
    uint32_t Code() const { return m_nRegister; }
    uint32_t Register() const { return m_nRegister; }
    void Reset() { m_nRegister = 0; }

    static constexpr bool IsStartCode(uint32_t value) { return (value & 0xFFFFFF00u) == 0x00000100u; }

private:
    // Sixteen bytes compared at once (the compiler's vector extension: SSE2, NEON, or plain code).
    static constexpr size_t kLanes = 16;
    using Lanes = int8_t __attribute__((vector_size(kLanes)));

    // The index of the first code's 0x01 from candidate `one` on (the index of a possible 0x01,
    // the two bytes in front of it in data), or kNotFound. Sixteen candidates at a time: a 0x01
    // with two zeros behind it (coded data holds a 0x01 every few dozen bytes, too often to stop
    // at each one). Two zeros in a row are rarer still: stretches of thirty-two candidates
    // without them are passed over first, at half the work per candidate.
    template <bool wide>
    static size_t NextCode(const uint8_t* data, size_t size, size_t one)
    {
#if RTAV_WIDE_START_CODE_SCAN
        if constexpr (wide)
            one = PassOverWide(data, size, one);
#endif
        while (one + 1 + kLanes <= size) {
            if (one + 1 + 2 * kLanes <= size &&
                !Any(ZeroPairs(data + one - 2) | ZeroPairs(data + one - 2 + kLanes))) {
                one += 2 * kLanes;
                continue;
            }
            const Lanes codes = ZeroPairs(data + one - 2) & (LoadLanes(data + one) == 1);
            uint64_t halves[2];
            std::memcpy(halves, &codes, sizeof halves);
            if (halves[0] | halves[1])
                return one + FirstLane(halves);
            one += kLanes;
        }
        for (; one + 1 < size; ++one)
            if (data[one] == 0x01 && data[one - 1] == 0 && data[one - 2] == 0)
                return one;
        return kNotFound;
    }

#if RTAV_WIDE_START_CODE_SCAN
    // From candidate `one` on (the index of a possible 0x01, its two zeros in data), 32
    // candidates at a time and 64 where no two zeros lie in a row: stops at the first code's
    // 0x01, or where fewer than 32 candidates with a byte behind them are left.
    __attribute__((target("avx2"))) static size_t PassOverWide(const uint8_t* data, size_t size, size_t one)
    {
        while (one + 1 + 32 <= size) {
            const __m256i pairs = WideZeroPairs(data + one - 2);
            if (one + 1 + 64 <= size && _mm256_testz_si256(_mm256_or_si256(pairs, WideZeroPairs(data + one + 30)),
                                                           _mm256_set1_epi8(-1))) {
                one += 64;
                continue;
            }
            const __m256i codes = _mm256_and_si256(pairs, _mm256_cmpeq_epi8(WideLoad(data + one), _mm256_set1_epi8(1)));
            if (const uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(codes)))
                return one + static_cast<size_t>(std::countr_zero(mask));
            one += 32;
        }
        return one;
    }
    __attribute__((target("avx2"))) static __m256i WideLoad(const uint8_t* p)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    // Lane i set where p[i] and p[i + 1] are both zero.
    __attribute__((target("avx2"))) static __m256i WideZeroPairs(const uint8_t* p)
    {
        return _mm256_cmpeq_epi8(_mm256_or_si256(WideLoad(p), WideLoad(p + 1)), _mm256_setzero_si256());
    }
#endif

    // A code whose 0x01 is at `one`: the register takes it, and the scan goes on behind it.
    size_t Found(const uint8_t* data, size_t one)
    {
        m_nRegister = Load(data + one - 2);
        return one + 2;
    }

    static Lanes LoadLanes(const uint8_t* p)
    {
        Lanes lanes;
        std::memcpy(&lanes, p, kLanes);
        return lanes;
    }
    // Lane i set where p[i] and p[i + 1] are both zero.
    static Lanes ZeroPairs(const uint8_t* p) { return (LoadLanes(p) | LoadLanes(p + 1)) == 0; }
    static bool Any(const Lanes& lanes)
    {
        uint64_t halves[2];
        std::memcpy(halves, &lanes, sizeof halves);
        return (halves[0] | halves[1]) != 0;
    }
    // The first lane set in a comparison result, read as two words in memory order.
    static size_t FirstLane(const uint64_t (&halves)[2])
    {
        const bool low = halves[0] != 0;
        const uint64_t half = low ? halves[0] : halves[1];
        const int bit = std::endian::native == std::endian::big ? std::countl_zero(half) : std::countr_zero(half);
        return (low ? 0 : kLanes / 2) + static_cast<size_t>(bit) / 8;
    }
    static uint32_t Load(const uint8_t* p)
    {
        return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    }

    uint32_t m_nRegister = 0;
};

#include "PrefixSearch.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace VroCheck {
namespace {

using Lanes16 = uint8_t __attribute__((vector_size(16)));

// Coded pictures hold a 0x01 every few dozen bytes, too often to stop at each: N places at a
// time are tested for a whole prefix (the compiler's vector extension: SSE2, NEON or plain code), and the first lane set is the place found.
template <typename Lanes>
[[gnu::always_inline]] inline void Load(Lanes& lanes, const uint8_t* at)
{
    std::memcpy(&lanes, at, sizeof lanes);
}

// Lanes set where the place at + k ends a prefix.
template <typename Lanes>
[[gnu::always_inline]] inline void PrefixEnds(Lanes& hits, const uint8_t* at)
{
    Lanes before2, before1, here;
    Load(before2, at - 2);
    Load(before1, at - 1);
    Load(here, at);
    hits = (before2 | before1 | (here ^ 1)) == 0;
}

template <typename Lanes>
[[gnu::always_inline]] inline size_t Search(const uint8_t* p, size_t from, size_t end)
{
    constexpr size_t N = sizeof(Lanes);
    size_t i = from;
    for (; i + N <= end; i += N) {
        Lanes hits;
        PrefixEnds(hits, p + i);
        uint64_t words[N / 8];
        std::memcpy(words, &hits, sizeof words);
        for (size_t w = 0; w < N / 8; ++w) {
            if (words[w] == 0)
                continue;
            // The lane set first in memory order; a lane set is all ones.
            const int bit = std::endian::native == std::endian::big ? std::countl_zero(words[w])
                                                                    : std::countr_zero(words[w]);
            return i + 8 * w + static_cast<size_t>(bit) / 8;
        }
    }
    for (; i < end; ++i)
        if (p[i] == 1 && p[i - 1] == 0 && p[i - 2] == 0)
            return i;
    return end;
}

#if defined(__x86_64__) && defined(__GNUC__)
// 64 places a time as bit masks of the zero and one bytes: a prefix ends where a one follows two
// zeros, the zeros carried over from the block before. Most blocks hold no 0x01 and cost two
// loads, two compares and a test.
__attribute__((target("avx2"))) size_t SearchWide(const uint8_t* p, size_t from, size_t end)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi8(1);
    size_t i = from;
    // Bit 63 and 62: the two bytes before the block are zeros.
    uint64_t zerosBefore = uint64_t{p[i - 1] == 0} << 63 | uint64_t{p[i - 2] == 0} << 62;
    for (; i + 64 <= end; i += 64) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        const __m256i onesLow = _mm256_cmpeq_epi8(low, one);
        const __m256i onesHigh = _mm256_cmpeq_epi8(high, one);
        const uint64_t zeros = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, zero))) |
                               uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, zero)))} << 32;
        const uint64_t ones = static_cast<uint32_t>(_mm256_movemask_epi8(onesLow)) |
                              uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(onesHigh))} << 32;
        const uint64_t hits = ones & (zeros << 1 | zerosBefore >> 63) & (zeros << 2 | zerosBefore >> 62);
        if (hits)
            return i + static_cast<size_t>(std::countr_zero(hits));
        zerosBefore = zeros;
    }
    for (; i < end; ++i)
        if (p[i] == 1 && p[i - 1] == 0 && p[i - 2] == 0)
            return i;
    return end;
}
#endif

}  // namespace

size_t NextPrefixEndPortable(const uint8_t* p, size_t from, size_t end) { return Search<Lanes16>(p, from, end); }

size_t NextPrefixEnd(const uint8_t* p, size_t from, size_t end)
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide)
        return SearchWide(p, from, end);
#endif
    return NextPrefixEndPortable(p, from, end);
}

}  // namespace VroCheck

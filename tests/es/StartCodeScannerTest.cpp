#include "format/StartCodeScanner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

using Hit = std::pair<size_t, uint32_t>;  // stream offset behind the code, the code

// What a byte-by-byte register finds: the definition.
std::vector<Hit> ByteByByte(const std::vector<uint8_t>& data)
{
    CStartCodeScanner scanner;
    std::vector<Hit> hits;
    for (size_t i = 0; i < data.size(); ++i)
        if (scanner.Shift(data[i]))
            hits.emplace_back(i + 1, scanner.Code());
    return hits;
}

// What Scan finds when the stream arrives in blocks of `block` bytes.
std::vector<Hit> Blockwise(const std::vector<uint8_t>& data, size_t block)
{
    CStartCodeScanner scanner;
    std::vector<Hit> hits;
    for (size_t base = 0; base < data.size(); base += block) {
        const size_t size = std::min(block, data.size() - base);
        for (size_t p = 0; (p = scanner.Scan(data.data() + base, size, p)) != CStartCodeScanner::kNotFound;)
            hits.emplace_back(base + p, scanner.Code());
        uint32_t expected = 0;
        for (size_t i = base + size >= 4 ? base + size - 4 : 0; i < base + size; ++i)
            expected = expected << 8 | data[i];
        EXPECT_EQ(scanner.Register(), expected) << "register after a block ending at " << base + size;
    }
    return hits;
}

// Bytes drawn mostly from {00, 01, B3, random}, so that codes, near-codes and runs of zeros abound.
std::vector<uint8_t> CodeRichBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> data(n);
    for (auto& b : data) {
        const unsigned r = rng() % 8;
        b = r < 4 ? 0x00 : r < 6 ? 0x01 : r == 6 ? 0xB3 : static_cast<uint8_t>(rng());
    }
    return data;
}

TEST(StartCodeScanner, FindsExactlyWhatAByteRegisterFinds)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const auto data = CodeRichBytes(3000, seed);
        const auto expected = ByteByByte(data);
        ASSERT_GT(expected.size(), 10u);
        for (size_t block : {1, 2, 3, 4, 5, 7, 64, 4096})
            EXPECT_EQ(Blockwise(data, block), expected) << "seed " << seed << ", block " << block;
    }
}

TEST(StartCodeScanner, FindsCodesInLongRunsWithoutCandidates)
{
    std::vector<uint8_t> data(100000, 0xFF);
    const std::vector<uint8_t> code{0x00, 0x00, 0x01, 0xB8};
    for (size_t at : {0u, 5000u, 99996u})
        std::copy(code.begin(), code.end(), data.begin() + at);
    const std::vector<Hit> expected{{4, 0x1B8}, {5004, 0x1B8}, {100000, 0x1B8}};
    EXPECT_EQ(ByteByByte(data), expected);
    for (size_t block : {1, 3, 4096, 100000})
        EXPECT_EQ(Blockwise(data, block), expected) << "block " << block;
}

TEST(StartCodeScanner, OverlappingCodesAreEachFound)
{
    // 00 00 01 00 00 01 01: the code 0x100 ends at byte 4, and 0x101 at byte 7.
    const std::vector<uint8_t> data{0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x01};
    const std::vector<Hit> expected{{4, 0x100}, {7, 0x101}};
    EXPECT_EQ(ByteByByte(data), expected);
    for (size_t block : {1, 2, 3, 7})
        EXPECT_EQ(Blockwise(data, block), expected) << "block " << block;
}

TEST(StartCodeScanner, ResetForgetsAPartialCode)
{
    const uint8_t head[] = {0x00, 0x00, 0x01};
    const uint8_t tail[] = {0xB3};
    CStartCodeScanner scanner;
    EXPECT_EQ(scanner.Scan(head, 3), CStartCodeScanner::kNotFound);
    scanner.Reset();
    EXPECT_EQ(scanner.Scan(tail, 1), CStartCodeScanner::kNotFound);
    EXPECT_EQ(scanner.Register(), 0xB3u);
}

}  // namespace

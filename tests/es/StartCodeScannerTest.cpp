#include "format/StartCodeScanner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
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

// Which codes a scan stops at: null for Scan's every code.
using Wanted = bool (*)(uint32_t code);

// One of the scanner's paths: the one Scan takes on this machine, or one forced.
using ScanPath = size_t (*)(CStartCodeScanner& scanner, const uint8_t* data, size_t size, size_t from, Wanted wanted);

template <bool wide>
size_t ScanOn(CStartCodeScanner& scanner, const uint8_t* data, size_t size, size_t from, Wanted wanted)
{
    return wanted ? scanner.ScanWith<wide>(data, size, from, wanted) : scanner.ScanWith<wide>(data, size, from);
}

size_t ScanChosen(CStartCodeScanner& scanner, const uint8_t* data, size_t size, size_t from, Wanted wanted)
{
    return wanted ? scanner.ScanFor(data, size, from, wanted) : scanner.Scan(data, size, from);
}

struct PathCase {
    const char* name;
    ScanPath scan;
    bool wide;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

const PathCase kPaths[] = {
    {"Chosen", &ScanChosen, false},
    {"Sixteen", &ScanOn<false>, false},
    {"Wide", &ScanOn<true>, true},
};

// What Scan finds when the stream arrives in blocks of `block` bytes.
std::vector<Hit> Blockwise(const std::vector<uint8_t>& data, size_t block, ScanPath scan = &ScanChosen,
                           Wanted wanted = nullptr)
{
    CStartCodeScanner scanner;
    std::vector<Hit> hits;
    for (size_t base = 0; base < data.size(); base += block) {
        const size_t size = std::min(block, data.size() - base);
        for (size_t p = 0; (p = scan(scanner, data.data() + base, size, p, wanted)) != CStartCodeScanner::kNotFound;)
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

class StartCodeScannerPath : public testing::TestWithParam<PathCase> {
protected:
    void SetUp() override
    {
        if (GetParam().wide && !CStartCodeScanner::HasWideLanes())
            GTEST_SKIP() << "this processor has no wide lanes";
    }
    std::vector<Hit> Blockwise(const std::vector<uint8_t>& data, size_t block, Wanted wanted = nullptr) const
    {
        return ::Blockwise(data, block, GetParam().scan, wanted);
    }
};

TEST_P(StartCodeScannerPath, FindsExactlyWhatAByteRegisterFinds)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const auto data = CodeRichBytes(3000, seed);
        const auto expected = ByteByByte(data);
        ASSERT_GT(expected.size(), 10u);
        for (size_t block : {1, 2, 3, 4, 5, 7, 64, 4096})
            EXPECT_EQ(Blockwise(data, block), expected) << "seed " << seed << ", block " << block;
    }
}

TEST_P(StartCodeScannerPath, FindsCodesInLongRunsWithoutCandidates)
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

TEST_P(StartCodeScannerPath, OverlappingCodesAreEachFound)
{
    // 00 00 01 00 00 01 01: the code 0x100 ends at byte 4, and 0x101 at byte 7.
    const std::vector<uint8_t> data{0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x01};
    const std::vector<Hit> expected{{4, 0x100}, {7, 0x101}};
    EXPECT_EQ(ByteByByte(data), expected);
    for (size_t block : {1, 2, 3, 7})
        EXPECT_EQ(Blockwise(data, block), expected) << "block " << block;
}

// A single code, or a lone pair of zeros, at every place of blocks of every length up to past two
// 64-byte strides, in filler with no zeros: each edge of the strides and of the tail.
TEST_P(StartCodeScannerPath, FindsEachCodeAtEveryPlaceOfABlock)
{
    for (size_t size = 1; size <= 200; ++size) {
        for (size_t at = 0; at + 2 <= size; ++at) {
            for (const bool complete : {true, false}) {
                // 0x01 everywhere, every candidate lacking only its zeros; the first byte not, so
                // that the scanner's empty register (zeros) completes no code in front.
                std::vector<uint8_t> data(size, 0x01);
                data[0] = 0xFF;
                data[at] = 0x00;
                if (at + 1 < size)
                    data[at + 1] = 0x00;
                if (!complete && at + 2 < size)
                    data[at + 2] = 0xFF;
                const auto expected = ByteByByte(data);
                EXPECT_EQ(expected.empty(), !complete || at + 3 >= size);
                ASSERT_EQ(Blockwise(data, size), expected) << "size " << size << ", zeros at " << at;
            }
        }
    }
}

// Sparse codes in long blocks scanned from every offset, against the byte register.
TEST_P(StartCodeScannerPath, MatchesTheByteRegisterFromAnyOffset)
{
    std::mt19937 rng(7);
    std::vector<uint8_t> data(4096);
    for (auto& b : data) {
        const unsigned r = rng() % 64;
        b = r < 3 ? 0x00 : r < 5 ? 0x01 : static_cast<uint8_t>(rng() | 0x02);
    }
    for (size_t from = 0; from < 300; ++from) {
        CStartCodeScanner definition;
        CStartCodeScanner scanner;
        definition.Shift(0x00);  // a register carried from an earlier block
        scanner.Shift(0x00);
        size_t expected = CStartCodeScanner::kNotFound;
        for (size_t i = from; i < data.size() && expected == CStartCodeScanner::kNotFound; ++i)
            if (definition.Shift(data[i]))
                expected = i + 1;
        ASSERT_EQ(GetParam().scan(scanner, data.data(), data.size(), from, nullptr), expected) << "from " << from;
        ASSERT_EQ(scanner.Register(), definition.Register()) << "from " << from;
    }
}

// A scan for some codes stops at exactly those the byte register finds among them, however the
// stream is cut, and leaves the register as the byte register leaves it.
TEST_P(StartCodeScannerPath, PassesOverTheCodesNotWanted)
{
    const Wanted kinds[] = {
        [](uint32_t code) { return code == 0x100 || code == 0x1B3 || code == 0x1B8 || code == 0x1B7; },
        [](uint32_t code) { return code == 0x1B3; },
        [](uint32_t) { return false; },
    };
    for (unsigned seed = 1; seed <= 10; ++seed) {
        const auto data = CodeRichBytes(3000, seed);
        for (size_t kind = 0; kind < std::size(kinds); ++kind) {
            std::vector<Hit> expected;
            for (const Hit& hit : ByteByByte(data))
                if (kinds[kind](hit.second))
                    expected.push_back(hit);
            for (size_t block : {1, 2, 3, 4, 5, 7, 64, 4096})
                EXPECT_EQ(Blockwise(data, block, kinds[kind]), expected) << "seed " << seed << ", kind " << kind << ", block " << block;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, StartCodeScannerPath, testing::ValuesIn(kPaths),
                         [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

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

// The checker's start-code prefix search, both ways, against its definition: the first place
// from `from` below `end` whose byte is 0x01 behind two zeros.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "PrefixSearch.h"

namespace {

size_t Definition(const std::vector<uint8_t>& b, size_t from, size_t end)
{
    for (size_t i = from; i < end; ++i)
        if (b[i] == 1 && b[i - 1] == 0 && b[i - 2] == 0)
            return i;
    return end;
}

void ExpectBothWays(const std::vector<uint8_t>& b, size_t from, size_t end)
{
    const size_t expected = Definition(b, from, end);
    EXPECT_EQ(VroCheck::NextPrefixEnd(b.data(), from, end), expected) << "from " << from << " end " << end;
    EXPECT_EQ(VroCheck::NextPrefixEndPortable(b.data(), from, end), expected) << "from " << from << " end " << end;
}

// Prefixes on and around the edges of the 16- and 32-byte blocks, at `from`, just before `end`,
// behind more zeros, and none.
TEST(PrefixSearch, PlacesAroundTheBlocksEdges)
{
    for (const size_t at : {2, 3, 15, 16, 17, 31, 32, 33, 34, 47, 63, 64, 65, 95, 96, 126, 127}) {
        std::vector<uint8_t> b(130, 0x5A);
        b[at - 2] = 0;
        b[at - 1] = 0;
        b[at] = 1;
        for (const size_t from : {size_t{2}, at > 2 ? at - 1 : 2, at, at + 1})
            for (const size_t end : {at, at + 1, size_t{128}, size_t{129}})
                ExpectBothWays(b, from, end);
        if (at >= 3) {
            b[at - 3] = 0;  // 00 00 00 01: the 0x01 is still the place
            ExpectBothWays(b, 2, 129);
        }
    }
    ExpectBothWays(std::vector<uint8_t>(200, 0), 2, 199);
    ExpectBothWays(std::vector<uint8_t>(200, 1), 2, 199);
}

// Bytes made mostly of zeros and ones, where prefixes and near-prefixes crowd, at every start.
TEST(PrefixSearch, CrowdedBytesFromEveryStart)
{
    std::mt19937 random(20270103);
    std::discrete_distribution<int> byte({5, 3, 2});  // 0, 1, or something else
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> b(3 + random() % 300);
        for (uint8_t& v : b) {
            const int kind = byte(random);
            v = kind == 0 ? 0 : kind == 1 ? 1 : 0x80;
        }
        for (size_t from = 2; from <= b.size(); ++from)
            ExpectBothWays(b, from, b.size());
    }
}

}  // namespace

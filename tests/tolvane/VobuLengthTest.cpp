// VOBU lengths on groups of pictures of every length: 0.4 to 1 s where the source allows, a VOBU
// at every I picture of long groups; and the checker's judgement of those lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "MuxHarness.h"
#include "PackFields.h"
#include "VobuPolicy.h"
#include "VroCheck.h"

namespace {

constexpr int64_t kSecond = Ps::kClock;
constexpr int64_t kShortest = kSecond * 2 / 5;
constexpr int64_t kLongest = 30 * Synthetic::kFrame2997;

struct GopCase {
    int gop;
    int64_t frame;
};

class VobuLengths : public ::testing::TestWithParam<GopCase> {};

TEST_P(VobuLengths, LastFromTwoFifthsOfASecondToASecond)
{
    const GopCase c = GetParam();
    Synthetic::VideoShape shape;
    shape.gop = c.gop;
    shape.frames = std::max(3 * c.gop + c.gop / 2, 120);
    shape.frameTicks = c.frame;
    shape.bitRate = 2000000;
    Synthetic::Stream video = Synthetic::Video(shape);
    MemoryOutput out;
    const PassResult pass = RunPass({Synthetic::VideoDesc(video, shape.bitRate)}, out);
    ASSERT_EQ(pass.result, MUX_OK);
    const VroCheck::Report report = VroCheck::CheckVob(out.bytes);
    EXPECT_TRUE(report.ok()) << report.Describe();

    const std::vector<VroCheck::VobuTimes> vobus = VroCheck::ReadVobuTimes(out.bytes);
    ASSERT_EQ(vobus.size() + 1, pass.table.size());
    const int64_t group = c.gop * c.frame;
    const int64_t firstGroupEnd = int64_t{pass.table[0].startTime} * 300 + group;
    int opening = 0;
    for (size_t i = 0; i + 1 < vobus.size(); ++i) {
        SCOPED_TRACE("VOBU " + std::to_string(i));
        const int64_t start = int64_t{pass.table[i].startTime} * 300;
        const int64_t length = int64_t{pass.table[i + 1].startTime} * 300 - start;
        EXPECT_LE(length, kLongest);
        // Groups of up to a second are never cut; the first long group is cut before its length
        // is known, the others evenly.
        if (group <= kLongest || start >= firstGroupEnd) {
            EXPECT_GE(length, kShortest);
        }
        if (group <= kLongest) {
            EXPECT_TRUE(vobus[i].opensWithIntra);
        }
        opening += vobus[i].opensWithIntra;
    }
    // A long group's I picture always begins a VOBU.
    if (group > kLongest) {
        EXPECT_EQ(opening + vobus.back().opensWithIntra, (shape.frames + c.gop - 1) / c.gop);
    }
}

INSTANTIATE_TEST_SUITE_P(Gops, VobuLengths,
                         ::testing::Values(GopCase{1, Synthetic::kFrame2997}, GopCase{3, Synthetic::kFrame2997},
                                           GopCase{6, Synthetic::kFrame25}, GopCase{12, Synthetic::kFrame2997},
                                           GopCase{15, Synthetic::kFrame2997}, GopCase{18, Synthetic::kFrame25},
                                           GopCase{30, Synthetic::kFrame2997}, GopCase{36, Synthetic::kFrame2997},
                                           GopCase{36, Synthetic::kFrame25}, GopCase{60, Synthetic::kFrame25},
                                           GopCase{120, Synthetic::kFrame2997}, GopCase{300, Synthetic::kFrame25}),
                         [](const auto& info) {
                             return "Gop" + std::to_string(info.param.gop) +
                                    (info.param.frame == Synthetic::kFrame25 ? "At25" : "At2997");
                         });

struct JudgeCase {
    const char* name;
    std::vector<VroCheck::VobuTimes> vobus;
    const char* violation;  // a part of the one violation expected; null: none
};

VroCheck::VobuTimes Vobu(uint32_t packs, int64_t startPts, bool opensWithIntra = true, int64_t lastIntraOffset = -1)
{
    VroCheck::VobuTimes v;
    v.packs = packs;
    v.startPts = startPts;
    v.opensWithIntra = opensWithIntra;
    v.lastIntraOffset = lastIntraOffset;
    return v;
}

TEST(VobuPolicy, JudgesEachRule)
{
    const int64_t f = Synthetic::kFrame2997;
    const JudgeCase cases[] = {
        {"half-second groups", {Vobu(100, 0), Vobu(100, 15 * f), Vobu(100, 30 * f)}, nullptr},
        {"gathered short groups", {Vobu(100, 0, true, 9 * f), Vobu(100, 12 * f, true, 9 * f), Vobu(9, 24 * f)}, nullptr},
        {"a short last VOBU", {Vobu(100, 0), Vobu(100, 15 * f), Vobu(3, 30 * f)}, nullptr},
        {"a long group cut in two", {Vobu(100, 0), Vobu(100, 18 * f, false), Vobu(100, 36 * f)}, nullptr},
        {"31 frames", {Vobu(100, 0), Vobu(100, 31 * f), Vobu(100, 46 * f)}, "longer than 1 s"},
        {"1024 packs", {Vobu(1024, 0), Vobu(100, 15 * f)}, "more than the time map's 1023"},
        {"an I picture 0.5 s in", {Vobu(100, 0, true, 15 * f), Vobu(100, 30 * f), Vobu(1, 45 * f)}, "holds an I picture"},
        {"an I picture in a VOBU begun by a cut", {Vobu(100, 0), Vobu(100, 20 * f, false, 3 * f), Vobu(1, 30 * f)},
         "holds an I picture"},
        {"a short group left alone", {Vobu(50, 0), Vobu(100, 6 * f), Vobu(100, 21 * f), Vobu(1, 36 * f)},
         "should have gathered"},
        {"a short group before one it cannot take", {Vobu(50, 0), Vobu(100, 6 * f), Vobu(100, 33 * f), Vobu(1, 48 * f)},
         nullptr},
    };
    for (const JudgeCase& c : cases) {
        const std::vector<VroCheck::Violation> found = VroCheck::JudgeVobuTimes(c.vobus);
        if (!c.violation) {
            EXPECT_TRUE(found.empty()) << c.name << ": " << (found.empty() ? "" : found[0].message);
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_NE(found[0].message.find(c.violation), std::string::npos) << c.name << ": " << found[0].message;
    }
}

// A VOBU whose RDI pack is lost holds two groups of 0.6 s: the checker names it.
TEST(VobuPolicy, TheCheckerFindsAVobuThatHoldsTwoGroups)
{
    Synthetic::VideoShape shape;
    shape.frames = 72;
    shape.gop = 18;
    Synthetic::Stream video = Synthetic::Video(shape);
    MemoryOutput out;
    const PassResult pass = RunPass({Synthetic::VideoDesc(video)}, out);
    ASSERT_EQ(pass.result, MUX_OK);
    ASSERT_GE(pass.table.size(), 4u);
    uint8_t* rdi = out.bytes.data() + size_t{pass.table[1].startPack} * Ps::kPackSize;
    const uint8_t padding[] = {0, 0, 1, Ps::kPaddingStream, (Ps::kPackSize - 20) >> 8, (Ps::kPackSize - 20) & 0xFF};
    std::memcpy(rdi + Ps::kPackHeaderSize, padding, sizeof padding);
    std::memset(rdi + Ps::kPackHeaderSize + sizeof padding, 0xFF, Ps::kPackSize - Ps::kPackHeaderSize - sizeof padding);
    const VroCheck::Report report = VroCheck::CheckVob(out.bytes);
    const auto named = std::find_if(report.violations.begin(), report.violations.end(), [](const auto& v) {
        return v.message.find("VOBU 1 holds an I picture 0.534 s") != std::string::npos;
    });
    EXPECT_NE(named, report.violations.end()) << report.Describe();
}

}  // namespace

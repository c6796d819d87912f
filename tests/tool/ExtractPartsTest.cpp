// The parts of `rtav extract` on their own: the navigation pack and the time shift against
// literal bytes, the name template, the chapter file and the program list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <stdexcept>

#include "ChapterFile.h"
#include "Commands.h"
#include "NameTemplate.h"
#include "NavigationPack.h"
#include "PackTimeShift.h"
#include "ProgramList.h"

namespace rtavtool {
namespace {

using Pack = std::array<uint8_t, NavigationPack::kSize>;

// A pack header with SCR 0x123456789 (base) and mux rate 25200, `stuffing` bytes of stuffing.
std::vector<uint8_t> PackHeader(uint8_t stuffing)
{
    std::vector<uint8_t> bytes{0x00, 0x00, 0x01, 0xBA, 0x44, 0x8D, 0x15, 0x9E, 0x24, 0x01, 0x01, 0x89, 0xC3,
                               static_cast<uint8_t>(0xF8 | stuffing)};
    bytes.insert(bytes.end(), stuffing, 0xFF);
    return bytes;
}

// The recording's system header: it bounds video, MPEG audio and private stream 2.
const std::vector<uint8_t> kSystemHeader{0x00, 0x00, 0x01, 0xBB, 0x00, 0x0F, 0x80, 0xC4, 0xE1, 0x04, 0xE1,
                                         0xFF, 0xE0, 0xE0, 0xE8, 0xC0, 0xC0, 0x20, 0xBF, 0xE0, 0x02};

// An RDI pack behind `systemHeader`.
Pack RdiPack(uint8_t stuffing, const std::vector<uint8_t>& systemHeader = kSystemHeader)
{
    std::vector<uint8_t> bytes = PackHeader(stuffing);
    bytes.insert(bytes.end(), systemHeader.begin(), systemHeader.end());
    const size_t length = NavigationPack::kSize - bytes.size() - 6;
    bytes.insert(bytes.end(), {0x00, 0x00, 0x01, 0xBF, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
                               0x50, 0x00, 0x00, 0x12, 0x34});
    bytes.resize(NavigationPack::kSize, 0xAA);
    Pack pack;
    std::copy(bytes.begin(), bytes.end(), pack.begin());
    return pack;
}

// What every navigation pack made of RdiPack holds from byte 14: a system header of four
// bounds (the recording's where it gives them), PCI and DSI packets of zeros.
Pack ExpectedNavigationPack(const std::array<uint8_t, 6>& rate, uint16_t privateStream1)
{
    std::vector<uint8_t> bytes = PackHeader(0);
    bytes.insert(bytes.end(), {0x00, 0x00, 0x01, 0xBB, 0x00, 0x12});
    bytes.insert(bytes.end(), rate.begin(), rate.end());
    bytes.insert(bytes.end(), {0xE0, 0xE0, 0xE8, 0xC0, 0xC0, 0x20, 0xBD, static_cast<uint8_t>(privateStream1 >> 8),
                               static_cast<uint8_t>(privateStream1), 0xBF, 0xE0, 0x02});
    EXPECT_EQ(bytes.size(), 38u);
    bytes.insert(bytes.end(), {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00});
    bytes.resize(1024, 0);
    bytes.insert(bytes.end(), {0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01});
    bytes.resize(NavigationPack::kSize, 0);
    Pack pack;
    std::copy(bytes.begin(), bytes.end(), pack.begin());
    return pack;
}

constexpr std::array<uint8_t, 6> kRecordingRate{0x80, 0xC4, 0xE1, 0x04, 0xE1, 0xFF};

TEST(NavigationPack, ReplacesTheRdiPackKeepingItsClockAndBounds)
{
    Pack pack = RdiPack(0);
    ASSERT_TRUE(NavigationPack::OpensVobu(pack));
    NavigationPack::Replace(pack);
    EXPECT_TRUE(pack == ExpectedNavigationPack(kRecordingRate, 0xE03A));
    EXPECT_TRUE(NavigationPack::OpensVobu(pack));
}

TEST(NavigationPack, StuffingGoesAndAMissingSystemHeaderIsMade)
{
    Pack stuffed = RdiPack(3);
    NavigationPack::Replace(stuffed);
    EXPECT_TRUE(stuffed == ExpectedNavigationPack(kRecordingRate, 0xE03A));
    // Without a system header, or with one too short for its fields: one made for the pack's
    // mux rate, one audio and one video stream.
    for (const std::vector<uint8_t>& header : {std::vector<uint8_t>{}, std::vector<uint8_t>{0x00, 0x00, 0x01, 0xBB, 0x00, 0x02, 0x80, 0x01}}) {
        Pack bare = RdiPack(0, header);
        ASSERT_TRUE(NavigationPack::OpensVobu(bare));
        NavigationPack::Replace(bare);
        EXPECT_TRUE(bare == ExpectedNavigationPack({0x80, 0xC4, 0xE1, 0x04, 0xE1, 0xFF}, 0xE03A)) << header.size();
    }
    // Another writer's bounds are kept, and its private stream 1 bound too.
    std::vector<uint8_t> other = kSystemHeader;
    other[5] = 0x12;
    other.insert(other.end(), {0xBD, 0xE0, 0x3C});
    other[14] = 0xE6;
    Pack theirs = RdiPack(0, other);
    NavigationPack::Replace(theirs);
    Pack expected = ExpectedNavigationPack(kRecordingRate, 0xE03C);
    expected[14 + 14] = 0xE6;
    EXPECT_TRUE(theirs == expected);
}

TEST(NavigationPack, OnlyAPackOpeningWithPrivateStream2OpensAVobu)
{
    Pack video = RdiPack(0);
    video[14 + 21 + 3] = 0xE0;  // the packet behind the system header is video
    EXPECT_FALSE(NavigationPack::OpensVobu(video));
    Pack zeros{};
    EXPECT_FALSE(NavigationPack::OpensVobu(zeros));
    Pack runaway = RdiPack(0);
    runaway[18] = 0xFF;  // the system header runs past the pack
    EXPECT_FALSE(NavigationPack::OpensVobu(runaway));
}

// A pack with SCR 1000 (extension 7), a video packet with PTS 3000 and DTS 0, an MPEG audio
// packet with PTS 5000, a private stream 2 packet and padding; `shifted` gives the times one
// second (90000) later.
Pack TimedPack(bool shifted)
{
    std::vector<uint8_t> bytes{0x00, 0x00, 0x01, 0xBA};
    const std::vector<uint8_t> scr = shifted ? std::vector<uint8_t>{0x44, 0x00, 0x17, 0x1B, 0xC4, 0x0F}
                                             : std::vector<uint8_t>{0x44, 0x00, 0x04, 0x1F, 0x44, 0x0F};
    bytes.insert(bytes.end(), scr.begin(), scr.end());
    bytes.insert(bytes.end(), {0x01, 0x89, 0xC3, 0xF8});
    bytes.insert(bytes.end(), {0x00, 0x00, 0x01, 0xE0, 0x00, 0x11, 0x81, 0xC0, 0x0A});
    const std::vector<uint8_t> video = shifted ? std::vector<uint8_t>{0x31, 0x00, 0x05, 0xD6, 0x91, 0x11, 0x00, 0x05, 0xBF, 0x21}
                                               : std::vector<uint8_t>{0x31, 0x00, 0x01, 0x17, 0x71, 0x11, 0x00, 0x01, 0x00, 0x01};
    bytes.insert(bytes.end(), video.begin(), video.end());
    bytes.insert(bytes.end(), {0x00, 0x00, 0x01, 0xB3});
    bytes.insert(bytes.end(), {0x00, 0x00, 0x01, 0xC0, 0x00, 0x0C, 0x81, 0x80, 0x05});
    const std::vector<uint8_t> audio = shifted ? std::vector<uint8_t>{0x21, 0x00, 0x05, 0xE6, 0x31}
                                               : std::vector<uint8_t>{0x21, 0x00, 0x01, 0x27, 0x11};
    bytes.insert(bytes.end(), audio.begin(), audio.end());
    bytes.insert(bytes.end(), {0xFF, 0xFB, 0x00, 0x00, 0x01, 0xBF, 0x00, 0x08, 0x81, 0xC0, 0x0A, 0x31, 0x00, 0x01, 0x17, 0x71});
    const size_t padding = NavigationPack::kSize - bytes.size() - 6;
    bytes.insert(bytes.end(), {0x00, 0x00, 0x01, 0xBE, static_cast<uint8_t>(padding >> 8), static_cast<uint8_t>(padding)});
    bytes.resize(NavigationPack::kSize, 0xFF);
    Pack pack;
    std::copy(bytes.begin(), bytes.end(), pack.begin());
    return pack;
}

TEST(PackTimeShift, MovesTheClockAndEveryTimeStamp)
{
    Pack pack = TimedPack(false);
    EXPECT_EQ(PackTimeShift::Scr(pack), 1000 * 300 + 7);
    PackTimeShift::Shift(pack, 90000 * 300);
    EXPECT_TRUE(pack == TimedPack(true));
    EXPECT_EQ(PackTimeShift::Scr(pack), 91000 * 300 + 7);
    PackTimeShift::Shift(pack, -90000 * 300);
    EXPECT_TRUE(pack == TimedPack(false));
}

TEST(PackTimeShift, LeavesWhatIsNoPackAlone)
{
    Pack zeros{};
    EXPECT_EQ(PackTimeShift::Scr(zeros), std::nullopt);
    PackTimeShift::Shift(zeros, 300);
    EXPECT_TRUE(zeros == Pack{});
    Pack runaway = TimedPack(false);
    runaway[18] = 0xFF;  // the video packet runs past the pack: only the SCR moves
    Pack expected = runaway;
    const Pack shifted = TimedPack(true);
    std::copy(shifted.begin() + 4, shifted.begin() + 10, expected.begin() + 4);
    PackTimeShift::Shift(runaway, 90000 * 300);
    EXPECT_TRUE(runaway == expected);
}

NameFields Fields(std::string title, std::string label = "")
{
    return {RtavSystemTime{2026, 12, 5, 18, 11, 56, 23, 0}, std::move(title), std::move(label), 7, "Program 7"};
}

struct NameCase {
    const char* name;
    const char* pattern;
    NameFields fields;
    std::string expected;
};

class NameTemplateCases : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameTemplateCases, Expand)
{
    EXPECT_EQ(NameTemplate(GetParam().pattern).Expand(GetParam().fields), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameTemplateCases,
    ::testing::Values(NameCase{"Default", NameTemplate::kDefault, Fields("Sample"), "2026-12-18_11-56-23 Sample"},
                      NameCase{"EveryField", "{program}-{label}-{title}", Fields("Title", "LABEL"), "7-LABEL-Title"},
                      NameCase{"TitleFromLabel", "{title}", Fields("", "LABEL"), "LABEL"},
                      NameCase{"TitleFromNumber", "{title}", Fields(""), "Program 7"},
                      NameCase{"Undated", "{date} {time}", NameFields{std::nullopt, "", "", 1, "P"},
                               "0000-00-00 00-00-00"},
                      NameCase{"Separators", "{title}", Fields("a/b\\c"), "a_b\\c"},
                      NameCase{"ControlCharacters", "x\t{title}\x7f", Fields("l\ni\x1bne"), "x_l_i_ne_"},
                      NameCase{"LeadingDots", "{title}", Fields("..hidden.."), "__hidden.."},
                      NameCase{"ParentFolder", "../{title}", Fields("x"), "___x"},
                      NameCase{"NothingLeft", "{label}", Fields("T"), "Program 7"},
                      NameCase{"CutBetweenCharacters", "{title}日", Fields(std::string(238, 'a')), std::string(238, 'a')},
                      NameCase{"CutAtTheLimit", "{title}", Fields(std::string(300, 'a')), std::string(240, 'a')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NameTemplate, RefusesWhatNamesNoField)
{
    for (const char* pattern : {"", "{", "}", "{title", "title}", "{Title}", "{date}{}", "{{title}}"})
        EXPECT_THROW(NameTemplate{pattern}, std::invalid_argument) << pattern;
}

TEST(ChapterFile, WritesTheFfmetadataForm)
{
    std::ostringstream out;
    ChapterFile("A=b;c", {{0, "Opening"}, {27'000'000, "Goal #1\\2"}}, 81'000'000).Write(out);
    EXPECT_EQ(out.str(),
              ";FFMETADATA1\ntitle=A\\=b\\;c\n"
              "\n[CHAPTER]\nTIMEBASE=1/90000\nSTART=0\nEND=90000\ntitle=Opening\n"
              "\n[CHAPTER]\nTIMEBASE=1/90000\nSTART=90000\nEND=270000\ntitle=Goal \\#1\\\\2\n");
}

TEST(ProgramList, SelectsEachOnceInTheOrderNamed)
{
    EXPECT_EQ(ProgramList("3,1-2,2,5-5").Select(5), (std::vector<int>{3, 1, 2, 5}));
    EXPECT_THROW(ProgramList("1-6").Select(5), UsageError);
    EXPECT_THROW(ProgramList("1,5-4"), std::invalid_argument);
}

}  // namespace
}  // namespace rtavtool

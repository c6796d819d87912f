// The parts of `rtav extract` on their own: the navigation pack and the time shift against
// literal bytes, the name template, the chapter file and the program list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <stdexcept>

#include "AudioCuts.h"
#include "AudioPack.h"
#include "ChapterFile.h"
#include "Commands.h"
#include "NameTemplate.h"
#include "NavigationPack.h"
#include "PackTimeShift.h"
#include "ProgramList.h"
#include "format/BigEndian.h"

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

// `bytes` behind a pack header without stuffing, filled to a pack with a padding packet.
Pack Padded(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> pack = PackHeader(0);
    pack.insert(pack.end(), bytes.begin(), bytes.end());
    const size_t padding = NavigationPack::kSize - pack.size() - 6;
    pack.insert(pack.end(), {0x00, 0x00, 0x01, 0xBE, static_cast<uint8_t>(padding >> 8), static_cast<uint8_t>(padding)});
    pack.resize(NavigationPack::kSize, 0xFF);
    Pack result;
    std::copy(pack.begin(), pack.end(), result.begin());
    return result;
}

// A PTS of 0x7EC30 (90 kHz): 5.77 s.
const std::vector<uint8_t> kPts{0x21, 0x00, 0x3F, 0x61, 0x61};

// An AC-3 packet whose audio holds the last 4 bytes of a frame, then the first 12 of the next,
// which the pointer (5: the fifth byte behind it) names and the PTS belongs to.
TEST(AudioPack, AStartCutKeepsTheFirstWholeFrameWithItsTimeAndPointer)
{
    std::vector<uint8_t> packet{0x00, 0x00, 0x01, 0xBD, 0x00, 0x1C, 0x81, 0x80, 0x05};
    packet.insert(packet.end(), kPts.begin(), kPts.end());
    packet.insert(packet.end(), {0x80, 0x01, 0x00, 0x05, 0xAA, 0xAA, 0xAA, 0xAA, 0x0B, 0x77, 0x01, 0x02, 0x03, 0x04,
                                 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A});
    Pack pack = Padded(packet);
    const std::optional<AudioPack> audio = AudioPack::Find(pack);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->stream(), 0xBD80);
    EXPECT_EQ(audio->coding(), AudioPack::Coding::Ac3);
    EXPECT_TRUE(audio->alone());
    EXPECT_EQ(audio->audioSize(), 16u);
    EXPECT_EQ(audio->pointedFrame(), 4u);
    audio->Keep(pack, 4, 16, 4);
    std::vector<uint8_t> kept{0x00, 0x00, 0x01, 0xBD, 0x00, 0x18, 0x81, 0x80, 0x05};
    kept.insert(kept.end(), kPts.begin(), kPts.end());
    kept.insert(kept.end(), {0x80, 0x01, 0x00, 0x01, 0x0B, 0x77, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A});
    EXPECT_TRUE(pack == Padded(kept));
}

// MPEG audio ending inside a frame that starts in the packet's seventh byte, its first: the
// PTS, which belonged to that frame, becomes header stuffing.
TEST(AudioPack, AnEndCutDropsThePartialFrameAndAStampOfNoFrameLeft)
{
    std::vector<uint8_t> packet{0x00, 0x00, 0x01, 0xC0, 0x00, 0x12, 0x81, 0x80, 0x05};
    packet.insert(packet.end(), kPts.begin(), kPts.end());
    packet.insert(packet.end(), {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xFF, 0xFD, 0xA4, 0x04});
    Pack pack = Padded(packet);
    const std::optional<AudioPack> audio = AudioPack::Find(pack);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->stream(), 0xC000);
    EXPECT_EQ(audio->pointedFrame(), std::nullopt);
    audio->Keep(pack, 0, 6, 6);
    EXPECT_TRUE(pack == Padded({0x00, 0x00, 0x01, 0xC0, 0x00, 0x0E, 0x81, 0x00, 0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01,
                                0x02, 0x03, 0x04, 0x05, 0x06}));
}

// A packet that fills its pack: three bytes less go into the pack header as stuffing, as the
// multiplexer fills a short pack; a packet dropped whole leaves the pack header and padding.
TEST(AudioPack, FewBytesCutAreStuffingAndAPacketDroppedIsPadding)
{
    std::vector<uint8_t> bytes = PackHeader(0);
    bytes.insert(bytes.end(), {0x00, 0x00, 0x01, 0xBD, 0x07, 0xEC, 0x81, 0x80, 0x05});
    bytes.insert(bytes.end(), kPts.begin(), kPts.end());
    bytes.insert(bytes.end(), {0x80, 0x02, 0x00, 0x04, 0xAA, 0xAA, 0xAA});
    bytes.resize(NavigationPack::kSize, 0x55);
    Pack pack;
    std::copy(bytes.begin(), bytes.end(), pack.begin());
    const Pack original = pack;
    const std::optional<AudioPack> audio = AudioPack::Find(pack);
    ASSERT_TRUE(audio);
    ASSERT_EQ(audio->audioSize(), 2016u);
    audio->Keep(pack, 3, 2016, 3);
    const std::vector<uint8_t> header = PackHeader(3);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), pack.begin()));
    const std::vector<uint8_t> packet{0x00, 0x00, 0x01, 0xBD, 0x07, 0xE9, 0x81, 0x80, 0x05, 0x21, 0x00, 0x3F,
                                      0x61, 0x61, 0x80, 0x02, 0x00, 0x01, 0x55, 0x55};
    EXPECT_TRUE(std::equal(packet.begin(), packet.end(), pack.begin() + 17));
    EXPECT_TRUE(std::all_of(pack.begin() + 17 + 18, pack.end(), [](uint8_t b) { return b == 0x55; }));

    pack = original;
    audio->Keep(pack, 0, 0, std::nullopt);
    EXPECT_TRUE(pack == Padded({}));
    EXPECT_FALSE(AudioPack::Find(pack));
}

// Only a pack of one audio packet and padding is cut; another sub-stream is no audio.
TEST(AudioPack, OtherPacketsBesideTheAudioAreNoted)
{
    std::vector<uint8_t> packet{0x00, 0x00, 0x01, 0xC0, 0x00, 0x05, 0x81, 0x00, 0x00, 0xFF, 0xFD,
                                0x00, 0x00, 0x01, 0xE0, 0x00, 0x04, 0x81, 0x00, 0x00, 0x00};
    EXPECT_FALSE(AudioPack::Find(Padded(packet))->alone());
    EXPECT_FALSE(AudioPack::Find(Padded({0x00, 0x00, 0x01, 0xBD, 0x00, 0x05, 0x81, 0x00, 0x00, 0x20, 0x00})));
    EXPECT_FALSE(AudioPack::Find(Padded({0x00, 0x00, 0x01, 0xE0, 0x00, 0x04, 0x81, 0x00, 0x00, 0x00})));
}

// A run of audio packs cut out of a stream of frames: the bytes of each pack, the first-unit
// pointer of each (private stream 1) and the PTS flag.
class AudioRun {
public:
    // `sizes`: the audio bytes of each pack; `frameStarts`: offsets into the whole run.
    AudioRun(std::vector<uint8_t> audio, const std::vector<size_t>& sizes, const std::vector<size_t>& frameStarts,
             std::optional<uint8_t> subStream)
        : m_audio(std::move(audio))
    {
        size_t at = 0;
        for (size_t size : sizes) {
            std::optional<size_t> first;
            for (size_t start : frameStarts)
                if (start >= at && start < at + size && !first)
                    first = start - at;
            std::vector<uint8_t> packet{0x00, 0x00, 0x01, static_cast<uint8_t>(subStream ? 0xBD : 0xC0), 0, 0, 0x81,
                                        static_cast<uint8_t>(first ? 0x80 : 0x00), static_cast<uint8_t>(first ? 5 : 0)};
            if (first)
                packet.insert(packet.end(), kPts.begin(), kPts.end());
            if (subStream)
                packet.insert(packet.end(), {*subStream, static_cast<uint8_t>(first ? 1 : 0), 0,
                                             static_cast<uint8_t>(first ? *first + 1 : 0)});
            packet.insert(packet.end(), m_audio.begin() + static_cast<ptrdiff_t>(at),
                          m_audio.begin() + static_cast<ptrdiff_t>(at + size));
            StoreBE16(packet.data() + 4, static_cast<uint16_t>(packet.size() - 6));
            const Pack pack = Padded(packet);
            m_packs.insert(m_packs.end(), pack.begin(), pack.end());
            at += size;
        }
    }
    std::span<const uint8_t> packs() const { return m_packs; }
    // The audio each pack holds once cut, and whether it still carries a PTS.
    std::vector<std::pair<std::vector<uint8_t>, bool>> Cut(const AudioCuts& cuts) const
    {
        std::vector<std::pair<std::vector<uint8_t>, bool>> result;
        std::vector<uint8_t> packs = m_packs;
        for (size_t i = 0; i * NavigationPack::kSize < packs.size(); ++i) {
            const std::span<uint8_t, NavigationPack::kSize> pack(packs.data() + i * NavigationPack::kSize, NavigationPack::kSize);
            cuts.Apply(i, pack);
            const std::optional<AudioPack> audio = AudioPack::Find(pack);
            if (!audio) {
                result.push_back({{}, false});
                continue;
            }
            const std::span<const uint8_t> bytes = audio->Audio(pack);
            result.push_back({{bytes.begin(), bytes.end()}, (pack[21] & 0x80) != 0});
        }
        return result;
    }
    std::vector<uint8_t> Bytes(size_t from, size_t to) const
    {
        return {m_audio.begin() + static_cast<ptrdiff_t>(from), m_audio.begin() + static_cast<ptrdiff_t>(to)};
    }

private:
    std::vector<uint8_t> m_audio;
    std::vector<uint8_t> m_packs;
};

// Frames of `length` bytes, each opening with `header`, the rest zero: `before` bytes of one
// begun earlier, `whole` frames, then `after` bytes of one that goes on.
std::vector<uint8_t> Frames(const std::vector<uint8_t>& header, size_t length, size_t before, size_t whole, size_t after)
{
    std::vector<uint8_t> bytes(before, 0);
    for (size_t f = 0; f <= whole; ++f) {
        std::vector<uint8_t> frame(length, 0);
        std::copy(header.begin(), header.end(), frame.begin());
        bytes.insert(bytes.end(), frame.begin(), frame.begin() + static_cast<ptrdiff_t>(f < whole ? length : after));
    }
    return bytes;
}

// MPEG-1 Layer II at 192 kbit/s and 48 kHz (576-byte frames), found by their sync: 50 bytes of a
// frame before, three whole, 100 bytes of the next, in packs of 700, 700 and 478 bytes.
TEST(AudioCuts, MpegAudioIsCutAtItsFrameSyncs)
{
    const AudioRun run(Frames({0xFF, 0xFD, 0xA4, 0x04}, 576, 50, 3, 100), {700, 700, 478}, {50, 626, 1202, 1778},
                       std::nullopt);
    const AudioCuts cuts(run.packs(), run.packs(), 0);
    const auto cut = run.Cut(cuts);
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[0].first, run.Bytes(50, 700));
    EXPECT_TRUE(cut[0].second);
    EXPECT_EQ(cut[1].first, run.Bytes(700, 1400));
    EXPECT_TRUE(cut[1].second);
    EXPECT_EQ(cut[2].first, run.Bytes(1400, 1778));
    EXPECT_FALSE(cut[2].second) << "the stamp of the frame dropped stays";
}

// AC-3 at 128 kbit/s and 48 kHz (512-byte frames) by the first-unit pointers: the pack before
// the first whole frame is dropped whole, as is the pack behind the partial one at the end; the
// pack where that one starts keeps the frame before it, and its stamp. The tail is looked at
// from the run's second pack.
TEST(AudioCuts, Ac3IsCutWherePointersAndFrameSizesSay)
{
    const AudioRun run(Frames({0x0B, 0x77, 0x00, 0x00, 0x10}, 512, 450, 2, 300), {400, 500, 600, 274},
                       {450, 962, 1474}, 0x80);
    const AudioCuts cuts(run.packs(), run.packs().subspan(NavigationPack::kSize), 1);
    const auto cut = run.Cut(cuts);
    ASSERT_EQ(cut.size(), 4u);
    EXPECT_TRUE(cut[0].first.empty());
    EXPECT_EQ(cut[1].first, run.Bytes(450, 900));
    EXPECT_EQ(cut[2].first, run.Bytes(900, 1474));
    EXPECT_TRUE(cut[2].second);
    EXPECT_TRUE(cut[3].first.empty());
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

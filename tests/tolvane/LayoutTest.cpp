// The bytes of the stream's fixed layouts, against literal values.
#include <gtest/gtest.h>

#include <vector>

#include "MuxHarness.h"
#include "PackFields.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Slice(const Bytes& b, size_t at, size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

struct TimeCase {
    int64_t ticks;
    Bytes scr;
    Bytes pts;  // PTS-only prefix
};

TEST(PackFields, TimeStampsAgainstLiteralBytes)
{
    const TimeCase cases[] = {
        {0, {0x44, 0x00, 0x04, 0x00, 0x04, 0x01}, {0x21, 0x00, 0x01, 0x00, 0x01}},
        {90000 * 300, {0x44, 0x00, 0x16, 0xFC, 0x84, 0x01}, {0x21, 0x00, 0x05, 0xBF, 0x21}},
        {(int64_t{1} << 32) * 300 + 299, {0x64, 0x00, 0x04, 0x00, 0x06, 0x57}, {0x29, 0x00, 0x01, 0x00, 0x01}},
    };
    for (const TimeCase& c : cases) {
        uint8_t scr[6], pts[5];
        Ps::StoreScr(scr, c.ticks);
        Ps::StoreTimeStamp(pts, Ps::kPtsOnlyPrefix, c.ticks);
        EXPECT_EQ(Bytes(scr, scr + 6), c.scr) << c.ticks;
        EXPECT_EQ(Bytes(pts, pts + 5), c.pts) << c.ticks;
        EXPECT_TRUE(Ps::IsScrField(scr));
        EXPECT_EQ(Ps::LoadScr(scr), c.ticks);
        EXPECT_EQ(Ps::LoadTimeStamp(pts) * 300, c.ticks / 300 * 300);
    }
}

TEST(PackFields, PackTimesAreExactAtTheMuxRate)
{
    // 2048 bytes at 1 260 000 bytes/s: 43885 5/7 ticks, so seven packs take exactly 307200.
    EXPECT_EQ(Ps::TicksForPacks(1), 43886);
    EXPECT_EQ(Ps::TicksForPacks(7), 307200);
    EXPECT_EQ(Ps::TicksForPacks(7000), 307200000);
}

// The first packs of a pass: the RDI pack with its system header, then the GOP's first video pack.
class FirstPacks : public ::testing::Test {
protected:
    Bytes Run(Synthetic::Audio kind, uint32_t recordedDate = 0, uint32_t recordedTime = 0)
    {
        Synthetic::VideoShape shape;
        shape.frames = 16;
        m_video = Synthetic::Video(shape);
        Synthetic::AudioShape audio;
        audio.kind = kind;
        audio.duration = 16 * Synthetic::kFrame2997;
        m_audio = Synthetic::AudioFrames(audio);
        MemoryOutput out;
        RunPass({Synthetic::VideoDesc(m_video), Synthetic::AudioDesc(m_audio, kind)}, out, recordedDate, recordedTime);
        return out.bytes;
    }
    Synthetic::Stream m_video, m_audio;
};

TEST_F(FirstPacks, RdiPackWithMpegAudio)
{
    const Bytes b = Run(Synthetic::Audio::Mpeg);
    ASSERT_GE(b.size(), 2 * Ps::kPackSize);
    EXPECT_EQ(Slice(b, 0, 14), (Bytes{0, 0, 1, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8}));
    // Video, MPEG audio and private stream 2 entries; no private stream 1 entry.
    EXPECT_EQ(Slice(b, 14, 21), (Bytes{0, 0, 1, 0xBB, 0x00, 0x0F, 0x80, 0xC4, 0xE1, 0x04, 0xE1, 0xFF, 0xE0, 0xE0,
                                       0xE8, 0xC0, 0xC0, 0x20, 0xBF, 0xE0, 0x02}));
    EXPECT_EQ(Slice(b, 35, 7), (Bytes{0, 0, 1, 0xBF, 0x07, 0xD7, 0x50}));
    // VOBU_S_PTM: the first picture's PTS, 0.25 s plus one frame after the first DTS.
    EXPECT_EQ(Slice(b, 42, 8), (Bytes{0, 0, 0x00, 0x00, 0x63, 0x9F, 0x00, 0x00}));
    // Reserved fields, DCI_CCI and the maker's fields are zero; the recording time sits at 53-57.
    for (size_t i = 50; i < Ps::kPackSize; ++i) {
        if (i < 53 || i >= 58) {
            ASSERT_EQ(b[i], 0) << i;
        }
    }
}

TEST_F(FirstPacks, RdiPackCarriesTheCallersRecordingTime)
{
    struct Case {
        uint32_t date, time;
        Bytes field;
    };
    const Case cases[] = {
        {MUX_RECORDED_DATE(2012, 7, 31), MUX_RECORDED_TIME(23, 59, 58), {0x1F, 0x71, 0xFF, 0x7E, 0xFA}},
        {MUX_RECORDED_DATE(2000, 1, 1), MUX_RECORDED_TIME(0, 0, 0), {0x1F, 0x40, 0x42, 0x00, 0x00}},
        {0, 0, {0, 0, 0, 0, 0}},  // none given: the field stays zero
    };
    for (const Case& c : cases) {
        const Bytes b = Run(Synthetic::Audio::Mpeg, c.date, c.time);
        ASSERT_GE(b.size(), Ps::kPackSize);
        EXPECT_EQ(Slice(b, 53, 5), c.field) << std::hex << c.date << ' ' << c.time;
    }
}

TEST_F(FirstPacks, RdiPackWithPrivateStream1AndTheFirstVideoPack)
{
    const Bytes b = Run(Synthetic::Audio::Ac3);
    // Video, private stream 1 and private stream 2 entries; no MPEG audio entry.
    EXPECT_EQ(Slice(b, 14, 21), (Bytes{0, 0, 1, 0xBB, 0x00, 0x0F, 0x80, 0xC4, 0xE1, 0x04, 0xE1, 0xFF, 0xE0, 0xE0,
                                       0xE8, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02}));
    EXPECT_EQ(Slice(b, 35, 7), (Bytes{0, 0, 1, 0xBF, 0x07, 0xD7, 0x50}));
    // The second pack: SCR one pack later, video PES with PTS and DTS, then the sequence header.
    const size_t v = Ps::kPackSize;
    EXPECT_EQ(Slice(b, v, 14), (Bytes{0, 0, 1, 0xBA, 0x44, 0x00, 0x04, 0x04, 0x94, 0xAD, 0x01, 0x89, 0xC3, 0xF8}));
    // DTS 22500 (0.25 s), PTS 25503.
    EXPECT_EQ(Slice(b, v + 14, 19), (Bytes{0, 0, 1, 0xE0, 0x07, 0xEC, 0x80, 0xC0, 0x0A, 0x31, 0x00, 0x01, 0xC7,
                                           0x3F, 0x11, 0x00, 0x01, 0xAF, 0xC9}));
    EXPECT_EQ(Slice(b, v + 33, 4), (Bytes{0, 0, 1, 0xB3}));
}

}  // namespace

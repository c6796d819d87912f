#include "es/VideoAuProvider.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "EsTestSupport.h"
#include "platform/Win32Exception.h"
#include "rtav/rtav.h"

namespace {

constexpr int64_t kNtscField = 450450;

Bytes IpbbpStream(uint32_t frameRateCode)
{
    return SequenceHeader(frameRateCode) + SequenceExtension(false) + GopHeader() + FramePicture(1) +
           FramePicture(2) + FramePicture(3) + FramePicture(3) + FramePicture(2);
}

struct Provider {
    explicit Provider(int64_t startTime)
    {
        video.SetStartTime(startTime);
        video.SetConsumer(&consumer);
    }
    CVideoAU& Unit(size_t i) { return consumer.At<CVideoAU>(i); }

    RecordingConsumer consumer;
    CVideoAuProvider video;
};

TEST(VideoAuProvider, TimesTheExampleInDecodingOrder)
{
    struct Case {
        uint32_t frameRateCode;
        int64_t startTime;
        std::vector<int64_t> dts;  // I P B B P
        std::vector<int64_t> pts;  // of I P B B, as delivered: I, P, B, B
    };
    const Case cases[] = {
        {4, 900900, {0, 900900, 1801800, 2702700, 3603600}, {900900, 3603600, 1801800, 2702700}},
        {3, 1080000, {0, 1080000, 2160000, 3240000, 4320000}, {1080000, 4320000, 2160000, 3240000}},
    };
    for (const auto& c : cases) {
        Provider p(c.startTime);
        // A following I completes the second P inside the block.
        const Bytes stream = IpbbpStream(c.frameRateCode) + FramePicture(1);
        const size_t firstP = IpbbpStream(c.frameRateCode).size() - 4 * FramePicture(2).size();
        p.video.PutData(stream.data(), static_cast<uint32_t>(firstP + PictureHeader(2).size()), kNoTimeStamp,
                        kNoTimeStamp);
        EXPECT_EQ(p.consumer.units.size(), 0u);
        p.video.PutData(stream.data() + firstP + PictureHeader(2).size(),
                        static_cast<uint32_t>(stream.size() - firstP - PictureHeader(2).size()), kNoTimeStamp,
                        kNoTimeStamp);
        // I went out when the first P completed; P, B, B when the second P did.
        ASSERT_EQ(p.consumer.units.size(), 4u);
        p.video.EndOfStream(false);
        ASSERT_EQ(p.consumer.units.size(), 6u);
        EXPECT_EQ(p.consumer.ends, 1);
        const uint8_t types[] = {1, 2, 3, 3, 2};
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(p.Unit(i).m_nPictureCodingType, types[i]) << i;
            EXPECT_EQ(p.Unit(i).m_nDts, c.dts[i]) << "frame_rate_code " << c.frameRateCode << ", unit " << i;
            EXPECT_EQ(p.Unit(i).m_nFieldCount, 2) << i;
        }
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(p.Unit(i).m_nPts, c.pts[i]) << "frame_rate_code " << c.frameRateCode << ", unit " << i;
        const int64_t field = c.dts[1] / 2;
        EXPECT_EQ(p.Unit(0).m_nPresentationEnd, c.pts[0] + 2 * field);
        EXPECT_TRUE(p.Unit(0).m_bHasSequenceHeader);
        EXPECT_TRUE(p.Unit(0).m_bHasGopHeader);
        EXPECT_FALSE(p.Unit(1).m_bHasGopHeader);
    }
}

TEST(VideoAuProvider, UnitsRunFromHeaderToHeaderAndKeepEveryByteFromTheFirstSequenceHeader)
{
    const Bytes head = SequenceHeader(4) + SequenceExtension(false) + GopHeader();
    const Bytes recorded = head + FramePicture(1) + GopHeader() + FramePicture(2);
    const Bytes stream = Bytes{0x11, 0x22} + recorded;
    Provider p(0);
    FeedInBlocks(p.video, stream, stream.size());
    p.video.EndOfStream(false);
    ASSERT_EQ(p.consumer.units.size(), 2u);
    EXPECT_EQ(p.consumer.Concatenated(), recorded);
    // Leading bytes are not recorded; the first unit starts at the sequence header, the second
    // at its GOP header.
    EXPECT_EQ(p.Unit(0).Length(), head.size() + FramePicture(1).size());
    EXPECT_EQ(p.Unit(0).m_nPictureHeaderOffset, static_cast<int32_t>(head.size()));
    EXPECT_EQ(p.Unit(1).m_nPictureHeaderOffset, static_cast<int32_t>(GopHeader().size()));
    EXPECT_TRUE(p.Unit(1).m_bHasGopHeader);
}

TEST(VideoAuProvider, BlockTimeStampsGoToThePictureStartingInTheBlock)
{
    // DTS wins over PTS; a block with PTS only gives its PTS.
    const Bytes head = SequenceHeader(4) + SequenceExtension(false);
    const Bytes i = FramePicture(1);
    const Bytes pic = FramePicture(2);
    Provider p(900900);
    const Bytes first = head + i;
    p.video.PutData(first.data(), static_cast<uint32_t>(first.size()), 27000000 + 900900, 27000000);
    p.video.PutData(pic.data(), static_cast<uint32_t>(pic.size()), 27000000 + 3 * 900900, kNoTimeStamp);
    p.video.EndOfStream(false);
    ASSERT_EQ(p.consumer.units.size(), 2u);
    EXPECT_EQ(p.Unit(0).m_nDts, 0);
    EXPECT_EQ(p.Unit(0).m_nPts, 900900);
    // The P's PTS-only stamp becomes its time origin: 3 frames after the first DTS.
    EXPECT_EQ(p.Unit(1).m_nDts, 3 * 900900 - 2 * kNtscField + 900900);
}

TEST(VideoAuProvider, APictureCodeSplitOverTwoBlocksTakesTheCarriedStamp)
{
    const Bytes first = SequenceHeader(4) + SequenceExtension(false) + FramePicture(1);
    const Bytes second = FramePicture(2);
    // Block A: the I picture and the first 2 bytes of the P's start code, stamped 9000000 (the I
    // takes it). Block B: the rest of the P, stamped 18000000, which the P must not take.
    {
        Provider p(0);
        const Bytes a = first + Bytes(second.begin(), second.begin() + 2);
        const Bytes b(second.begin() + 2, second.end());
        p.video.PutData(a.data(), static_cast<uint32_t>(a.size()), 9000000, kNoTimeStamp);
        p.video.PutData(b.data(), static_cast<uint32_t>(b.size()), 18000000, kNoTimeStamp);
        p.video.EndOfStream(false);
        ASSERT_EQ(p.consumer.units.size(), 2u);
        EXPECT_EQ(p.Unit(0).Length(), first.size());
        EXPECT_EQ(p.Unit(1).Length(), second.size());
        // A's stamp went to the I; the P's code straddles, so it takes the carried stamp: none,
        // and counts on from the I.
        EXPECT_EQ(p.Unit(0).m_nDts, -2 * kNtscField);
        EXPECT_EQ(p.Unit(1).m_nDts, 0);
    }
    {
        // A stamp that no picture took is carried to the straddling picture.
        Provider p(0);
        const Bytes a = first + Bytes(second.begin(), second.begin() + 2);
        const Bytes tail(second.begin() + 2, second.end());
        const size_t iEnd = first.size();
        p.video.PutData(a.data(), static_cast<uint32_t>(iEnd), 9000000, kNoTimeStamp);  // I
        p.video.PutData(a.data() + iEnd, 2, 45000000, kNoTimeStamp);                    // 00 00
        p.video.PutData(tail.data(), static_cast<uint32_t>(tail.size()), 18000000, kNoTimeStamp);
        p.video.EndOfStream(false);
        ASSERT_EQ(p.consumer.units.size(), 2u);
        EXPECT_EQ(p.Unit(1).Length(), second.size());
        EXPECT_EQ(p.Unit(1).m_nDts, 45000000 - 9000000 - 2 * kNtscField);
    }
    {
        // The stream's first picture code split 2 + 2 takes the second block's stamp.
        Provider p(0);
        const Bytes pic = first + FramePicture(2);
        const size_t split = first.size() - FramePicture(1).size() + 2;
        p.video.PutData(pic.data(), static_cast<uint32_t>(split), 9000000, kNoTimeStamp);
        p.video.PutData(pic.data() + split, static_cast<uint32_t>(pic.size() - split), 18000000, kNoTimeStamp);
        p.video.EndOfStream(false);
        ASSERT_EQ(p.consumer.units.size(), 2u);
        EXPECT_EQ(p.Unit(0).Length(), first.size());
        EXPECT_EQ(p.Unit(0).m_nDts, 18000000 - 9000000 - 2 * kNtscField);
    }
}

TEST(VideoAuProvider, ASequenceEndEndsItsPicture)
{
    const Bytes stream = SequenceHeader(4) + SequenceExtension(false) + FramePicture(1) + StartCode(0xB7) +
                         Bytes{0xAA, 0xBB};
    Provider p(0);
    FeedInBlocks(p.video, stream, 5);
    p.video.EndOfStream(false);
    ASSERT_EQ(p.consumer.units.size(), 2u);
    EXPECT_EQ(p.Unit(0).Length(), stream.size() - 2);
    EXPECT_TRUE(p.Unit(0).m_bHasSequenceEnd);
    _tagMuxAccessUnit record;
    p.Unit(0).GetInfo(record);
    EXPECT_EQ(record.pictureFlags & MUX_AU_SEQUENCE_END, MUX_AU_SEQUENCE_END);
    EXPECT_EQ(p.Unit(1).Length(), 2u);
}

TEST(VideoAuProvider, FieldPairsCountOneFieldEach)
{
    const Bytes stream = SequenceHeader(4) + SequenceExtension(false) + GopHeader() + PictureHeader(1) +
                         PictureCodingExtension(1, true, false) + Slice(20) + PictureHeader(2) +
                         PictureCodingExtension(2, true, false) + Slice(20) + FramePicture(2);
    Provider p(900900);
    FeedInBlocks(p.video, stream, 7);
    p.video.EndOfStream(false);
    ASSERT_EQ(p.consumer.units.size(), 3u);
    _tagMuxAccessUnit first, second;
    p.Unit(0).GetInfo(first);
    p.Unit(1).GetInfo(second);
    EXPECT_EQ(p.Unit(0).m_nFieldCount, 1);
    EXPECT_EQ(p.Unit(1).m_nFieldCount, 1);
    EXPECT_EQ(first.pictureFlags, 0x43);  // 0x41 with the GOP header
    EXPECT_EQ(second.pictureFlags, 0xE1);
    EXPECT_EQ(p.Unit(1).m_nDts, p.Unit(0).m_nDts + kNtscField);
    EXPECT_EQ(p.Unit(1).m_nPts, p.Unit(0).m_nPts + kNtscField);
    EXPECT_EQ(p.Unit(2).m_nDts, p.Unit(0).m_nDts + 2 * kNtscField);
}

TEST(VideoAuProvider, EveryUnitOfABrokenFieldOrderIsTimed)
{
    // A first field, two B fields and a frame P before the next reference: the P is released
    // behind pictures that took the second-field slot, so no rule gives it a time stamp.
    const Bytes stream = SequenceHeader(4) + SequenceExtension(false) + GopHeader(true) + PictureHeader(1) +
                         PictureCodingExtension(1, true, false) + Slice(20) + PictureHeader(3) +
                         PictureCodingExtension(1, true, false) + Slice(20) + PictureHeader(3) +
                         PictureCodingExtension(2, true, false) + Slice(20) + FramePicture(2) + FramePicture(2);
    Provider p(900900);
    FeedInBlocks(p.video, stream, 4096);
    p.video.EndOfStream(false);
    ASSERT_EQ(p.consumer.units.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NE(p.Unit(i).m_nPts, kNoTimeStamp) << i;
        EXPECT_GT(p.Unit(i).m_nPresentationEnd, p.Unit(i).m_nPts) << i;
    }
}

TEST(VideoAuProvider, FieldCountsFollowRepeatFirstField)
{
    struct Case {
        bool progressive;
        bool topFieldFirst;
        bool repeatFirstField;
        int32_t fields;
    };
    const Case cases[] = {
        {true, true, true, 6}, {true, false, true, 4}, {true, true, false, 2},
        {false, true, true, 3}, {false, false, true, 3}, {false, true, false, 2},
    };
    for (const auto& c : cases) {
        const Bytes stream = SequenceHeader(4) + SequenceExtension(c.progressive) +
                             FramePicture(1, c.topFieldFirst, c.repeatFirstField) + FramePicture(2);
        Provider p(0);
        FeedInBlocks(p.video, stream, stream.size());
        p.video.EndOfStream(false);
        ASSERT_EQ(p.consumer.units.size(), 2u);
        EXPECT_EQ(p.Unit(0).m_nFieldCount, c.fields) << c.progressive << c.topFieldFirst << c.repeatFirstField;
        EXPECT_EQ(p.Unit(0).m_nPresentationEnd - p.Unit(0).m_nPts, c.fields * kNtscField);
        EXPECT_EQ(p.Unit(1).m_nDts - p.Unit(0).m_nDts, 2 * kNtscField);  // the next DTS keeps frame steps
    }
}

TEST(VideoAuProvider, FrameRateCodeZeroGivesNoPeriodAndNoFault)
{
    const Bytes stream = SequenceHeader(0) + FramePicture(1) + FramePicture(2);
    Provider p(900900);
    FeedInBlocks(p.video, stream, stream.size());
    p.video.EndOfStream(false);
    ASSERT_EQ(p.consumer.units.size(), 2u);
    EXPECT_EQ(p.video.FieldPeriod(), 0);
    EXPECT_EQ(p.Unit(0).m_nDts, 900900);
    EXPECT_EQ(p.Unit(0).m_nPts, 900900);
}

// A source cut off inside its first sequence header or extension: what the bytes still hold is
// read, the missing bits count as zeros. No I picture follows it, so nothing is recorded.
TEST(VideoAuProvider, ACutOffSequenceHeaderGivesWhatItsBytesHold)
{
    const Bytes header = SequenceHeader(4);
    Bytes withMatrix = header;
    withMatrix[11] |= 0x02;  // load_intra_quantiser_matrix, its matrix missing
    const Bytes extension = SequenceExtension(false, 1, 0);
    const auto prefix = [](const Bytes& bytes, size_t n) { return Bytes(bytes.begin(), bytes.begin() + n); };
    struct Case {
        const char* name;
        Bytes tail;
        int64_t period;
    };
    const Case cases[] = {
        {"before the frame rate", prefix(header, 7), 0},
        {"after the frame rate", prefix(header, 8), kNtscField},
        {"in the bit rate", prefix(header, 10), kNtscField},
        {"in the intra matrix", withMatrix + Bytes(30, 0x10), kNtscField},
        {"extension before its rate", header + prefix(extension, 9), kNtscField},
        {"extension with its rate", header + extension, 1001 * (13500000 / 60000)},
    };
    for (const Case& c : cases) {
        const Bytes stream = FramePicture(1) + c.tail;
        Provider p(0);
        FeedInBlocks(p.video, stream, stream.size());
        p.video.EndOfStream(false);
        EXPECT_EQ(p.video.FieldPeriod(), c.period) << c.name;
        EXPECT_TRUE(p.consumer.units.empty()) << c.name;
        EXPECT_EQ(p.consumer.ends, 1) << c.name;
    }
}

TEST(VideoAuProvider, BytesWithoutStartCodesRecordNothing)
{
    const Bytes noise(1000, 0x77);
    Provider p(0);
    FeedInBlocks(p.video, noise, 64);
    EXPECT_TRUE(p.consumer.units.empty());
    p.video.EndOfStream(false);
    EXPECT_TRUE(p.consumer.units.empty());
    EXPECT_EQ(p.consumer.ends, 1);
    EXPECT_EQ(p.video.RecordingStart(), kNoTimeStamp);
}

// low_delay: no B pictures and no reordering, so each picture is shown as it is decoded and is
// delivered as soon as it is complete. Without it a reference picture waits for the next one.
TEST(VideoAuProvider, LowDelayPicturesAreShownAsTheyAreDecoded)
{
    for (const bool lowDelay : {true, false}) {
        const Bytes stream = SequenceHeader(4) + SequenceExtension(false, 0, 0, lowDelay) + GopHeader() +
                             FramePicture(1) + FramePicture(2) + FramePicture(2);
        Provider p(900900);
        // Each picture in a block of its own, stamped with its PTS only, as a program stream has it.
        const size_t head = stream.size() - 3 * FramePicture(1).size();
        const size_t starts[] = {0, head + FramePicture(1).size(), head + 2 * FramePicture(1).size(), stream.size()};
        for (size_t i = 0; i < 3; ++i)
            p.video.PutData(stream.data() + starts[i], static_cast<uint32_t>(starts[i + 1] - starts[i]),
                            (90000 + 3003 * int64_t(i)) * 300, kNoTimeStamp);
        EXPECT_EQ(p.consumer.units.size(), lowDelay ? 2u : 1u) << lowDelay;
        p.video.EndOfStream(false);
        ASSERT_EQ(p.consumer.units.size(), 3u) << lowDelay;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(p.Unit(i).m_nDts, int64_t(i) * 900900) << lowDelay << i;
            EXPECT_EQ(p.Unit(i).m_nPts - p.Unit(i).m_nDts, lowDelay ? 0 : 900900) << lowDelay << i;
            EXPECT_EQ(p.Unit(i).m_nPresentationEnd, p.Unit(i).m_nPts + 900900) << lowDelay << i;
        }
        EXPECT_EQ(p.video.RecordingStart(), p.Unit(0).m_nPts) << lowDelay;
    }
}

// A source cut at an arbitrary place: the recording starts at the first I picture behind a
// sequence header, and the B pictures of an open group in front of it (in display order) lean
// on a picture that is not recorded.
TEST(VideoAuProvider, TheRecordingStartsAtTheFirstIPictureBehindASequenceHeader)
{
    const Bytes head = SequenceHeader(4) + SequenceExtension(false);
    const Bytes brokenLink = StartCode(0xB8) + Bytes{0x00, 0x08, 0x00, 0x60};  // closed, but broken
    struct Case {
        const char* name;
        Bytes stream;
        const char* recorded;  // coding types in decoding order
    };
    const Case cases[] = {
        {"cut inside a group", Bytes{0x42, 0x00} + FramePicture(3) + FramePicture(2) + head + GopHeader() +
                                   FramePicture(1) + FramePicture(3) + FramePicture(3) + FramePicture(2) +
                                   FramePicture(3),
         "IPB"},
        {"a closed group keeps its B pictures", head + GopHeader(true) + FramePicture(1) + FramePicture(3) +
                                                    FramePicture(2),
         "IBP"},
        {"a broken link drops them", head + brokenLink + FramePicture(1) + FramePicture(3) + FramePicture(2), "IP"},
        {"a sequence header in front of a P picture", head + FramePicture(2) + head + GopHeader(true) +
                                                          FramePicture(1) + FramePicture(2),
         "IP"},
        {"the second field of the first I frame", head + GopHeader() + PictureHeader(1) +
                                                      PictureCodingExtension(1, true, false) + Slice(20) +
                                                      PictureHeader(2) + PictureCodingExtension(2, true, false) +
                                                      Slice(20) + FramePicture(3) + FramePicture(2),
         "IPP"},
    };
    for (const Case& c : cases) {
        Provider p(900900);
        FeedInBlocks(p.video, c.stream, 7);
        p.video.EndOfStream(false);
        std::string types;
        int64_t earliest = kNoTimeStamp;
        for (size_t i = 0; i < p.consumer.units.size(); ++i) {
            types += " IPB"[p.Unit(i).m_nPictureCodingType];
            earliest = std::min(earliest, p.Unit(i).m_nPts);
        }
        EXPECT_EQ(types, c.recorded) << c.name;
        ASSERT_FALSE(p.consumer.units.empty()) << c.name;
        EXPECT_TRUE(p.Unit(0).m_bHasSequenceHeader) << c.name;
        EXPECT_EQ(Bytes(p.Unit(0).Data(), p.Unit(0).Data() + 4), StartCode(0xB3)) << c.name;
        EXPECT_EQ(p.video.RecordingStart(), earliest) << c.name;
    }
}

// The code a provider raised while it cut `stream` in blocks of 4096 bytes, or 0.
uint32_t CutError(const Bytes& stream)
{
    Provider p(0);
    try {
        FeedInBlocks(p.video, stream, 4096);
        p.video.EndOfStream(false);
    } catch (const CWin32Exception& e) {
        return e.m_dwError;
    }
    return 0;
}

// A coded picture is no larger than the VBV buffer its sequence header names (at most MPEG-2
// main level's): one that runs past it is damage, refused before it is held whole.
TEST(VideoAuProvider, APictureLargerThanItsVbvBufferIsRefused)
{
    const auto header = [](uint32_t bitRate, uint32_t vbv, uint32_t vbvExtension) {
        return StartCode(0xB3) + BitWriter().Put(720, 12).Put(480, 12).Put(2, 4).Put(4, 4).Put(bitRate, 18).Put(1, 1)
                                     .Put(vbv & 0x3FF, 10).Put(0, 1).Put(0, 1).Put(0, 1).Take() +
               StartCode(0xB5) + BitWriter().Put(1, 4).Put(0x48, 8).Put(0, 1).Put(1, 2).Put(0, 2).Put(0, 2)
                                     .Put(0, 12).Put(1, 1).Put(vbvExtension, 8).Put(0, 1).Put(0, 2).Put(0, 5).Take();
    };
    // The first picture is small; the second one is `size` bytes in all.
    const auto stream = [](const Bytes& sequence, size_t size) {
        const Bytes second = PictureHeader(2) + Slice(0);
        return sequence + GopHeader() + FramePicture(1) + second + Bytes(size - second.size(), 0x5A) + FramePicture(2);
    };
    const uint32_t damaged = static_cast<uint32_t>(RTAV_E_SOURCE_DAMAGED);
    struct Case {
        const char* name;
        Bytes sequence;
        size_t size;
        uint32_t error;
    };
    const Case cases[] = {
        {"as large as the 4 KiB named", header(20000, 2, 0), 4096, 0},
        {"a byte larger", header(20000, 2, 0), 4097, damaged},
        {"a variable rate names no buffer", header(0x3FFFF, 2, 0), 200000, 0},
        {"a size of 0 names none", header(20000, 0, 0), 200000, 0},
        {"the extension's high bits count", header(20000, 2, 1), 200000, 0},
        {"never above main level's 224 KiB", header(20000, 0, 1), 224 * 1024 + 1, damaged},
        {"nor without a sequence header", Bytes(), 224 * 1024 + 1, damaged},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutError(stream(c.sequence, c.size)), c.error) << c.name;
}

TEST(VideoAuProvider, EndOfStreamDeliversTheLastReferenceFirst)
{
    const Bytes stream = SequenceHeader(4) + SequenceExtension(false) + FramePicture(1) + FramePicture(2) +
                         FramePicture(3);
    Provider p(900900);
    FeedInBlocks(p.video, stream, stream.size());
    ASSERT_EQ(p.consumer.units.size(), 1u);  // the I
    p.video.EndOfStream(true);
    ASSERT_EQ(p.consumer.units.size(), 3u);
    EXPECT_EQ(p.Unit(1).m_nPictureCodingType, 2);
    EXPECT_EQ(p.Unit(2).m_nPictureCodingType, 3);
    EXPECT_EQ(p.consumer.aborts, 1);
}

TEST(VideoAuProvider, ResetStartsAfreshAsItsOwnMaster)
{
    Provider p(900900);
    const Bytes stream = IpbbpStream(4);
    p.video.PutData(stream.data(), static_cast<uint32_t>(stream.size()), 9000, 9000);
    p.video.Reset();
    EXPECT_TRUE(p.consumer.units.empty());  // the consumer was reset after the flush
    EXPECT_EQ(p.video.Master(), &p.video);
    EXPECT_EQ(p.video.FirstDts(), -1);
    EXPECT_EQ(p.video.SyncTime(), -1);
    EXPECT_EQ(p.video.Offset(), 0);
    p.video.SetStartTime(900900);
    FeedInBlocks(p.video, stream, stream.size());
    p.video.EndOfStream(false);
    ASSERT_EQ(p.consumer.units.size(), 5u);
    EXPECT_EQ(p.Unit(0).m_nDts, 0);
}

// Real streams: the cuts match ffprobe's pictures, and are the same in any block size.
struct FixtureCase {
    const char* file;
    int64_t framePeriod;  // 27 MHz
};

class VideoFixture : public ::testing::TestWithParam<FixtureCase> {};

std::vector<CItemRef<CAccessUnit>> CutFixture(const Bytes& stream, size_t block, int64_t startTime)
{
    RecordingConsumer consumer;
    CVideoAuProvider video;
    video.SetStartTime(startTime);
    video.SetConsumer(&consumer);
    FeedInBlocks(video, stream, block);
    video.EndOfStream(false);
    return std::move(consumer.units);
}

TEST_P(VideoFixture, BlockSizesGiveIdenticalUnits)
{
    const Bytes stream = ReadFixture(GetParam().file);
    ASSERT_FALSE(stream.empty());
    const auto whole = CutFixture(stream, stream.size(), GetParam().framePeriod);
    Bytes all;
    for (const auto& unit : whole)
        all.insert(all.end(), unit->Data(), unit->Data() + unit->Length());
    EXPECT_EQ(all, stream);  // every byte once, in order
    for (size_t block : {1, 7, 4096}) {
        const auto cut = CutFixture(stream, block, GetParam().framePeriod);
        ASSERT_EQ(cut.size(), whole.size()) << block;
        for (size_t i = 0; i < cut.size(); ++i) {
            const auto& a = dynamic_cast<const CVideoAU&>(*cut[i]);
            const auto& b = dynamic_cast<const CVideoAU&>(*whole[i]);
            ASSERT_EQ(Bytes(a.Data(), a.Data() + a.Length()), Bytes(b.Data(), b.Data() + b.Length())) << block << " " << i;
            EXPECT_EQ(a.m_nDts, b.m_nDts);
            EXPECT_EQ(a.m_nPts, b.m_nPts);
            EXPECT_EQ(a.PictureFlags(), b.PictureFlags());
        }
    }
}

TEST_P(VideoFixture, PicturesMatchFfprobeAndAdvanceByTheFramePeriod)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffprobe is not installed";
    const std::string out = RunCommand("ffprobe -v error -select_streams v:0 -show_entries frame=pict_type "
                                       "-of csv=p=0 '" + FixturePath(GetParam().file) + "'").output;
    std::string types;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            types += line[0];
    ASSERT_FALSE(types.empty());

    const auto units = CutFixture(ReadFixture(GetParam().file), 4096, GetParam().framePeriod);
    // ffprobe lists pictures in display order: sort ours by PTS.
    std::map<int64_t, const CVideoAU*> display;
    for (const auto& unit : units)
        display.emplace(unit->m_nPts, &dynamic_cast<const CVideoAU&>(*unit));
    ASSERT_EQ(display.size(), units.size()) << "two pictures share a PTS";
    std::string ours;
    int64_t expectedPts = GetParam().framePeriod;
    for (const auto& [pts, unit] : display) {
        ours += " IPB"[unit->m_nPictureCodingType];
        EXPECT_EQ(pts, expectedPts);
        EXPECT_LE(unit->m_nDts, pts);
        expectedPts += GetParam().framePeriod;
    }
    EXPECT_EQ(ours, types);
    int64_t expectedDts = 0;
    for (const auto& unit : units) {
        EXPECT_EQ(unit->m_nDts, expectedDts);
        expectedDts += GetParam().framePeriod;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, VideoFixture,
                         ::testing::Values(FixtureCase{"ntsc.m2v", 900900}, FixtureCase{"pal.m2v", 1080000},
                                           FixtureCase{"ntsc_352x240.m1v", 900900}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

}  // namespace

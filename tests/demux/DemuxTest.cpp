// The demultiplexer routes payload by stream key and ends its streams.
#include <gtest/gtest.h>

#include "demux/Demux.h"
#include "demux/Fakes.h"
#include "quessa/PsBytes.h"

using psbytes::Bytes;
using psbytes::operator+;

namespace {

const Bytes kStream = psbytes::Pack() + psbytes::Pes(0xBD, {0x80, 0x01, 0x00, 0x01, 0x0B, 0x77, 0x01}, 90000) +
                      psbytes::Pes(0xC0, {0xFF, 0xFD}, 93003) + psbytes::Pes(0xE0, {0x00, 0x00, 0x01, 0xB3}, 3003, 0);

int Feed(CDemux& demux, const Bytes& bytes) { return demux.Demux(bytes.data(), static_cast<uint32_t>(bytes.size())); }

TEST(DemuxTest, RoutesEachStreamToItsReceiver)
{
    CFakeDemuxOutput ac3, mpa;  // outlive the demultiplexer, which ends them
    CDemux demux;
    ASSERT_TRUE(demux.Open());
    demux.SetOutput(0x80, &ac3);
    demux.SetOutput(0xC0, &mpa);
    EXPECT_EQ(demux.FindOutput(0x80), &ac3);
    EXPECT_EQ(demux.FindOutput(0xE0), nullptr);  // video has no receiver: dropped
    EXPECT_EQ(Feed(demux, kStream), 1);
    EXPECT_EQ(ac3.deliveries, (std::vector<Delivery>{{{0x0B, 0x77, 0x01}, 90000, kNoTimeStamp}}));
    EXPECT_EQ(mpa.deliveries, (std::vector<Delivery>{{{0xFF, 0xFD}, 93003, kNoTimeStamp}}));
}

// A source cut inside a packet: what precedes a stream's first time stamp has no time and is
// dropped. A stream without any time stamp keeps every byte, in order.
TEST(DemuxTest, PayloadBeforeAStreamsFirstTimeStampIsDropped)
{
    const Bytes untimed = psbytes::Pes(0xC0, {0x01, 0x02}) + psbytes::Pes(0xE0, {0x03});
    const Bytes stamped = psbytes::Pes(0xC0, {0x04}, 90000) + psbytes::Pes(0xC0, {0x05});
    CFakeDemuxOutput mpa, video;
    CDemux demux;
    ASSERT_TRUE(demux.Open());
    demux.SetOutput(0xC0, &mpa);
    demux.SetOutput(0xE0, &video);
    EXPECT_EQ(Feed(demux, psbytes::Pack() + untimed), 1);
    EXPECT_TRUE(mpa.deliveries.empty());
    EXPECT_TRUE(video.deliveries.empty());
    EXPECT_EQ(Feed(demux, psbytes::Pack() + stamped + psbytes::Pes(0xE0, {0x06})), 1);
    EXPECT_EQ(mpa.deliveries,
              (std::vector<Delivery>{{{0x04}, 90000, kNoTimeStamp}, {{0x05}, kNoTimeStamp, kNoTimeStamp}}));
    EXPECT_TRUE(video.deliveries.empty());
    demux.Close(false);
    EXPECT_EQ(video.deliveries, (std::vector<Delivery>{{{0x03, 0x06}, kNoTimeStamp, kNoTimeStamp}}));
    EXPECT_EQ(video.events, "end;");
}

TEST(DemuxTest, AStreamWithoutTimeStampsGoesOnOnceItsLeadIsFull)
{
    CFakeDemuxOutput video;
    CDemux demux;
    ASSERT_TRUE(demux.Open());
    demux.SetOutput(0xE0, &video);
    const Bytes packet = psbytes::Pack() + psbytes::Pes(0xE0, Bytes(60000, 0x5A));
    size_t fed = 0;
    while (video.deliveries.empty() && fed <= CDemux::kMaxUntimedLead + 60000) {
        Feed(demux, packet);
        fed += 60000;
    }
    // The kept lead, then the packet that found it full.
    ASSERT_EQ(video.deliveries.size(), 2u);
    EXPECT_EQ(video.deliveries[0].bytes.size(), CDemux::kMaxUntimedLead / 60000 * 60000);
    EXPECT_EQ(video.deliveries[0].pts, kNoTimeStamp);
    EXPECT_EQ(video.deliveries[1].bytes.size(), 60000u);
    Feed(demux, packet);  // decided: packets go on as they come
    EXPECT_EQ(video.deliveries.size(), 3u);
}

// The audio's recording starts at the first picture, which the video's end settles.
TEST(DemuxTest, CloseEndsTheVideoFirst)
{
    std::string order;
    struct Logging : CFakeDemuxOutput {
        Logging(std::string& log, const char* name) : log(log), name(name) {}
        void OnEndOfStream() override { log += name; }
        std::string& log;
        const char* name;
    } ac3(order, "ac3;"), mpa(order, "mpa;"), video(order, "video;");
    CDemux demux;
    ASSERT_TRUE(demux.Open());
    demux.SetOutput(0x80, &ac3);
    demux.SetOutput(0xE0, &video);
    demux.SetOutput(0xC0, &mpa);
    demux.Close(false);
    EXPECT_EQ(order, "video;ac3;mpa;");
}

TEST(DemuxTest, CloseEndsOrAbortsEveryStreamOnce)
{
    for (bool abort : {false, true}) {
        CFakeDemuxOutput a, b;  // outlive the demultiplexer, which ends them
        CDemux demux;
        ASSERT_TRUE(demux.Open());
        demux.SetOutput(0x80, &a);
        demux.SetOutput(0xE0, &b);
        demux.Close(abort);
        EXPECT_FALSE(demux.IsOpen());
        EXPECT_EQ(a.events, abort ? "abort;" : "end;");
        EXPECT_EQ(b.events, abort ? "abort;" : "end;");
        demux.Close(true);  // closed: nothing more happens
        EXPECT_EQ(Feed(demux, kStream), 0);
        EXPECT_EQ(demux.FindOutput(0x80), nullptr);
        EXPECT_EQ(a.events, abort ? "abort;" : "end;");
    }
}

TEST(DemuxTest, ASecondOpenEndsTheFirstStreamsNormally)
{
    CFakeDemuxOutput first;  // outlive the demultiplexer, which ends them
    CDemux demux;
    ASSERT_TRUE(demux.Open());
    demux.SetOutput(0xC0, &first);
    ASSERT_TRUE(demux.Open());
    EXPECT_EQ(first.events, "end;");
    EXPECT_EQ(demux.FindOutput(0xC0), nullptr);
    EXPECT_EQ(Feed(demux, kStream), 1);
    EXPECT_TRUE(first.deliveries.empty());
}

TEST(DemuxTest, AReceiverFailureIsRaisedAfterTheBlock)
{
    CFakeDemuxOutput failing, other;  // outlive the demultiplexer, which ends them
    CDemux demux;
    ASSERT_TRUE(demux.Open());
    failing.failOnData = true;
    demux.SetOutput(0x80, &failing);
    demux.SetOutput(0xC0, &other);
    EXPECT_THROW(Feed(demux, kStream), std::runtime_error);
    EXPECT_TRUE(other.deliveries.empty());  // the rest of the failed block is dropped
    failing.failOnData = false;
    EXPECT_EQ(Feed(demux, kStream), 1);  // and the demultiplexer still works
    EXPECT_EQ(other.deliveries.size(), 1u);
}

TEST(DemuxTest, PacketsCutByBlocksArriveWhole)
{
    CFakeDemuxOutput video;  // outlive the demultiplexer, which ends them
    CDemux demux;
    ASSERT_TRUE(demux.Open());
    demux.SetOutput(0xE0, &video);
    for (uint8_t byte : kStream)
        Feed(demux, Bytes{byte});
    EXPECT_EQ(video.deliveries, (std::vector<Delivery>{{{0x00, 0x00, 0x01, 0xB3}, 3003, 0}}));
}

}  // namespace

namespace {

// A stream handed over between two blocks: the packet the second block completes from bytes of
// the first still arrives, the packets the second block holds whole go to the new reader, and
// the old demultiplexer never ends the stream.
TEST(DemuxTest, AHandedOverStreamGetsOnlyThePacketCarriedAcrossTheCut)
{
    const Bytes first = psbytes::Pes(0xC0, {0xFF, 0xF1}, 1000);
    const Bytes second = psbytes::Pes(0xC0, {0xFF, 0xF2}, 2000);
    const Bytes stream = psbytes::Pack() + first + second + psbytes::Pes(0xE0, {0x00, 0x00, 0x01, 0xB3}, 3003, 0);
    const size_t cut = psbytes::Pack().size() + first.size() / 2;  // inside the first audio packet
    CFakeDemuxOutput audio, video;
    {
        CDemux demux;
        ASSERT_TRUE(demux.Open());
        demux.SetOutput(0xC0, &audio);
        demux.SetOutput(0xE0, &video);
        ASSERT_EQ(demux.Demux(stream.data(), static_cast<uint32_t>(cut)), 1);
        demux.HandOver(0xC0);
        ASSERT_EQ(demux.Demux(stream.data() + cut, static_cast<uint32_t>(stream.size() - cut)), 1);
        ASSERT_EQ(demux.Demux(stream.data(), static_cast<uint32_t>(stream.size())), 1);  // later blocks: nothing
    }
    EXPECT_EQ(audio.deliveries, (std::vector<Delivery>{{{0xFF, 0xF1}, 1000, kNoTimeStamp}}));
    EXPECT_EQ(audio.events, "");
    EXPECT_EQ(video.deliveries.size(), 2u);
    EXPECT_EQ(video.events, "end;");
}

}  // namespace

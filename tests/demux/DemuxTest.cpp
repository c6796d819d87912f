// The demultiplexer routes payload by stream key and ends its streams.
#include <gtest/gtest.h>

#include "demux/Demux.h"
#include "demux/Fakes.h"
#include "quessa/PsBytes.h"

using psbytes::Bytes;
using psbytes::operator+;

namespace {

const Bytes kStream = psbytes::Pack() + psbytes::Pes(0xBD, {0x80, 0x01, 0x00, 0x01, 0x0B, 0x77, 0x01}, 90000) +
                      psbytes::Pes(0xC0, {0xFF, 0xFD}) + psbytes::Pes(0xE0, {0x00, 0x00, 0x01, 0xB3}, 3003, 0);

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
    EXPECT_EQ(mpa.deliveries, (std::vector<Delivery>{{{0xFF, 0xFD}, kNoTimeStamp, kNoTimeStamp}}));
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

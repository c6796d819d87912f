// Units of a program stream and the streaming demultiplexer, on literal bytes.
#include <gtest/gtest.h>

#include "PsDemuxer.h"
#include "PsPacket.h"
#include "quessa/PsBytes.h"

using namespace quessa;
using psbytes::Bytes;
using psbytes::operator+;

namespace {

struct Seen {
    uint8_t streamId;
    uint8_t subStreamId;
    int64_t pts;
    int64_t dts;
    Bytes payload;
    friend bool operator==(const Seen&, const Seen&) = default;
};

class CRecorder : public IPesSink {
public:
    void OnPes(const PsUnit& unit) override
    {
        seen.push_back({unit.streamId, unit.subStreamId, unit.pts, unit.dts,
                        Bytes(unit.payload, unit.payload + unit.payloadLength)});
    }
    std::vector<Seen> seen;
};

std::vector<Seen> DemuxInPieces(const Bytes& data, size_t piece)
{
    CRecorder recorder;
    CPsDemuxer demuxer(recorder);
    for (size_t pos = 0; pos < data.size(); pos += piece)
        demuxer.Demux(data.data() + pos, std::min(piece, data.size() - pos));
    return recorder.seen;
}

TEST(PsUnitTest, Mpeg2PesWithBothTimeStamps)
{
    // PTS 0x1_2345_6789 and DTS 90000 in their marker-bit form.
    const Bytes pes{0x00, 0x00, 0x01, 0xE0, 0x00, 0x0F, 0x81, 0xC0, 0x0A, 0x39, 0x8D, 0x15,
                    0xCF, 0x13, 0x11, 0x00, 0x05, 0xBF, 0x21, 0xAA, 0xBB};
    PsUnit unit;
    size_t needed = 0;
    ASSERT_EQ(ParseUnit(pes.data(), pes.size(), unit, needed), ParseResult::Unit);
    EXPECT_EQ(unit.kind, PsUnit::Kind::Pes);
    EXPECT_EQ(unit.size, pes.size());
    EXPECT_EQ(unit.pts, 0x123456789);
    EXPECT_EQ(unit.dts, 90000);
    EXPECT_EQ(Bytes(unit.payload, unit.payload + unit.payloadLength), (Bytes{0xAA, 0xBB}));
    EXPECT_EQ(pes, psbytes::Pes(0xE0, {0xAA, 0xBB}, 0x123456789, 90000));
}

TEST(PsUnitTest, Mpeg1PacketWithStuffingBufferAndTimeStamp)
{
    const Bytes packet{0x00, 0x00, 0x01, 0xC0, 0x00, 0x0C, 0xFF, 0xFF, 0x40, 0x20,
                       0x21, 0x00, 0x05, 0xBF, 0x21, 0x01, 0x02, 0x03};
    PsUnit unit;
    size_t needed = 0;
    ASSERT_EQ(ParseUnit(packet.data(), packet.size(), unit, needed), ParseResult::Unit);
    EXPECT_EQ(unit.pts, 90000);
    EXPECT_EQ(unit.dts, kNoTimeStamp);
    EXPECT_EQ(Bytes(unit.payload, unit.payload + unit.payloadLength), (Bytes{0x01, 0x02, 0x03}));
}

TEST(PsUnitTest, PacksOfBothSyntaxes)
{
    const Bytes mpeg1{0x00, 0x00, 0x01, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x01};
    Bytes mpeg2 = psbytes::Pack();
    mpeg2[13] = 0xFA;  // two stuffing bytes
    mpeg2 = mpeg2 + Bytes{0xFF, 0xFF};
    for (const Bytes& pack : {mpeg1, mpeg2}) {
        PsUnit unit;
        size_t needed = 0;
        ASSERT_EQ(ParseUnit(pack.data(), pack.size(), unit, needed), ParseResult::Unit);
        EXPECT_EQ(unit.kind, PsUnit::Kind::Pack);
        EXPECT_EQ(unit.size, pack.size());
        ASSERT_EQ(ParseUnit(pack.data(), pack.size() - 1, unit, needed), ParseResult::NeedMore);
        EXPECT_EQ(needed, pack.size());
    }
}

TEST(PsUnitTest, LengthsThatDoNotFitAreRefused)
{
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"PES header longer than the packet", {0x00, 0x00, 0x01, 0xE0, 0x00, 0x04, 0x81, 0x80, 0x05, 0x21}},
        {"PTS flag without room for it", {0x00, 0x00, 0x01, 0xE0, 0x00, 0x05, 0x81, 0x80, 0x02, 0x21, 0x00}},
        {"MPEG-1 stuffing beyond 16 bytes", Bytes{0x00, 0x00, 0x01, 0xC0, 0x00, 0x12} + Bytes(18, 0xFF)},
        {"video start code", {0x00, 0x00, 0x01, 0xB3, 0x16, 0x00, 0xF0, 0x15}},
        {"no start code", {0x00, 0x01, 0x01, 0xBA}},
        {"pack of neither syntax", {0x00, 0x00, 0x01, 0xBA, 0x00}},
    };
    for (const Case& c : cases) {
        PsUnit unit;
        size_t needed = 0;
        EXPECT_EQ(ParseUnit(c.bytes.data(), c.bytes.size(), unit, needed), ParseResult::Invalid) << c.what;
    }
}

TEST(PsUnitTest, PrivateStreamOneLosesItsSubStreamHeader)
{
    const Bytes stream = psbytes::Pack() + psbytes::Pes(0xBD, {0x80, 0x01, 0x00, 0x01, 0x0B, 0x77}, 900) +
                         psbytes::Pes(0xBD, {0xA0, 0x01, 0x00, 0x04, 0x00, 0x01, 0x80, 0x12, 0x34}) +
                         psbytes::Pes(0xBD, {0x20, 0x55});
    const std::vector<Seen> want{{0xBD, 0x80, 900, kNoTimeStamp, {0x0B, 0x77}},
                                 {0xBD, 0xA0, kNoTimeStamp, kNoTimeStamp, {0x12, 0x34}},
                                 {0xBD, 0x20, kNoTimeStamp, kNoTimeStamp, {0x55}}};
    EXPECT_EQ(DemuxInPieces(stream, stream.size()), want);
}

// Every split of a stream into pieces gives the same packets: kept units are completed.
TEST(PsUnitTest, AnyBlockSizeGivesTheSamePackets)
{
    const Bytes stream = psbytes::Pack() + psbytes::Pes(0xE0, Bytes(300, 0x11), 3003, 0) +
                         psbytes::Filler(0xBE, 40) + psbytes::Filler(0xBF, 20) + psbytes::Pack() +
                         psbytes::Pes(0xC0, Bytes(77, 0x22), 4000) + Bytes{0x00, 0x00, 0x01, 0xB9};
    const std::vector<Seen> whole = DemuxInPieces(stream, stream.size());
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[0].payload, Bytes(300, 0x11));
    EXPECT_EQ(whole[1].pts, 4000);
    for (size_t piece = 1; piece < 64; ++piece)
        EXPECT_EQ(DemuxInPieces(stream, piece), whole) << "pieces of " << piece;
}

TEST(PsUnitTest, GarbageIsSkippedUpToTheNextUnit)
{
    const Bytes first = psbytes::Pes(0xE0, {0x01, 0x02}, 10);
    const Bytes second = psbytes::Pes(0xC0, {0x03}, 20);
    // Garbage with false starts: a cut prefix, a video start code, a bad pack.
    const Bytes garbage{0x47, 0x00, 0x00, 0x00, 0x01, 0x00, 0x12, 0x00, 0x00, 0x01, 0xBA, 0x00, 0x00, 0x00};
    // A packet whose header does not fit it, though its length covers the next packets.
    const Bytes broken = Bytes{0x00, 0x00, 0x01, 0xE0, 0x00, 0x30, 0x81, 0x80, 0xFF};
    const Bytes stream = garbage + first + garbage + broken + second + first + Bytes(40, 0x00) + second;
    const std::vector<Seen> want{{0xE0, 0, 10, kNoTimeStamp, {0x01, 0x02}}, {0xC0, 0, 20, kNoTimeStamp, {0x03}},
                                 {0xE0, 0, 10, kNoTimeStamp, {0x01, 0x02}}, {0xC0, 0, 20, kNoTimeStamp, {0x03}}};
    for (size_t piece : {stream.size(), size_t{1}, size_t{3}, size_t{7}})
        EXPECT_EQ(DemuxInPieces(stream, piece), want) << "pieces of " << piece;
}

TEST(PsUnitTest, UnitStartsAreFoundWhereverTheyLie)
{
    const Bytes data{0x00, 0x01, 0x00, 0x00, 0x01, 0xE0, 0x00};
    EXPECT_EQ(FindUnitStart(data.data(), data.size(), 0), 2u);
    EXPECT_EQ(FindUnitStart(data.data(), data.size(), 3), 6u);  // the cut prefix at the end
    const Bytes none{0x00, 0x01, 0x02, 0x03};
    EXPECT_EQ(FindUnitStart(none.data(), none.size(), 0), none.size());
    const Bytes cut{0x05, 0x00, 0x00, 0x01};
    EXPECT_EQ(FindUnitStart(cut.data(), cut.size(), 0), 1u);
}

}  // namespace

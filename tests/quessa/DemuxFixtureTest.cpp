// Demultiplexing every program-stream fixture in blocks of several sizes gives, per stream, the
// elementary-stream bytes and PES time stamps that ffmpeg reads from the same file.
#include <gtest/gtest.h>

#include <map>

#include "quessa.h"
#include "quessa/MediaTools.h"

namespace {

struct RoutedStream {
    std::vector<uint8_t> bytes;
    std::vector<media::StampedPacket> stamps;  // DTS as ffprobe gives it: the PTS when absent
};

// Stream key: the stream id, or the sub-stream id under private stream 1.
using Routed = std::map<int, RoutedStream>;

void QUESSA_CALL Collect(intptr_t value, const MpsDemuxPacket* packet)
{
    auto& routed = *reinterpret_cast<Routed*>(value);
    ASSERT_EQ(packet->context, &routed);
    ASSERT_GT(packet->length, 0u);
    RoutedStream& stream = routed[packet->streamId == 0xBD ? packet->subStreamId : packet->streamId];
    stream.bytes.insert(stream.bytes.end(), packet->data, packet->data + packet->length);
    if (packet->pts != MPS_NO_TIME_STAMP)
        stream.stamps.push_back({packet->pts, packet->dts == MPS_NO_TIME_STAMP ? packet->pts : packet->dts});
}

Routed DemuxInBlocks(const std::vector<uint8_t>& data, size_t block)
{
    Routed routed;
    const intptr_t demux = MpsCreateDemux(reinterpret_cast<intptr_t>(&routed), Collect);
    EXPECT_NE(demux, -1);
    for (size_t pos = 0; pos < data.size(); pos += block)
        EXPECT_EQ(MpsDemux(demux, data.data() + pos, static_cast<uint32_t>(std::min(block, data.size() - pos)), &routed), 1);
    MpsCloseDemux(demux);
    return routed;
}

struct Expected {
    int key;
    const char* selector;  // ffprobe stream selector
    const char* ffmpeg;    // how ffmpeg writes the stream's elementary bytes
};

struct Fixture {
    const char* name;
    std::vector<Expected> streams;
};

// ffmpeg's extractions, made once per fixture.
const Routed& Reference(const Fixture& fixture)
{
    static std::map<std::string, Routed> cache;
    auto [it, added] = cache.try_emplace(fixture.name);
    if (added) {
        const std::string path = media::TestDataPath(fixture.name);
        for (const Expected& e : fixture.streams) {
            it->second[e.key].bytes = media::FfmpegOutput(path, e.ffmpeg);
            it->second[e.key].stamps = media::ProbeStampedPackets(path, e.selector);
        }
    }
    return it->second;
}

class DemuxFixtureTest : public testing::TestWithParam<std::tuple<Fixture, size_t>> {};

TEST_P(DemuxFixtureTest, RoutesWhatFfmpegExtracts)
{
    if (!media::HaveTool("ffmpeg") || !media::HaveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg is missing";
    const auto& [fixture, block] = GetParam();
    const Routed& reference = Reference(fixture);
    const Routed routed = DemuxInBlocks(media::ReadWholeFile(media::TestDataPath(fixture.name)), block);
    for (const Expected& e : fixture.streams) {
        SCOPED_TRACE(e.ffmpeg);
        ASSERT_TRUE(routed.count(e.key));
        const RoutedStream& got = routed.at(e.key);
        const RoutedStream& want = reference.at(e.key);
        ASSERT_FALSE(want.bytes.empty());
        ASSERT_FALSE(want.stamps.empty());
        EXPECT_TRUE(got.bytes == want.bytes) << got.bytes.size() << " bytes routed, " << want.bytes.size() << " extracted";
        EXPECT_EQ(got.stamps, want.stamps);
    }
    EXPECT_EQ(routed.size(), fixture.streams.size());  // the navigation packs route nothing
}

const Fixture kFixtures[] = {
    {"ntsc_mp2.mpg", {{0xE0, "v", "-map 0:v -c copy -f data"}, {0xC0, "a", "-map 0:a -c copy -f data"}}},
    {"pal_ac3.mpg", {{0xE0, "v", "-map 0:v -c copy -f data"}, {0x80, "a", "-map 0:a -c copy -f data"}}},
    // 16-bit LPCM decodes to its own sample bytes, so the decoder's output is the payload.
    {"ntsc_lpcm.mpg", {{0xE0, "v", "-map 0:v -c copy -f data"}, {0xA0, "a", "-map 0:a -f s16be"}}},
    {"mpeg1_352x240.mpg", {{0xE0, "v", "-map 0:v -c copy -f data"}, {0xC0, "a", "-map 0:a -c copy -f data"}}},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, DemuxFixtureTest,
                         testing::Combine(testing::ValuesIn(kFixtures), testing::Values(1, 2048, 4096, 65536)),
                         [](const testing::TestParamInfo<std::tuple<Fixture, size_t>>& info) {
                             std::string name = std::get<0>(info.param).name;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name + "_" + std::to_string(std::get<1>(info.param));
                         });

}  // namespace

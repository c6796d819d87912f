// Program-stream files through the parser, the demultiplexer, the file pump and the real
// access-unit providers: every picture and every audio frame that ffmpeg finds arrives.
#include <gtest/gtest.h>

#include <memory>

#include "demux/StreamPumps.h"
#include "es/Ac3AuProvider.h"
#include "es/AudioAuProvider.h"
#include "es/FileInputStream.h"
#include "es/LpcmAuProvider.h"
#include "es/MpegParser.h"
#include "es/Queue.h"
#include "es/VideoAuProvider.h"
#include "platform/FileSystem.h"
#include "quessa/MediaTools.h"

namespace {

// Runs a program-stream file through the whole chain and compares the result with what the ffmpeg
// tools count. The parser opens the file first, because its stream ids and audio format decide
// which provider is built and where the demultiplexer sends each stream. The pump then reads the
// file anew and feeds the demultiplexer, whose outputs are the providers, and these hand their
// units to counting consumers. A last test drives an audio provider from a host function that has
// no data.
class CCountingConsumer : public CAuConsumer {
public:
    int PutAu(CAccessUnit* unit) override
    {
        ++units;
        bytes += unit->Length();
        return 1;
    }
    void EndOfStream(bool abort) override { events += abort ? "abort;" : "end;"; }
    void Reset() override {}

    size_t units = 0;
    uint64_t bytes = 0;
    std::string events;
};

// Picks the provider by the kind the parser found; a kind without a case of its own gets
// CAudioAuProvider.
std::unique_ptr<CAuProvider> AudioProviderFor(const RtavAudioInfo& info)
{
    switch (info.kind) {
    case RTAV_AUDIO_AC3: return std::make_unique<CAc3AuProvider>();
    case RTAV_AUDIO_LPCM: {
        auto lpcm = std::make_unique<CLpcmAuProvider>();
        // LPCM alone is configured here, before its first data, with the format taken from the
        // parser. Only the lowest bit of lpcmFlags is passed on.
        lpcm->SetFormat(info.samplingFrequency, info.channels, info.bitsPerSample, info.lpcmFlags & 1);
        return lpcm;
    }
    default: return std::make_unique<CAudioAuProvider>();
    }
}

struct Case {
    const char* name;
    const char* audioExtraction;  // ffmpeg's elementary bytes of the audio
};

class ProviderEndToEndTest : public testing::TestWithParam<Case> {};

TEST_P(ProviderEndToEndTest, EveryUnitArrives)
{
    if (!media::HaveTool("ffprobe"))
        GTEST_SKIP() << "ffprobe is missing";
    const std::string path = media::TestDataPath(GetParam().name);
    CMpegParser parser;
    ASSERT_TRUE(parser.Open(FromNativePath(path)));
    ASSERT_TRUE(parser.HasVideo() && parser.HasAudio());
    const RtavAudioInfo& audioInfo = parser.GetAudioInfo();

    CCountingConsumer videoUnits, audioUnits;
    CVideoAuProvider video;
    std::unique_ptr<CAuProvider> audio = AudioProviderFor(audioInfo);
    // Both providers get the video provider as master, the video provider itself included, before
    // any data flows.
    video.SetMaster(&video);
    audio->SetMaster(&video);
    video.SetConsumer(&videoUnits);
    audio->SetConsumer(&audioUnits);
    {
        // The inner block destroys the pump, the input and the demultiplexer before the counts are
        // read, and while the providers that the demultiplexer points to still exist.
        CDemux demux;
        ASSERT_TRUE(demux.Open());
        demux.SetOutput(static_cast<uint8_t>(parser.GetVideoInfo().streamId), video.GetDemuxOutput());
        // Streams in 0xBD share that one stream id, so the sub-stream id tells them apart; audio
        // with id 0xC0, say, is registered under 0xC0 itself.
        demux.SetOutput(audioInfo.streamId == 0xBD ? audioInfo.subStreamId : audioInfo.streamId, audio->GetDemuxOutput());
        CFileInputStream input(FromNativePath(path));
        CDemuxStreamPump pump(&demux, &input);
        while (pump.Pump()) {
        }
    }
    // The exact text shows one normal end, with no abort and no second end.
    EXPECT_EQ(videoUnits.events, "end;");
    EXPECT_EQ(audioUnits.events, "end;");
    const auto report = media::Probe(path, "-count_frames -select_streams v");
    EXPECT_EQ(std::to_string(videoUnits.units), report.at("streams.stream.0.nb_read_frames"));
    // The audio frames hold exactly the elementary bytes (LPCM: in whole frames).
    const uint64_t audioBytes = media::FfmpegOutput(path, GetParam().audioExtraction).size();
    if (audioInfo.kind == RTAV_AUDIO_LPCM)
        EXPECT_EQ(audioUnits.bytes, audioBytes / 320 * 320);  // frames of 80 samples of 4 bytes
    else
        EXPECT_EQ(audioUnits.bytes, audioBytes);
    EXPECT_GT(audioUnits.units, 0u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ProviderEndToEndTest,
                         testing::Values(Case{"ntsc_mp2.mpg", "-map 0:a -c copy -f data"},
                                         Case{"pal_ac3.mpg", "-map 0:a -c copy -f data"},
                                         Case{"ntsc_lpcm.mpg", "-map 0:a -f s16be"},
                                         Case{"mpeg1_352x240.mpg", "-map 0:a -c copy -f data"}));

// Answers success with length 0, which is how a host reports a normal end.
int RTAV_CALL EndsAtOnce(RtavSourceData* data)
{
    data->length = 0;
    return 1;
}

TEST(ProviderEndToEndHostTest, AnEmptyHostSourceEndsTheQueueWithoutUnits)
{
    CQueueAuConsumer consumer;
    CAudioAuProvider audio;
    audio.SetMaster(&audio);
    audio.SetConsumer(&consumer);
    CEsBssAuProviderStreamPump pump(&audio, EndsAtOnce, 0);
    // The first call still returns 1 although the source gave nothing; the second reports that the
    // pump is finished.
    EXPECT_EQ(pump.Pump(), 1);
    EXPECT_EQ(pump.Pump(), 0);
    EXPECT_TRUE(consumer.Queue().IsEndOfStream());
    EXPECT_FALSE(consumer.Queue().IsAborted());
    EXPECT_EQ(consumer.GetAu(0), nullptr);
}

}  // namespace

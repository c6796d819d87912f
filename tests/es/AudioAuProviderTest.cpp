#include "es/Ac3AuProvider.h"
#include "es/AudioAuProvider.h"
#include "es/LpcmAuProvider.h"
#include "es/VideoAuProvider.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "EsTestSupport.h"
#include "platform/Win32Exception.h"

namespace {

// An MPEG audio frame: its header and zero payload (zeros hold no sync word).
Bytes MpegFrame(uint32_t header)
{
    const auto frame = CAudioAuProvider::ParseHeader(header);
    EXPECT_TRUE(frame.has_value());
    Bytes bytes(frame ? frame->frameLength : 4, 0);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(header >> (24 - 8 * i));
    return bytes;
}

constexpr uint32_t kLayer2At48k192 = 0xFFFDA404;  // MPEG-1 Layer II, 192 kbit/s, 48 kHz
constexpr uint8_t kAc3At48k448 = 0x1E;            // fscod 0, frmsizecod 30

// An AC-3 frame: sync, CRC, fscod/frmsizecod, payload of zeros.
Bytes Ac3Frame(uint8_t frequencyAndSize)
{
    const auto frame = CAc3AuProvider::ParseHeader(frequencyAndSize);
    EXPECT_TRUE(frame.has_value());
    Bytes bytes(frame ? frame->frameLength : 6, 0);
    bytes[0] = 0x0B;
    bytes[1] = 0x77;
    bytes[4] = frequencyAndSize;
    bytes[5] = 0x40;
    return bytes;
}

Bytes SwapWords(Bytes bytes)
{
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

template <class Provider>
struct Fed {
    Fed()
    {
        provider.SetConsumer(&consumer);
    }
    CAudioAU& Unit(size_t i) { return consumer.At<CAudioAU>(i); }

    RecordingConsumer consumer;
    Provider provider;
};

TEST(AudioAuProvider, FrameLengthsOfMpegAudioHeaders)
{
    struct Case {
        const char* name;
        uint32_t header;
        uint32_t length;
        int32_t samples;
        int32_t frequency;
    };
    const Case cases[] = {
        {"Layer II 48 kHz 192k", 0xFFFDA404, 576, 1152, 48000},
        {"Layer II 44.1 kHz 128k", 0xFFFD8004, 417, 1152, 44100},
        {"Layer II 44.1 kHz 128k padded", 0xFFFD8204, 418, 1152, 44100},
        {"Layer I 44.1 kHz 32k", 0xFFFF1004, 32, 384, 44100},
        {"Layer I 44.1 kHz 32k padded", 0xFFFF1204, 36, 384, 44100},
        {"Layer III 48 kHz 128k", 0xFFFB9404, 384, 1152, 48000},
        {"MPEG-2 Layer III 24 kHz 64k", 0xFFF38404, 192, 576, 24000},
        {"MPEG-2 Layer II 22.05 kHz 160k", 0xFFF5E004, 1044, 1152, 22050},
    };
    for (const auto& c : cases) {
        const auto frame = CAudioAuProvider::ParseHeader(c.header);
        ASSERT_TRUE(frame.has_value()) << c.name;
        EXPECT_EQ(frame->frameLength, c.length) << c.name;
        EXPECT_EQ(frame->samplesPerFrame, c.samples) << c.name;
        EXPECT_EQ(frame->samplingFrequency, c.frequency) << c.name;
    }
    const uint32_t refused[] = {
        0xFFF9A404,  // layer 0 (reserved)
        0xFFFD0404,  // free format
        0xFFFDF404,  // bitrate_index 15
        0xFFFDAC04,  // sampling_frequency 3
        0xFFFDA406,  // emphasis 2
        0xFFE3A404,  // 11-bit sync of the 2.5 extension
    };
    for (uint32_t header : refused)
        EXPECT_FALSE(CAudioAuProvider::ParseHeader(header).has_value()) << std::hex << header;
}

TEST(AudioAuProvider, FrameLengthsOfAc3Headers)
{
    struct Case {
        uint8_t byte;
        uint32_t length;
        int32_t frequency;
    };
    const Case cases[] = {{0x1E, 1792, 48000}, {0x40, 138, 44100}, {0x41, 140, 44100}, {0x80, 192, 32000},
                          {0x25, 2560, 48000}};
    for (const auto& c : cases) {
        const auto frame = CAc3AuProvider::ParseHeader(c.byte);
        ASSERT_TRUE(frame.has_value()) << int{c.byte};
        EXPECT_EQ(frame->frameLength, c.length) << int{c.byte};
        EXPECT_EQ(frame->samplingFrequency, c.frequency) << int{c.byte};
        EXPECT_EQ(frame->samplesPerFrame, 1536);
    }
    EXPECT_FALSE(CAc3AuProvider::ParseHeader(0xC0).has_value());  // fscod 3
    EXPECT_FALSE(CAc3AuProvider::ParseHeader(0x26).has_value());  // frmsizecod 38
}

TEST(AudioAuProvider, MpegFramesStepByTheirSamples)
{
    Fed<CAudioAuProvider> f;
    f.provider.SetStartTime(900900);
    const Bytes frame = MpegFrame(kLayer2At48k192);
    const Bytes stream = frame + frame + frame;
    FeedInBlocks(f.provider, stream, 100);
    f.provider.EndOfStream(false);
    ASSERT_EQ(f.consumer.units.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f.Unit(i).Length(), 576u);
        EXPECT_EQ(f.Unit(i).m_nPts, 900900 + 648000 * static_cast<int64_t>(i));
        EXPECT_EQ(f.Unit(i).m_nDts, f.Unit(i).m_nPts);
    }
    EXPECT_EQ(f.consumer.Concatenated(), stream);
}

TEST(AudioAuProvider, Ac3FramesInEitherByteOrderAreCutAlikeAndDeliveredInTheStandardOrder)
{
    Bytes frame = Ac3Frame(kAc3At48k448);
    frame[100] = 0x01;  // a payload byte of its own, to show where it ends up
    for (bool swapped : {false, true}) {
        const Bytes stream = swapped ? SwapWords(frame + frame) : frame + frame;
        Fed<CAc3AuProvider> f;
        FeedInBlocks(f.provider, Bytes{0x12, 0x34, 0x56} + stream, 7);  // leading junk is dropped
        f.provider.EndOfStream(false);
        ASSERT_EQ(f.consumer.units.size(), 2u) << swapped;
        EXPECT_EQ(f.Unit(0).Length(), 1792u);
        EXPECT_EQ(f.Unit(1).m_nPts - f.Unit(0).m_nPts, 864000);
        EXPECT_EQ(f.Unit(0).Data()[0], 0x0B) << swapped;
        EXPECT_EQ(f.Unit(0).Data()[1], 0x77) << swapped;
        EXPECT_EQ(f.consumer.Concatenated(), frame + frame) << swapped;
    }
}

TEST(AudioAuProvider, Ac3ByteOrderIsJudgedFrameByFrame)
{
    const Bytes frame = Ac3Frame(kAc3At48k448);
    Fed<CAc3AuProvider> f;
    FeedInBlocks(f.provider, SwapWords(frame) + frame + SwapWords(frame), 1000);
    f.provider.EndOfStream(false);
    ASSERT_EQ(f.consumer.units.size(), 3u);
    EXPECT_EQ(f.consumer.Concatenated(), frame + frame + frame);
}

TEST(AudioAuProvider, AHeaderSplitOverBlocksLeavesTheStampForTheNextFrame)
{
    const Bytes frame = MpegFrame(kLayer2At48k192);
    const Bytes stream = frame + frame + frame;
    Fed<CAudioAuProvider> f;
    // Block 1: frame 1 and the first header byte of frame 2. Block 2: the rest, stamped.
    f.provider.PutData(stream.data(), 577, 0, kNoTimeStamp);
    f.provider.PutData(stream.data() + 577, static_cast<uint32_t>(stream.size() - 577), 27000000, kNoTimeStamp);
    f.provider.EndOfStream(false);
    ASSERT_EQ(f.consumer.units.size(), 3u);
    EXPECT_EQ(f.Unit(1).m_nPts, 648000);    // counted on from frame 1
    EXPECT_EQ(f.Unit(2).m_nPts, 27000000);  // the first frame wholly in block 2 takes its stamp
    EXPECT_EQ(f.consumer.Concatenated(), stream);
}

TEST(AudioAuProvider, JunkBetweenFramesIsDroppedAndPartialFramesAtTheEnd)
{
    const Bytes frame = MpegFrame(kLayer2At48k192);
    const Bytes junk{0x00, 0xFF, 0x12, 0xFF, 0xEE};
    const Bytes stream = junk + frame + junk + frame + Bytes(frame.begin(), frame.begin() + 100);
    Fed<CAudioAuProvider> f;
    FeedInBlocks(f.provider, stream, 13);
    f.provider.EndOfStream(false);
    ASSERT_EQ(f.consumer.units.size(), 2u);
    EXPECT_EQ(f.consumer.Concatenated(), frame + frame);
    EXPECT_EQ(f.consumer.ends, 1);
}

TEST(LpcmAuProvider, FormatsGiveFrameSizesAndHeaderBytes)
{
    struct Case {
        int32_t frequency, channels, bits;
        bool dualMono;
        int32_t frameBytes;
        uint8_t byte1;
        int64_t step;
    };
    const Case cases[] = {
        {48000, 2, 16, false, 320, 0x01, 45000},
        {96000, 2, 24, false, 960, 0x91, 45000},
        {44100, 1, 20, false, 200, 0x60, 80 * 27000000LL / 44100},
        {48000, 2, 16, true, 320, 0x09, 45000},
    };
    for (const auto& c : cases) {
        Fed<CLpcmAuProvider> f;
        f.provider.SetFormat(c.frequency, c.channels, c.bits, c.dualMono);
        EXPECT_EQ(f.provider.FrameBytes(), c.frameBytes);
        EXPECT_EQ(f.provider.HeaderByte1(), c.byte1);
        const Bytes pcm(static_cast<size_t>(c.frameBytes) * 21, 0x33);
        FeedInBlocks(f.provider, pcm, 1000);
        ASSERT_EQ(f.consumer.units.size(), 21u);
        for (size_t i = 0; i < 21; ++i) {
            auto& unit = f.consumer.At<CLpcmAU>(i);
            EXPECT_EQ(unit.m_header[0], i % 20);  // frame numbers run 0 to 19, then again
            EXPECT_EQ(unit.m_header[1], c.byte1);
            EXPECT_EQ(unit.m_header[2], 0x80);
            EXPECT_EQ(unit.m_nPts, (i * 80 * (c.frequency == 96000 ? 2 : 1)) * 27000000LL / c.frequency);
        }
        EXPECT_EQ(f.consumer.At<CLpcmAU>(1).m_nPts, c.step);
    }
}

TEST(LpcmAuProvider, APartialFrameWaitsAndIsDroppedAtTheEnd)
{
    Fed<CLpcmAuProvider> f;
    f.provider.SetStartTime(900900);
    f.provider.SetFormat(48000, 2, 16, false);
    const Bytes pcm(1000, 0x44);
    f.provider.PutData(pcm.data(), 1000, kNoTimeStamp, kNoTimeStamp);
    ASSERT_EQ(f.consumer.units.size(), 3u);
    EXPECT_EQ(f.Unit(0).m_nPts, 900900);  // no stamps: the offset
    f.provider.EndOfStream(false);
    EXPECT_EQ(f.consumer.units.size(), 3u);
    EXPECT_EQ(f.consumer.ends, 1);
}

TEST(LpcmAuProvider, BlockStartStampsMoveToTheFirstByteLeft)
{
    Fed<CLpcmAuProvider> f;
    f.provider.SetFormat(48000, 2, 16, false);
    f.provider.SetBlockStartTimeStamps(true);
    const Bytes pcm(400, 0x44);
    f.provider.PutData(pcm.data(), 400, 1000000, kNoTimeStamp);  // one frame, 80 bytes pending
    // 240 bytes complete the pending frame: 60 sample pairs, 33750 ticks into this block.
    f.provider.PutData(pcm.data(), 400, 2000000, kNoTimeStamp);
    ASSERT_EQ(f.consumer.units.size(), 2u);
    f.provider.PutData(pcm.data(), 400, kNoTimeStamp, kNoTimeStamp);
    ASSERT_GE(f.consumer.units.size(), 3u);
    EXPECT_EQ(f.Unit(2).m_nPts, 2000000 + 60 * 27000000LL / 48000 - 1000000);
}

// Program streams stamp LPCM packets of 2012 bytes, which do not end on frames, at one byte or
// another of the packet: the first, or the first that an encoder's own packet began. The frames
// keep the time their samples give them; only a stamp that leaves the packet's span restarts it.
TEST(LpcmAuProvider, StampsWithinTheirPacketKeepTheSampleCount)
{
    constexpr uint32_t kPacket = 2012;  // 503 sample pairs
    constexpr int64_t kPair = 27000000 / 48000;
    struct Case {
        const char* name;
        uint32_t stampedByte;  // of each packet after the first
    };
    for (const Case c : {Case{"first byte", 0}, Case{"a later byte", 1804}, Case{"last pair", kPacket - 4}}) {
        Fed<CLpcmAuProvider> f;
        f.provider.SetFormat(48000, 2, 16, false);
        const Bytes pcm(kPacket, 0x44);
        for (int64_t p = 0; p < 10; ++p) {
            const int64_t byte = p * kPacket + (p > 0 ? c.stampedByte : 0);
            f.provider.PutData(pcm.data(), kPacket, 900000 + byte / 4 * kPair, kNoTimeStamp);
        }
        // A source that jumps a second ahead is followed.
        f.provider.PutData(pcm.data(), kPacket, 900000 + 10 * kPacket / 4 * kPair + 27000000, kNoTimeStamp);
        ASSERT_EQ(f.consumer.units.size(), 11 * kPacket / 320u) << c.name;
        for (size_t i = 0; i < 10 * kPacket / 320; ++i)
            ASSERT_EQ(f.Unit(i).m_nPts, static_cast<int64_t>(i) * 45000) << c.name << ", frame " << i;
        const size_t jumped = 10 * kPacket / 320 + 1;  // the first frame that starts in the last packet
        EXPECT_GE(f.Unit(jumped).m_nPts, 27000000 + static_cast<int64_t>(jumped) * 45000 - 45000) << c.name;
    }
}

TEST(LpcmAuProvider, DataBeforeAFormatIsRefusedWith87)
{
    Fed<CLpcmAuProvider> f;
    const uint8_t pcm[8] = {};
    try {
        f.provider.PutData(pcm, sizeof pcm, kNoTimeStamp, kNoTimeStamp);
        FAIL() << "no error";
    } catch (const CWin32Exception& e) {
        EXPECT_EQ(e.m_dwError, 87u);
    }
    f.provider.SetFormat(48000, 2, 16, false);
    f.provider.Reset();  // forgets the format
    EXPECT_THROW(f.provider.PutData(pcm, sizeof pcm, kNoTimeStamp, kNoTimeStamp), CWin32Exception);
    EXPECT_THROW(f.provider.SetFormat(0, 2, 16, false), CWin32Exception);
    EXPECT_THROW(f.provider.SetFormat(48000, 0, 16, false), CWin32Exception);
    EXPECT_TRUE(f.consumer.units.empty());
}

// The time-stamp bookkeeping that every provider shares.
TEST(AuProvider, FirstStampsAndOffsets)
{
    Fed<CLpcmAuProvider> f;
    f.provider.SetFormat(48000, 2, 16, false);
    f.provider.SetStartTime(900900);
    const Bytes pcm(320, 0);
    f.provider.PutData(pcm.data(), 320, 900000, kNoTimeStamp);
    EXPECT_EQ(f.provider.FirstPts(), 900000);
    EXPECT_EQ(f.provider.FirstDts(), 900000);
    EXPECT_EQ(f.provider.Offset(), 900900);  // no master
    f.provider.PutData(pcm.data(), 320, 5000000, 4000000);
    EXPECT_EQ(f.provider.FirstPts(), 900000);
    EXPECT_EQ(f.provider.FirstDts(), 900000);
    EXPECT_EQ(f.provider.Offset(), 900900);

    Fed<CLpcmAuProvider> none;
    none.provider.SetFormat(48000, 2, 16, false);
    none.provider.SetStartTime(900900);
    none.provider.PutData(pcm.data(), 320, kNoTimeStamp, kNoTimeStamp);
    EXPECT_EQ(none.provider.FirstPts(), 0);
    EXPECT_EQ(none.provider.FirstDts(), 0);
    EXPECT_EQ(none.provider.Offset(), 900900);
    EXPECT_EQ(none.Unit(0).m_nPts, 900900);
}

TEST(AuProvider, AMasterAnchorsTheOtherProviders)
{
    CVideoAuProvider video;
    video.SetStartTime(900900);
    Fed<CAudioAuProvider> audio;
    audio.provider.SetStartTime(900900);
    audio.provider.SetMaster(&video);
    const Bytes picture = SequenceHeader(4) + FramePicture(1);
    video.PutData(picture.data(), static_cast<uint32_t>(picture.size()), kNoTimeStamp, 4500000);
    const Bytes frame = MpegFrame(kLayer2At48k192);
    audio.provider.PutData(frame.data(), static_cast<uint32_t>(frame.size()), 4509000, kNoTimeStamp);
    EXPECT_EQ(video.SyncTime(), 4500000);
    EXPECT_EQ(video.Offset(), 900900);
    EXPECT_EQ(audio.provider.Offset(), 9000);  // the start time is not added
    audio.provider.PutData(frame.data(), static_cast<uint32_t>(frame.size()), 9000000, 8000000);
    EXPECT_EQ(audio.provider.Offset(), 9000);  // later blocks change nothing
    EXPECT_EQ(audio.provider.FirstDts(), 4509000);
    EXPECT_EQ(video.SyncTime(), 4500000);
}

TEST(AuProvider, DemuxOutputScales90kHzStampsAndForwardsTheEnd)
{
    Fed<CAudioAuProvider> f;
    const Bytes frame = MpegFrame(kLayer2At48k192);
    f.provider.GetDemuxOutput()->OnData(frame.data(), static_cast<uint32_t>(frame.size()), 3003, kNoTimeStamp);
    EXPECT_EQ(f.provider.FirstPts(), 900900);
    EXPECT_EQ(f.provider.FirstDts(), 900900);
    f.provider.GetDemuxOutput()->OnEndOfStream();
    EXPECT_EQ(f.consumer.ends, 1);

    CQueueAuConsumer queue;
    CAudioAuProvider aborted;
    aborted.SetConsumer(&queue);
    aborted.GetDemuxOutput()->OnAbort();
    EXPECT_TRUE(queue.Queue().IsAborted());
}

// The sync-time example of a program stream: video and audio first stamps 90000/93003 and 93003.
TEST(AuProvider, VideoAndAudioKeepTheirSourceRelationWhicheverArrivesFirst)
{
    struct Case {
        bool videoFirst;
        int64_t sync, videoOffset, audioOffset, pictureDts, picturePts, audioPts;
    };
    const Case cases[] = {
        {true, 27000000, 900900, 900900, 0, 900900, 900900},
        {false, 27900900, 0, 0, -900900, 0, 0},
    };
    const Bytes pictures = SequenceHeader(4) + SequenceExtension(false) + FramePicture(1) + FramePicture(2);
    const Bytes frame = MpegFrame(kLayer2At48k192);
    for (const auto& c : cases) {
        RecordingConsumer videoUnits;
        CVideoAuProvider video;
        video.SetStartTime(900900);
        video.SetConsumer(&videoUnits);
        Fed<CAudioAuProvider> audio;
        audio.provider.SetStartTime(900900);
        audio.provider.SetMaster(&video);
        auto feedVideo = [&] {
            video.GetDemuxOutput()->OnData(pictures.data(), static_cast<uint32_t>(pictures.size()), 93003, 90000);
        };
        auto feedAudio = [&] {
            audio.provider.GetDemuxOutput()->OnData(frame.data(), static_cast<uint32_t>(frame.size()), 93003,
                                                    kNoTimeStamp);
        };
        if (c.videoFirst) {
            feedVideo();
            feedAudio();
        } else {
            feedAudio();
            feedVideo();
        }
        // The audio frame waits for the picture that starts the recording, until both end.
        EXPECT_TRUE(audio.consumer.units.empty()) << c.videoFirst;
        video.EndOfStream(false);
        audio.provider.EndOfStream(false);
        EXPECT_EQ(video.SyncTime(), c.sync) << c.videoFirst;
        EXPECT_EQ(video.Offset(), c.videoOffset) << c.videoFirst;
        EXPECT_EQ(audio.provider.Offset(), c.audioOffset) << c.videoFirst;
        ASSERT_EQ(videoUnits.units.size(), 2u);
        EXPECT_EQ(videoUnits.units[0]->m_nDts, c.pictureDts) << c.videoFirst;
        EXPECT_EQ(videoUnits.units[0]->m_nPts, c.picturePts) << c.videoFirst;
        ASSERT_EQ(audio.consumer.units.size(), 1u);
        EXPECT_EQ(audio.Unit(0).m_nPts, c.audioPts) << c.videoFirst;
    }
}

// Audio that starts before the video: the frames that end before the first recorded picture is
// shown are dropped, the one under way then is kept; until the video knows that time, they wait.
TEST(AuProvider, AudioBeforeTheFirstRecordedPictureIsDropped)
{
    RecordingConsumer videoUnits;
    CVideoAuProvider video;
    video.SetStartTime(900900);
    video.SetConsumer(&videoUnits);
    Fed<CAudioAuProvider> audio;
    audio.provider.SetStartTime(900900);
    audio.provider.SetMaster(&video);
    const Bytes frame = MpegFrame(kLayer2At48k192);  // 2160 ticks of 90 kHz
    const Bytes frames = frame + frame + frame + frame;
    audio.provider.GetDemuxOutput()->OnData(frames.data(), static_cast<uint32_t>(frames.size()), 88003, kNoTimeStamp);
    const Bytes pictures = SequenceHeader(4) + SequenceExtension(false) + GopHeader() + FramePicture(1) +
                           FramePicture(2) + FramePicture(2);
    video.GetDemuxOutput()->OnData(pictures.data(), static_cast<uint32_t>(pictures.size()), 93003, 90000);
    EXPECT_TRUE(audio.consumer.units.empty());  // held: the video had not started yet
    ASSERT_NE(video.RecordingStart(), kNoTimeStamp);
    audio.provider.EndOfStream(false);
    // The picture is shown at source time 93003; the frames at 88003 and 90163 ended by then.
    ASSERT_EQ(audio.consumer.units.size(), 2u);
    const int64_t picture = video.RecordingStart();
    EXPECT_EQ(picture - audio.Unit(0).m_nPts, (93003 - 92323) * 300);
    EXPECT_EQ(audio.Unit(1).m_nPts - audio.Unit(0).m_nPts, 2160 * 300);
}

// A video that never starts (nothing but audio so far) cannot make the audio wait without end:
// what lies more than kMaxHeldSpan behind the newest frame is dropped, and the end of the stream
// lets the rest go.
TEST(AuProvider, AudioWaitingForTheVideoIsBounded)
{
    CVideoAuProvider video;
    Fed<CAudioAuProvider> audio;
    audio.provider.SetMaster(&video);
    const Bytes frame = MpegFrame(kLayer2At48k192);
    for (int64_t second = 0; second < 12; ++second)
        audio.provider.PutData(frame.data(), static_cast<uint32_t>(frame.size()), second * 27000000, kNoTimeStamp);
    EXPECT_TRUE(audio.consumer.units.empty());
    audio.provider.EndOfStream(false);
    ASSERT_EQ(audio.consumer.units.size(), 11u);
    EXPECT_EQ(audio.Unit(0).m_nPts, 27000000);
    EXPECT_EQ(audio.consumer.ends, 1);
}

// A source cut inside a frame starts with frame data, where sync bytes can look like a header:
// before the first frame, a header counts only when the next one follows where it ends.
TEST(AudioAuProvider, SyncBytesInsideTheFirstBlockAreNotAFrame)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CAuProvider>()> make;
        Bytes fake;  // a valid header whose frame length does not lead to the next header
        Bytes frame;
    };
    const Case cases[] = {
        {"MPEG audio", [] { return std::make_unique<CAudioAuProvider>(); }, MpegFrame(0xFFFD8404),
         MpegFrame(kLayer2At48k192)},
        {"AC-3", [] { return std::make_unique<CAc3AuProvider>(); }, Ac3Frame(0x10), Ac3Frame(kAc3At48k448)},
    };
    for (const Case& c : cases) {
        RecordingConsumer consumer;
        const auto provider = c.make();
        provider->SetConsumer(&consumer);
        // The rest of a cut frame: some bytes, a header whose frame would end inside the real one.
        const Bytes stream = Bytes(10, 0x00) + Bytes(c.fake.begin(), c.fake.begin() + 8) + Bytes(40, 0x00) + c.frame +
                             c.frame + c.frame;
        provider->PutData(stream.data(), static_cast<uint32_t>(stream.size()), 27000000, kNoTimeStamp);
        provider->EndOfStream(false);
        ASSERT_EQ(consumer.units.size(), 3u) << c.name;
        EXPECT_EQ(consumer.units[0]->Length(), c.frame.size()) << c.name;
        const uint8_t* first = consumer.units[0]->Data();
        EXPECT_EQ(Bytes(first, first + 6), Bytes(c.frame.begin(), c.frame.begin() + 6)) << c.name;
        EXPECT_EQ(consumer.units[0]->m_nPts, 0) << c.name;  // the block's stamp is the first frame's
    }
}

// The fixtures, fed in any block size, give the same frames: every byte once, as many as ffprobe.
struct AudioFixture {
    const char* file;
    bool ac3;
    int64_t step;
};

class AudioFixtureTest : public ::testing::TestWithParam<AudioFixture> {};

std::vector<CItemRef<CAccessUnit>> CutAudio(const AudioFixture& fixture, const Bytes& stream, size_t block)
{
    std::unique_ptr<CAuProvider> provider;
    if (fixture.ac3)
        provider = std::make_unique<CAc3AuProvider>();
    else
        provider = std::make_unique<CAudioAuProvider>();
    RecordingConsumer consumer;
    provider->SetConsumer(&consumer);
    FeedInBlocks(*provider, stream, block);
    provider->EndOfStream(false);
    return std::move(consumer.units);
}

TEST_P(AudioFixtureTest, BlockSizesGiveIdenticalFrames)
{
    const Bytes stream = ReadFixture(GetParam().file);
    ASSERT_FALSE(stream.empty());
    const auto whole = CutAudio(GetParam(), stream, stream.size());
    Bytes all;
    for (size_t i = 0; i < whole.size(); ++i) {
        all.insert(all.end(), whole[i]->Data(), whole[i]->Data() + whole[i]->Length());
        EXPECT_EQ(whole[i]->m_nPts, static_cast<int64_t>(i) * GetParam().step);
    }
    EXPECT_EQ(all, stream);
    for (size_t block : {1, 7, 4096}) {
        const auto cut = CutAudio(GetParam(), stream, block);
        ASSERT_EQ(cut.size(), whole.size()) << block;
        for (size_t i = 0; i < cut.size(); ++i) {
            ASSERT_EQ(Bytes(cut[i]->Data(), cut[i]->Data() + cut[i]->Length()),
                      Bytes(whole[i]->Data(), whole[i]->Data() + whole[i]->Length()))
                << block << " " << i;
            EXPECT_EQ(cut[i]->m_nPts, whole[i]->m_nPts);
        }
    }
    if (HaveFfmpeg()) {
        const std::string packets = RunCommand("ffprobe -v error -show_entries packet=size -of csv=p=0 '" +
                                               FixturePath(GetParam().file) + "' | wc -l").output;
        EXPECT_EQ(std::stoul(packets), whole.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AudioFixtureTest,
                         ::testing::Values(AudioFixture{"tone.mp2", false, 648000},
                                           AudioFixture{"tone_mono.mp2", false, 648000},
                                           AudioFixture{"tone.ac3", true, 864000}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

}  // namespace

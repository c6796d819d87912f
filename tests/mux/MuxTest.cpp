#include <gtest/gtest.h>

#include <algorithm>

#include "MuxTestSupport.h"
#include "PackFields.h"
#include "VroCheck.h"
#include "format/SequenceHeader.h"
#include "mux/Mux.h"

namespace {

constexpr uint32_t kMuxFailed = static_cast<uint32_t>(RTAV_E_MUX_FAILED);

Synthetic::Stream Video(int frames = 45)
{
    Synthetic::VideoShape shape;
    shape.frames = frames;
    return Synthetic::Video(shape);
}

// The length is given in video frames, so Audio(n) lasts as long as n pictures at 29.97 frames per
// second.
Synthetic::Stream Audio(int frames = 45)
{
    Synthetic::AudioShape shape;
    shape.duration = frames * Synthetic::kFrame2997;
    return Synthetic::AudioFrames(shape);
}

// One pass as the VOB code runs it: prepare, mode 4, output, video then audio.
struct Pass {
    // The order of the members matters: the streams take the addresses of the inputs, and mux is
    // given the streams and the output. Members are destroyed in reverse, so mux goes first, while
    // all it was given still exists.
    SyntheticInput videoInput{Video()};
    SyntheticInput audioInput{Audio()};
    CVideoMuxStream video{&videoInput, NtscMpeg2Video()};
    CAudioMuxStream audio{&audioInput, StereoMp2Audio()};
    MemoryOutputStream output;
    CountingProgress progress;
    CMux mux{BuiltComponent()};

    // otherAudio takes the place of the pass's own audio stream and must live until Run has
    // returned.
    explicit Pass(bool withVideo = true, CMuxStream* otherAudio = nullptr,
                  CMux::Writing writing = CMux::Writing::InCall)
    {
        mux.Prepare();
        mux.SetMode(MUX_MODE_VOBU_TABLE);
        mux.SetOutput(&output, writing);
        if (withVideo)
            mux.AddStream(&video);
        mux.AddStream(otherAudio ? otherAudio : &audio);
    }
    uint32_t Run() { return RunError([&] { mux.Run(&progress); }); }
};

TEST(Mux, RunsAPassThatLeavesItsVobuTable)
{
    Pass p;
    ASSERT_EQ(p.Run(), 0u);
    const _tagMuxVobuTable* table = p.mux.GetVobuTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count, 3u);
    // The table has one entry more than it has VOBUs: with a count of 3, entries 0 to 2 start the
    // VOBUs and entry 3 marks the end of the VOB, in packs of 2048 bytes.
    EXPECT_EQ(table->entries[table->count].startPack * 2048u, p.output.bytes.size());
    const VroCheck::Report report = VroCheck::CheckVob(p.output.bytes);
    EXPECT_TRUE(report.ok()) << report.Describe();
    // One report per video answer, the end-of-stream answer included.
    const int answers = static_cast<int>(p.videoInput.m_stream.units.size()) + 1;
    EXPECT_EQ(p.progress.reports, answers);
    EXPECT_EQ(p.progress.last, answers);
    EXPECT_EQ(p.mux.GetPictureCount(), answers);
    // Release drops the table, so everything needed from it must be read before.
    p.mux.Release();
    EXPECT_EQ(p.mux.GetVobuTable(), nullptr);
}

TEST(Mux, WithoutStreamsOrVideoItFailsBeforeTheComponentStarts)
{
    Pass audioOnly(false);
    EXPECT_EQ(audioOnly.Run(), kMuxFailed);
    // No call and no write: the pass is refused before a source is read or the output touched.
    EXPECT_EQ(audioOnly.audioInput.calls, 0);
    EXPECT_EQ(audioOnly.output.writes, 0);

    CMux empty(BuiltComponent());
    empty.Prepare();
    EXPECT_EQ(RunError([&] { empty.Run(nullptr); }), kMuxFailed);
}

TEST(Mux, AProgressAnswerOf0AtTheTenthPictureAborts)
{
    Pass p;
    p.progress.stopAt = 10;
    EXPECT_EQ(p.Run(), static_cast<uint32_t>(RTAV_E_ABORTED));
    EXPECT_EQ(p.progress.reports, 10);
    EXPECT_EQ(p.mux.GetPictureCount(), 10);
}

// Answers 0 at the first report that repeats the count before it: one made while the pass
// worked without completing a picture. Counts the output's writes up to there.
class StopWhenNoPictureCompletes : public IMuxProgressCallback {
public:
    explicit StopWhenNoPictureCompletes(const MemoryOutputStream& output) : m_output(output) {}
    int Report(int count) override
    {
        ++reports;
        // writesAtAbort is also the flag for the abort. It is set once, at the first repeated
        // count, and from then on each report answers 0.
        if (count == m_last && writesAtAbort < 0)
            writesAtAbort = m_output.writes;
        m_last = count;
        return writesAtAbort < 0;
    }
    int reports = 0;
    int writesAtAbort = -1;

private:
    const MemoryOutputStream& m_output;
    // No picture count is -1, so the first report cannot pass for a repeat.
    int m_last = -1;
};

// Audio that runs on for tens of MiB after the last picture keeps the component writing
// without a picture to report: the progress function still hears of that work, and an answer of
// 0 ends the pass at that write.
TEST(Mux, AnAbortIsSeenWhileTheComponentWritesNoPicture)
{
    RtavAudioInfo lpcm = StereoMp2Audio();
    lpcm.kind = RTAV_AUDIO_LPCM;
    lpcm.bitsPerSample = 16;
    lpcm.bitRate = 1536000;
    Synthetic::AudioShape tail;
    tail.kind = Synthetic::Audio::Lpcm;
    tail.duration = 100 * Ps::kClock;
    SyntheticInput audioInput{Synthetic::AudioFrames(tail)};
    // The audio must span several report intervals, or the pass could end without a report that
    // falls between pictures.
    ASSERT_GT(audioInput.m_stream.Bytes(), 4 * CMux::kReportBytes);
    CAudioMuxStream audio{&audioInput, lpcm};
    Pass p(true, &audio);
    // The video stream refers to videoInput by address, so the units can still be exchanged here,
    // before Run. Two pictures leave nearly all of the pass to the audio.
    p.videoInput.m_stream = Video(2);
    StopWhenNoPictureCompletes progress(p.output);
    EXPECT_EQ(RunError([&] { p.mux.Run(&progress); }), static_cast<uint32_t>(RTAV_E_ABORTED));
    ASSERT_GE(progress.writesAtAbort, 0) << "no report while the audio was written";
    EXPECT_EQ(p.output.writes, progress.writesAtAbort) << "written on after the abort";
}

// A picture that its decoder buffer cannot hold is damage the component refuses before it
// writes anything of it; the pass fails with the code for a damaged source.
TEST(Mux, APictureLargerThanItsDecoderBufferIsRefused)
{
    Synthetic::VideoShape shape;
    shape.frames = 30;
    Pass p;
    p.videoInput.m_stream = Synthetic::Video(shape);
    std::vector<uint8_t>& picture = p.videoInput.m_stream.data[20];
    // One byte over the limit, the smallest size that has to be refused.
    Synthetic::Fill(picture, Video::DecoderBufferSize(2, 2, 2) + 1, 7);
    // The unit carries its own length, which must follow the enlarged data. Unit 20, counted from
    // 0, is the 21st answer, hence the 21 calls below.
    p.videoInput.m_stream.units[20].length = static_cast<uint32_t>(picture.size());
    EXPECT_EQ(p.Run(), static_cast<uint32_t>(RTAV_E_SOURCE_DAMAGED));
    EXPECT_EQ(p.videoInput.calls, 21) << "the pass stops at the picture";
}

// Written by a thread of the pass's own, the movie gets the same bytes, in several runs.
TEST(Mux, WritingInTheBackgroundGivesTheSameBytes)
{
    Pass inCall;
    Pass inBackground(true, nullptr, CMux::Writing::InBackground);
    // One recording time for both, which the RDI packs carry: the clock may pass a second between.
    constexpr RtavSystemTime kRecorded{2026, 12, 5, 18, 11, 56, 23, 0};
    for (Pass* p : {&inCall, &inBackground}) {
        p->mux.SetRecordingTime(kRecorded);
        p->videoInput.m_stream = Video(300);
        p->audioInput.m_stream = Audio(300);
        ASSERT_EQ(p->Run(), 0u);
    }
    // More than one write shows that the movie was long enough to be handed over in pieces; the
    // equal counts show that both ways cut it into the same number.
    EXPECT_GT(inBackground.output.writes, 1);
    EXPECT_EQ(inBackground.output.writes, inCall.output.writes);
    EXPECT_TRUE(inBackground.output.bytes == inCall.output.bytes);
    const _tagMuxVobuTable* table = inBackground.mux.GetVobuTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(inBackground.output.bytes.size(), table->entries[table->count].startPack * 2048u);
}

TEST(Mux, OutputFailuresEndThePassWithTheirCode)
{
    struct Case {
        const char* name;
        int shortAt, throwAt;
        uint32_t throwCode, expected;
    };
    // A short write and an exception without a Win32 code both become the general failure. A coded
    // one keeps its code: 112, disk full, comes out as 112.
    const Case cases[] = {
        {"short write", 1, -1, 0, kMuxFailed},
        {"disk full", -1, 1, 112, 112},
        {"foreign exception", -1, 1, 0, kMuxFailed},
        {"disk full later", -1, 3, 112, 112},
    };
    for (const CMux::Writing writing : {CMux::Writing::InCall, CMux::Writing::InBackground}) {
        for (const Case& c : cases) {
            Pass p(true, nullptr, writing);
            // Long enough for at least three writes, since the last case fails at the third.
            p.videoInput.m_stream = Video(300);
            p.audioInput.m_stream = Audio(300);
            p.output.shortAtWrite = c.shortAt;
            p.output.throwAtWrite = c.throwAt;
            p.output.throwCode = c.throwCode;
            const bool background = writing == CMux::Writing::InBackground;
            EXPECT_EQ(p.Run(), c.expected) << c.name << (background ? " in the background" : "");
            // The unused one of the two positions is -1, so the larger is the write that failed:
            // -1 and 3 give 3 writes, the failed one included.
            EXPECT_EQ(p.output.writes, std::max(c.shortAt, c.throwAt))
                << c.name << (background ? " in the background" : "") << ": nothing is written after the failure";
        }
    }
}

TEST(Mux, InputFailuresAreRaisedAfterTheComponentReturns)
{
    struct Case {
        const char* name;
        int failAt, throwAt;
        uint32_t throwCode, expected;
    };
    // A Win32 code thrown by the source, such as the device error 1117, reaches the caller
    // unchanged; a refusal or a foreign exception becomes the input failure code.
    const Case cases[] = {
        {"source answers 0", 20, -1, 0, static_cast<uint32_t>(RTAV_E_INPUT_FAILED)},
        {"read error", -1, 20, 1117, 1117},
        {"foreign exception", -1, 20, 0, static_cast<uint32_t>(RTAV_E_INPUT_FAILED)},
    };
    for (const Case& c : cases) {
        Pass p;
        p.videoInput.failAtCall = c.failAt;
        p.videoInput.throwAtCall = c.throwAt;
        p.videoInput.throwCode = c.throwCode;
        EXPECT_EQ(p.Run(), c.expected) << c.name;
        EXPECT_EQ(p.videoInput.calls, 20) << c.name << ": the failed stream is not asked again";
        // Calls 1 to 19 each bring a picture and a report; the 20th fails and brings none.
        EXPECT_EQ(p.progress.reports, 19) << c.name;
    }
}

TEST(Mux, TwoPassesReuseTheComponentWithClearedState)
{
    Pass first;
    first.progress.stopAt = 10;
    EXPECT_EQ(first.Run(), static_cast<uint32_t>(RTAV_E_ABORTED));
    // The aborted pass is still alive here, so its CMux and the new one exist side by side over
    // the same library.
    Pass second;
    EXPECT_TRUE(BuiltComponent().IsLoaded());
    EXPECT_EQ(second.Run(), 0u);
    EXPECT_EQ(second.mux.GetError(), 0u);
    EXPECT_EQ(second.progress.reports, static_cast<int>(second.videoInput.m_stream.units.size()) + 1);
    EXPECT_TRUE(VroCheck::CheckVob(second.output.bytes).ok());
}

TEST(Mux, StreamsOfOneKindAreNumberedInOrder)
{
    Pass p;
    SyntheticInput secondInput{Audio()};
    CAudioMuxStream second{&secondInput, StereoMp2Audio()};
    // The constructor of Pass has already added its own audio, so this stream is the second: the
    // VOB carries 0xC0 and 0xC1 although both descriptors say 0xC0.
    p.mux.AddStream(&second);
    ASSERT_EQ(p.Run(), 0u);
    const VroCheck::Report report = VroCheck::CheckVob(p.output.bytes);
    EXPECT_TRUE(report.ok()) << report.Describe();
    EXPECT_EQ(report.streams.count(0xC0), 1u);
    EXPECT_EQ(report.streams.count(0xC1), 1u);
    EXPECT_EQ(p.audio.m_desc.streamId, 0xC0u);  // the stream's own descriptor stays as built
    EXPECT_EQ(second.m_desc.streamId, 0xC0u);
}

TEST(Mux, TheOptionBlockGoesWithMpeg2VideoOnly)
{
    // The stand-in keeps one context and notes in it the option value it was configured with.
    CMuxDll fake(L"libfake_tolvane.so", std::wstring(MUX_FAKES_DIR L"/beside/"));
    fake.Load();
    _tagMuxConfig probe{};
    const _tagMuxContext* context = fake.Initialize(&probe);
    ASSERT_NE(context, nullptr);
    for (int version : {1, 2}) {
        SyntheticInput input{Video()};
        RtavVideoInfo info = NtscMpeg2Video();
        info.mpegVersion = version;
        CVideoMuxStream video(&input, info);
        CMux mux(fake);
        mux.Prepare();
        mux.SetMode(MUX_MODE_VOBU_TABLE);
        mux.AddStream(&video);
        EXPECT_EQ(RunError([&] { mux.Run(nullptr); }), 0u);
        EXPECT_EQ(reinterpret_cast<intptr_t>(context->reserved12), version == 2 ? 100 : 0) << version;
    }
}

}  // namespace

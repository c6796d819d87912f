// Audio whose time stamps do not follow on from frame to frame: two sources joined without a
// gap, an encoder whose frames overlap by a few milliseconds, a stretch of silence left out. A
// frame written without a time stamp of its own is decoded when the frames before it end, so
// the multiplexer must fill the decoder buffer by that time, not by the frame's own.
#include <gtest/gtest.h>

#include <string>

#include "FrameClock.h"
#include "MuxHarness.h"
#include "PackFields.h"
#include "VroCheck.h"

namespace {

using Synthetic::Audio;

struct StepCase {
    const char* name;
    Audio audio;
    int64_t step;  // 27 MHz, added to the time of every frame from the step on
};

class AudioTimeStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(AudioTimeStep, KeepsTheDecoderBufferModelAndTheSourceTimes)
{
    const StepCase& c = GetParam();
    Synthetic::VideoShape shape;
    Synthetic::Stream video = Synthetic::Video(shape);
    Synthetic::AudioShape audioShape;
    audioShape.kind = c.audio;
    audioShape.duration = shape.frames * shape.frameTicks;
    Synthetic::Stream audio = Synthetic::AudioFrames(audioShape);
    // Every 40th frame steps, so that the steps fall at every place in a packet.
    for (size_t i = 0; i < audio.units.size(); ++i)
        audio.units[i].pts = audio.units[i].dts = audio.units[i].pts + static_cast<int64_t>(i / 40) * c.step;
    MemoryOutput out;
    const PassResult pass = RunPass({Synthetic::VideoDesc(video), Synthetic::AudioDesc(audio, c.audio)}, out);
    ASSERT_EQ(pass.result, MUX_OK);

    const VroCheck::Report report = VroCheck::CheckVob(out.bytes);
    EXPECT_TRUE(report.ok()) << report.Describe();

    // Each time stamp written is the source's time of the frame it names, on the pass's clock.
    const int64_t shift = Ps::kClock / 4 - video.units.front().dts;
    const uint8_t id = c.audio == Audio::Mpeg ? 0xC0 : Ps::kPrivateStream1;
    size_t stamps = 0;
    for (size_t at = 0; at + Ps::kPackSize <= out.bytes.size(); at += Ps::kPackSize) {
        const uint8_t* p = out.bytes.data() + at + Ps::kPackHeaderSize + (out.bytes[at + 13] & 7);
        if (p[3] != id || !(p[7] & 0x80))
            continue;
        const int64_t pts = Ps::LoadTimeStamp(p + 9);  // 90 kHz
        bool found = false;
        for (const _tagMuxAccessUnit& u : audio.units)
            found |= pts == (u.pts + shift) / 300;
        EXPECT_TRUE(found) << "a time stamp of " << pts << " (90 kHz) in pack " << at / Ps::kPackSize;
        ++stamps;
    }
    EXPECT_GT(stamps, audio.units.size() / 10);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, AudioTimeStep,
    ::testing::Values(StepCase{"Mp2Overlaps10ms", Audio::Mpeg, -270000},
                      StepCase{"Mp2Overlaps1ms", Audio::Mpeg, -27000},
                      StepCase{"Ac3Overlaps10ms", Audio::Ac3, -270000},
                      StepCase{"LpcmOverlaps1ms", Audio::Lpcm, -27000},
                      StepCase{"Mp2Gap10ms", Audio::Mpeg, 270000},
                      StepCase{"Ac3Gap10ms", Audio::Ac3, 270000},
                      StepCase{"LpcmGap1ms", Audio::Lpcm, 27000}),
    [](const auto& info) { return std::string(info.param.name); });

// The samples since the last stamp count at 27 MHz, rounded down once for all of them as a
// decoder counts them, not frame by frame; a change of rate goes on from where the frames end.
TEST(FrameClock, CountsTheSamplesSinceTheLastStamp)
{
    CFrameClock clock;
    EXPECT_EQ(clock.Next(), CFrameClock::kUnknown);
    clock.Count(1152, 44100);
    EXPECT_EQ(clock.Next(), CFrameClock::kUnknown) << "no stamp yet";
    clock.Restart(1000);
    EXPECT_EQ(clock.Next(), 1000);
    clock.Count(1152, 44100);
    EXPECT_EQ(clock.Next(), 1000 + 705306);  // 1152 / 44100 s = 705306.12 ticks
    for (int i = 1; i < 9; ++i)
        clock.Count(1152, 44100);
    EXPECT_EQ(clock.Next(), 1000 + 6347755);  // 6347755.10, not 9 frames of 705306
    clock.Count(1152, 48000);
    EXPECT_EQ(clock.Next(), 1000 + 6347755 + 648000);
    clock.Count(0, 0);  // a frame that cannot be read
    EXPECT_EQ(clock.Next(), CFrameClock::kUnknown);
    clock.Restart(5000);
    clock.Count(1536, 48000);
    EXPECT_EQ(clock.Next(), 5000 + 864000);
}

// Audio frames handed over without a time (INT64_MAX) follow on from the frames before them: the
// pass writes what it writes when every frame has the time its place in the stream gives.
TEST(AudioTimeStamps, AFrameWithoutATimeFollowsOnFromTheFramesBefore)
{
    const auto multiplexed = [](bool everyTime) {
        Synthetic::VideoShape shape;
        Synthetic::Stream video = Synthetic::Video(shape);
        Synthetic::AudioShape audioShape;
        audioShape.duration = shape.frames * shape.frameTicks;
        Synthetic::Stream audio = Synthetic::AudioFrames(audioShape);
        for (size_t i = 0; i < audio.units.size(); ++i)
            if (!everyTime && i % 10 != 0)
                audio.units[i].pts = audio.units[i].dts = INT64_MAX;
        MemoryOutput out;
        EXPECT_EQ(RunPass({Synthetic::VideoDesc(video), Synthetic::AudioDesc(audio, Audio::Mpeg)}, out).result, MUX_OK);
        return out.bytes;
    };
    const std::vector<uint8_t> some = multiplexed(false);
    const VroCheck::Report report = VroCheck::CheckVob(some);
    EXPECT_TRUE(report.ok()) << report.Describe();
    EXPECT_TRUE(some == multiplexed(true));
}

}  // namespace

// The component's C interface: which configurations it refuses, how a pass ends, and VOBUs of
// long groups of pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include "MuxHarness.h"
#include "PackFields.h"
#include "VroCheck.h"

namespace {

using Synthetic::Audio;

struct SmallPass {
    Synthetic::Stream video;
    Synthetic::Stream audio;
    SmallPass(int frames = 40, int gop = 15)
    {
        Synthetic::VideoShape shape;
        shape.frames = frames;
        shape.gop = gop;
        video = Synthetic::Video(shape);
        Synthetic::AudioShape a;
        a.duration = frames * Synthetic::kFrame2997;
        audio = Synthetic::AudioFrames(a);
    }
    std::vector<_tagMuxStreamDesc> Descs()
    {
        return {Synthetic::VideoDesc(video), Synthetic::AudioDesc(audio, Audio::Mpeg)};
    }
};

struct ConfigCase {
    const char* name;
    std::function<void(_tagMuxConfig&, std::vector<_tagMuxStreamDesc>&)> spoil;
};

TEST(MuxInitialize, RefusesConfigurationsItCannotWrite)
{
    const ConfigCase cases[] = {
        {"signature", [](auto& c, auto&) { c.signature = 0; }},
        {"pack size", [](auto& c, auto&) { c.packSize = 2324; }},
        {"no output", [](auto& c, auto&) { c.output = nullptr; }},
        {"no streams", [](auto& c, auto&) { c.streamCount = 0; }},
        {"audio only", [](auto&, auto& d) { d[0] = d[1]; }},
        {"two videos", [](auto&, auto& d) { d[1] = d[0]; }},
        {"no input", [](auto&, auto& d) { d[1].input = nullptr; }},
        {"sub-picture", [](auto&, auto& d) { d[1].streamId = 0x20; }},
        {"video buffer 0", [](auto&, auto& d) { d[0].bufferSize = 0; }},
        {"LPCM without payload", [](auto&, auto& d) { d[1].streamId = 0xA0; d[1].lpcmPayloadPerPack = 0; }},
        {"LPCM payload too large", [](auto&, auto& d) { d[1].streamId = 0xA0; d[1].lpcmPayloadPerPack = 2014; }},
    };
    for (const ConfigCase& k : cases) {
        SmallPass p;
        std::vector<_tagMuxStreamDesc> descs = p.Descs();
        _tagMuxConfig config = Synthetic::Config(descs.data(), 2, &MemoryOutput::Write);
        k.spoil(config, descs);
        EXPECT_EQ(mux_initialize(&config), nullptr) << k.name;
        EXPECT_EQ(p.video.calls + p.audio.calls, 0) << k.name;
    }
    EXPECT_EQ(mux_initialize(nullptr), nullptr);
}

TEST(MuxEncode, PullsEachStreamToItsEndOnceAndRunsOnce)
{
    SmallPass p;
    std::vector<_tagMuxStreamDesc> descs = p.Descs();
    _tagMuxConfig config = Synthetic::Config(descs.data(), 2, &MemoryOutput::Write);
    config.option = nullptr;  // MPEG-1 video passes none
    MemoryOutput out;
    _tagMuxContext* context = mux_initialize(&config);
    ASSERT_NE(context, nullptr);
    context->owner = &out;
    EXPECT_EQ(mux_encode(context), MUX_OK);
    EXPECT_EQ(p.video.calls, static_cast<int>(p.video.units.size()) + 1);
    EXPECT_EQ(p.audio.calls, static_cast<int>(p.audio.units.size()) + 1);
    EXPECT_EQ(mux_encode(context), MUX_E_ALREADY_RUN);
    EXPECT_EQ(mux_deinitialize(context), MUX_OK);
    EXPECT_EQ(mux_deinitialize(context), MUX_E_CONTEXT);
    EXPECT_EQ(mux_encode(context), MUX_E_CONTEXT);
}

TEST(MuxEncode, AShortWriteStopsThePassAndNothingFollowsIt)
{
    SmallPass p(300);
    MemoryOutput out;
    out.shortAtCall = 1;
    const PassResult pass = RunPass(p.Descs(), out);
    EXPECT_EQ(pass.result, MUX_E_OUTPUT);
    EXPECT_EQ(out.runs.size(), 2u);
    EXPECT_EQ(out.bytes.size(), size_t{out.runs[0]} + out.runs[1] - 1);
}

// Keeps every run's address and a copy of its bytes, and checks at each call that the runs
// handed over in the kept calls before it are still as they were.
struct KeptRunsOutput {
    uint32_t kept = 0;
    std::vector<std::pair<const uint8_t*, std::vector<uint8_t>>> runs;
    int changed = 0;  // earlier runs found changed

    static int MUX_CALL Write(void* context)
    {
        auto* c = static_cast<_tagMuxContext*>(context);
        auto* out = static_cast<KeptRunsOutput*>(c->owner);
        out->Check();
        out->runs.emplace_back(c->outputData, std::vector<uint8_t>(c->outputData, c->outputData + c->outputLength));
        return static_cast<int>(c->outputLength);
    }
    void Check()
    {
        for (size_t i = runs.size() - std::min<size_t>(runs.size(), kept - 1); i < runs.size(); ++i)
            changed += !std::equal(runs[i].second.begin(), runs[i].second.end(), runs[i].first);
    }
};

// The runs it keeps let the host write them in the background: none is touched while the next
// keptRuns - 1 are handed over, nor after the last until the context is released.
TEST(MuxEncode, KeepsEachRunWhileTheNextOnesAreHandedOver)
{
    SmallPass p(600);
    std::vector<_tagMuxStreamDesc> descs = p.Descs();
    _tagMuxConfig config = Synthetic::Config(descs.data(), 2, &KeptRunsOutput::Write);
    KeptRunsOutput out;
    _tagMuxContext* context = mux_initialize(&config);
    ASSERT_NE(context, nullptr);
    EXPECT_GE(config.keptRuns, 2u);
    out.kept = config.keptRuns;
    context->owner = &out;
    EXPECT_EQ(mux_encode(context), MUX_OK);
    out.Check();
    ASSERT_GT(out.runs.size(), size_t{config.keptRuns});
    EXPECT_EQ(out.changed, 0);
    std::set<const uint8_t*> addresses;
    for (const auto& run : out.runs)
        addresses.insert(run.first);
    EXPECT_EQ(addresses.size(), size_t{config.keptRuns}) << "the runs take turns";
    mux_deinitialize(context);
}

TEST(MuxEncode, ModesOtherThanTheTableLeaveNone)
{
    SmallPass p;
    std::vector<_tagMuxStreamDesc> descs = p.Descs();
    _tagMuxConfig config = Synthetic::Config(descs.data(), 2, &MemoryOutput::Write);
    config.mode = 1;
    MemoryOutput out;
    _tagMuxContext* context = mux_initialize(&config);
    ASSERT_NE(context, nullptr);
    context->owner = &out;
    EXPECT_EQ(mux_encode(context), MUX_OK);
    EXPECT_EQ(context->vobuTable, nullptr);
    EXPECT_FALSE(out.bytes.empty());
    mux_deinitialize(context);
}

// A GOP longer than 63 fields is cut at reference pictures, within both limits of the time map.
TEST(MuxEncode, LongGroupsSplitAtReferencePictures)
{
    Synthetic::VideoShape shape;
    shape.frames = 241;
    shape.gop = 120;
    shape.bitRate = 9000000;
    Synthetic::Stream video = Synthetic::Video(shape);
    Synthetic::AudioShape a;
    a.duration = shape.frames * shape.frameTicks;
    Synthetic::Stream audio = Synthetic::AudioFrames(a);
    MemoryOutput out;
    const PassResult pass = RunPass({Synthetic::VideoDesc(video), Synthetic::AudioDesc(audio, Audio::Mpeg)}, out);
    ASSERT_EQ(pass.result, MUX_OK);
    const VroCheck::Report report = VroCheck::CheckVob(out.bytes);
    EXPECT_TRUE(report.ok()) << report.Describe();
    ASSERT_GT(pass.table.size(), 6u);
    for (size_t i = 0; i + 1 < pass.table.size(); ++i) {
        const int64_t fields = int64_t{pass.table[i + 1].startTime - pass.table[i].startTime} * 300 / 450450;
        EXPECT_LE(fields, 63) << "VOBU " << i;
        if (i + 2 < pass.table.size()) {  // the last GOP holds three pictures
            EXPECT_GE(fields, 30) << "VOBU " << i;
        }
        EXPECT_LE(pass.table[i + 1].startPack - pass.table[i].startPack, 1023u) << "VOBU " << i;
    }
    // Each VOBU after a cut begins with a P picture: no I picture, reference byte 0.
    int withoutIntra = 0;
    for (size_t i = 0; i + 1 < pass.table.size(); ++i)
        withoutIntra += pass.table[i].referenceInfo == 0;
    EXPECT_GT(withoutIntra, 0);
}

// Streams faster than the mux rate: every byte still goes out, with SCR at the full rate.
TEST(MuxEncode, OverloadWritesEveryByteAtTheFullRate)
{
    Synthetic::VideoShape shape;
    shape.frames = 60;
    shape.bitRate = 14000000;
    Synthetic::Stream video = Synthetic::Video(shape);
    MemoryOutput out;
    const PassResult pass = RunPass({Synthetic::VideoDesc(video)}, out);
    ASSERT_EQ(pass.result, MUX_OK);
    VroCheck::Options options;
    options.keepVideo = true;
    const VroCheck::Report report = VroCheck::CheckVob(out.bytes, options);
    EXPECT_EQ(report.video, video.Concatenated());
    // Once the first picture has left the buffer, packs follow back to back: the clock no longer
    // waits for room.
    const int64_t firstDts = Ps::kClock / 4;
    int64_t before = 0;
    for (size_t at = Ps::kPackSize; at < out.bytes.size(); at += Ps::kPackSize) {
        const int64_t scr = Ps::LoadScr(out.bytes.data() + at + 4);
        if (before >= firstDts) {
            ASSERT_LE(scr - before, Ps::TicksForPacks(1)) << "pack " << at / Ps::kPackSize;
        }
        before = scr;
    }
}

}  // namespace

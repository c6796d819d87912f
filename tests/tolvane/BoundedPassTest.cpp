// Every pass ends, and writes no more than its input fills: headers longer than a packet, units
// larger than their buffer, and the guard that stops a pass that writes without end.
#include <gtest/gtest.h>

#include <algorithm>

#include "MuxHarness.h"
#include "PackFields.h"
#include "PassGuard.h"
#include "VroCheck.h"

namespace {

using Synthetic::Audio;

// The most packs a sound pass over these streams writes: full packs of its bytes, and for each
// unit a pack its end leaves part empty and an RDI pack.
uint64_t SoundBound(const std::vector<const Synthetic::Stream*>& streams)
{
    uint64_t packs = 16;
    for (const Synthetic::Stream* s : streams)
        packs += s->Bytes() / 2000 + 2 * s->units.size();
    return packs;
}

struct Streams {
    Synthetic::Stream video;
    Synthetic::Stream audio;
    explicit Streams(int frames = 45, int gop = 15)
    {
        Synthetic::VideoShape shape;
        shape.frames = frames;
        shape.gop = gop;
        video = Synthetic::Video(shape);
        Synthetic::AudioShape a;
        a.duration = frames * shape.frameTicks;
        audio = Synthetic::AudioFrames(a);
    }
    PassResult Run(MemoryOutput& out)
    {
        // A pass that runs away fills the output's limit and fails, rather than running on.
        out.limit = SoundBound({&video, &audio}) * Ps::kPackSize;
        return RunPass({Synthetic::VideoDesc(video), Synthetic::AudioDesc(audio, Audio::Mpeg)}, out);
    }
};

// Headers before a picture (user data here, junk in a damaged or cut source) that one packet
// cannot hold run on over packets: the pass writes every byte once and ends.
TEST(BoundedPass, HeadersLongerThanAPacketRunOnOverPackets)
{
    for (int group : {0, 1, 2}) {  // the source's first picture, the next groups' first
        for (size_t bytes : {1990u, 2100u, 5000u, 60000u}) {
            SCOPED_TRACE("group " + std::to_string(group) + ", " + std::to_string(bytes) + " bytes");
            Streams s;
            size_t unit = 0;
            for (int g = 0; g < group; ++g)
                while (!(s.video.units[++unit].pictureFlags & MUX_AU_GOP_HEADER)) {
                }
            Synthetic::InsertUserData(s.video, unit, bytes);
            MemoryOutput out;
            const PassResult pass = s.Run(out);
            ASSERT_EQ(pass.result, MUX_OK);
            VroCheck::Options options;
            options.keepVideo = true;
            options.keepUnitSizes = true;
            const VroCheck::Report report = VroCheck::CheckVob(out.bytes, options);
            EXPECT_TRUE(report.ok()) << report.Describe();
            EXPECT_EQ(report.video, s.video.Concatenated());
            ASSERT_EQ(report.streams.at(0xE0).unitSizes.size(), s.video.units.size());
            EXPECT_EQ(report.streams.at(0xE0).unitSizes[unit], s.video.data[unit].size());
            EXPECT_EQ(pass.table.back().startPack, report.packs);
        }
    }
}

// A unit that its decoder buffer cannot hold can never be whole at its decoding time: the pass
// stops at it, asking its stream for nothing more.
TEST(BoundedPass, AUnitLargerThanItsBufferStopsThePass)
{
    for (bool video : {true, false}) {
        SCOPED_TRACE(video ? "video" : "audio");
        Streams s;
        Synthetic::Stream& damaged = video ? s.video : s.audio;
        const uint32_t buffer = video ? Synthetic::VideoDesc(s.video).bufferSize
                                      : Synthetic::AudioDesc(s.audio, Audio::Mpeg).bufferSize;
        Synthetic::Fill(damaged.data[5], buffer + 1, 3);
        damaged.units[5].length = buffer + 1;
        MemoryOutput out;
        EXPECT_EQ(s.Run(out).result, MUX_E_UNIT_TOO_LARGE);
        EXPECT_EQ(damaged.calls, 6);
        // A unit as large as the buffer is no damage.
        Streams whole;
        Synthetic::Stream& full = video ? whole.video : whole.audio;
        Synthetic::Fill(full.data[5], buffer, 3);
        full.data[5].resize(buffer);
        full.units[5].length = buffer;
        MemoryOutput fine;
        EXPECT_EQ(whole.Run(fine).result, MUX_OK);
    }
}

TEST(PassGuard, AllowsWhatTheUnitsFillAndStopsFarBeyond)
{
    CPassGuard guard;
    EXPECT_TRUE(guard.Allows(CPassGuard::kSlack));
    EXPECT_FALSE(guard.Allows(CPassGuard::kSlack + 1));
    guard.Admit(100000, 2000);  // 50 full packs
    EXPECT_EQ(guard.Allowed(), CPassGuard::kSlack + 2 * (50 + CPassGuard::kPacksAroundUnit));
    guard.Admit(1, 0);  // a stream whose packs carry nothing is counted a byte a pack
    EXPECT_TRUE(guard.Allows(CPassGuard::kSlack + 2 * (50 + 1 + 2 * CPassGuard::kPacksAroundUnit)));
    EXPECT_FALSE(guard.Allows(CPassGuard::kSlack + 2 * (50 + 1 + 2 * CPassGuard::kPacksAroundUnit) + 1));
}

// Passes that write many packs for few bytes, as sound ones may, stay well inside the guard.
TEST(PassGuard, NeverStopsASoundPass)
{
    struct Case {
        const char* name;
        size_t pictureBytes;  // every picture this long
        uint32_t lpcmPayload;  // LPCM bytes per pack
        int gop;
    };
    for (const Case& c : {Case{"tiny pictures, one per group", 40, 2008, 1},
                          Case{"tiny pictures and LPCM in 64-byte packs", 40, 64, 15},
                          Case{"pictures of a packet and a byte", 2026, 2008, 15}}) {
        SCOPED_TRACE(c.name);
        Synthetic::VideoShape shape;
        shape.frames = 30;
        shape.gop = c.gop;
        Synthetic::Stream video = Synthetic::Video(shape);
        for (size_t i = 0; i < video.data.size(); ++i) {
            video.data[i].resize(std::max(c.pictureBytes, size_t(video.units[i].pictureHeaderOffset) + 12));
            video.units[i].length = static_cast<uint32_t>(video.data[i].size());
        }
        Synthetic::AudioShape a;
        a.kind = Audio::Lpcm;
        a.duration = shape.frames * shape.frameTicks;
        Synthetic::Stream audio = Synthetic::AudioFrames(a);
        _tagMuxStreamDesc audioDesc = Synthetic::AudioDesc(audio, Audio::Lpcm);
        audioDesc.lpcmPayloadPerPack = c.lpcmPayload;
        MemoryOutput out;
        const PassResult pass = RunPass({Synthetic::VideoDesc(video), audioDesc}, out);
        EXPECT_EQ(pass.result, MUX_OK);
        EXPECT_FALSE(out.bytes.empty());
    }
}

}  // namespace

/*
 * Pins the descriptors that the video and audio streams build in their constructors from a
 * source's stream information. No pass is run and no data is asked for, which is why the input can
 * be null throughout.
 */
#include <gtest/gtest.h>

#include "mux/Mux.h"
#include "mux/MuxStream.h"

namespace {

TEST(VideoMuxStream, BufferSizeByVersionProfileAndLevel)
{
    struct Case {
        int version, profile, level;
        uint32_t size;
    };
    // MPEG-1 has one size whatever the profile and level. For MPEG-2 the pair decides, and the
    // pairs here without a larger buffer get 6144; version 3 gets 0.
    const Case cases[] = {
        {1, 0, 0, 47104},  {2, 2, 1, 65536},  {2, 2, 2, 235520}, {2, 2, 3, 6144},   {2, 2, 0, 6144},
        {2, 1, 1, 235520}, {2, 1, 4, 235520}, {2, 1, 5, 6144},   {2, 0, 2, 6144},   {3, 2, 2, 0},
    };
    for (const Case& c : cases) {
        RtavVideoInfo info{};
        info.mpegVersion = c.version;
        info.profile = c.profile;
        info.level = c.level;
        info.bitRate = 8000000;
        const CVideoMuxStream stream(nullptr, info);
        EXPECT_EQ(stream.m_desc.bufferSize, c.size) << c.version << " " << c.profile << " " << c.level;
        EXPECT_EQ(stream.m_desc.streamId, 0xE0u);
        EXPECT_EQ(stream.m_desc.bitRate, 8000000u);
        // The descriptor holds the address of its own stream, so the stream must stay in place
        // while the descriptor is in use.
        EXPECT_EQ(stream.m_desc.user, &stream);
        EXPECT_EQ(stream.m_desc.input, &CMux::OnInput);
        EXPECT_TRUE(stream.IsVideo());
    }
}

TEST(AudioMuxStream, IdsRatesAndLpcmPayload)
{
    struct Case {
        int kind, channels, bits, rate;
        uint32_t id, bitRate, payload;
    };
    // The LPCM rows give no bit rate, so it has to be computed: 48000 x 2 channels x 16 bits =
    // 1536000. The payload is a whole number of sample groups: 2008 = 502 x 4 bytes for 16-bit
    // stereo, 2004 = 334 x 6 bytes for 24-bit stereo. With 0 channels both come out as 0.
    const Case cases[] = {
        {RTAV_AUDIO_MPEG, 2, 0, 192000, 0xC0, 192000, 0},
        {RTAV_AUDIO_AC3, 6, 0, 448000, 0x80, 448000, 0},
        {RTAV_AUDIO_LPCM, 2, 16, 0, 0xA0, 1536000, 2008},
        {RTAV_AUDIO_LPCM, 1, 16, 0, 0xA0, 768000, 2008},
        {RTAV_AUDIO_LPCM, 2, 24, 0, 0xA0, 2304000, 2004},
        {RTAV_AUDIO_LPCM, 0, 16, 0, 0xA0, 0, 0},
    };
    for (const Case& c : cases) {
        RtavAudioInfo info{};
        info.kind = c.kind;
        info.channels = c.channels;
        info.bitsPerSample = c.bits;
        info.samplingFrequency = 48000;
        info.bitRate = c.rate;
        const CAudioMuxStream stream(nullptr, info);
        EXPECT_EQ(stream.m_desc.streamId, c.id);
        EXPECT_EQ(stream.m_desc.bufferSize, 4096u);
        EXPECT_EQ(stream.m_desc.bitRate, c.bitRate);
        EXPECT_EQ(stream.m_desc.lpcmPayloadPerPack, c.payload) << c.channels << "x" << c.bits;
        EXPECT_FALSE(stream.IsVideo());
    }
}

}  // namespace

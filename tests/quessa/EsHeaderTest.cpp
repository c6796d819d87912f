// Audio frame headers into the audio information, on literal headers.
#include <gtest/gtest.h>

#include "EsHeaders.h"

using namespace quessa;

namespace {

TEST(EsHeaderTest, MpegAudioHeaders)
{
    struct Case {
        uint8_t header[4];
        int version, layer, bitrateIndex, mode, channels, frequency, bitRate;
        uint32_t length, samples;
    } cases[] = {
        {{0xFF, 0xFD, 0xA4, 0x00}, 1, 2, 10, 0, 2, 48000, 192000, 576, 1152},   // Layer II stereo
        {{0xFF, 0xF3, 0x84, 0xC0}, 2, 3, 8, 3, 1, 24000, 64000, 192, 576},      // lower rates, mono
        {{0xFF, 0xFF, 0xC2, 0x80}, 1, 1, 12, 2, 2, 44100, 384000, 420, 384},    // Layer I, padded, dual
    };
    for (const Case& c : cases) {
        RtavAudioInfo info;
        AudioFrame frame;
        ASSERT_TRUE(ParseMpegAudioHeader(c.header, info, frame));
        EXPECT_EQ(info.kind, RTAV_AUDIO_MPEG);
        EXPECT_EQ(info.mpegVersion, c.version);
        EXPECT_EQ(info.layer, c.layer);
        EXPECT_EQ(info.bitrateIndex, c.bitrateIndex);
        EXPECT_EQ(info.mode, c.mode);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.samplingFrequency, c.frequency);
        EXPECT_EQ(info.bitRate, c.bitRate);
        EXPECT_EQ(frame.length, c.length);
        EXPECT_EQ(frame.samples, c.samples);
    }
    const uint8_t refused[][4] = {
        {0xFF, 0xFD, 0xF4, 0x00},  // bitrate index 15
        {0xFF, 0xFD, 0xAC, 0x00},  // sampling frequency 3
        {0xFF, 0xF9, 0xA4, 0x00},  // layer 0
        {0xFF, 0xFD, 0xA4, 0x02},  // emphasis 2
        {0xFF, 0xE5, 0xA4, 0x00},  // no ID bit (the 2.5 extension)
    };
    for (const auto& header : refused) {
        RtavAudioInfo info;
        AudioFrame frame;
        EXPECT_FALSE(ParseMpegAudioHeader(header, info, frame));
    }
}

TEST(EsHeaderTest, Ac3Headers)
{
    struct Case {
        uint8_t header[kAc3HeaderSize];
        int frequency, bitRate, channels, acmod;
        uint32_t length;
    } cases[] = {
        {{0x0B, 0x77, 0, 0, 0x1E, 0x40, 0x44}, 48000, 448000, 3, 2, 1792},  // 2/0 with LFE
        {{0x0B, 0x77, 0, 0, 0x41, 0x40, 0x00}, 44100, 32000, 2, 0, 140},    // 1+1, odd size code
        {{0x0B, 0x77, 0, 0, 0x9E, 0x40, 0xE1}, 32000, 448000, 6, 7, 2688},  // 3/2 with LFE
    };
    for (const Case& c : cases) {
        RtavAudioInfo info;
        AudioFrame frame;
        ASSERT_TRUE(ParseAc3Header(c.header, info, frame));
        EXPECT_EQ(info.kind, RTAV_AUDIO_AC3);
        EXPECT_EQ(info.samplingFrequency, c.frequency);
        EXPECT_EQ(info.bitRate, c.bitRate);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.ac3Acmod, c.acmod);
        EXPECT_EQ(frame.length, c.length);
        EXPECT_EQ(frame.samples, 1536u);
    }
    const uint8_t refused[][kAc3HeaderSize] = {
        {0x0B, 0x77, 0, 0, 0xDE, 0x40, 0x44},  // fscod 3
        {0x0B, 0x77, 0, 0, 0x26, 0x40, 0x44},  // frmsizecod 38
        {0x0B, 0x77, 0, 0, 0x1E, 0x80, 0x44},  // bsid 16: not AC-3
    };
    for (const auto& header : refused) {
        RtavAudioInfo info;
        AudioFrame frame;
        EXPECT_FALSE(ParseAc3Header(header, info, frame));
    }
}

TEST(EsHeaderTest, LpcmHeaders)
{
    struct Case {
        uint8_t format;
        int bits, frequency, channels, flags;
    } cases[] = {{0x01, 16, 48000, 2, 0}, {0x91, 24, 96000, 2, 0}, {0x48, 20, 48000, 1, 1}};
    for (const Case& c : cases) {
        const uint8_t header[7] = {0xA0, 0x01, 0x00, 0x04, 0x00, c.format, 0x80};
        RtavAudioInfo info;
        ASSERT_TRUE(ParseLpcmHeader(header, info));
        EXPECT_EQ(info.kind, RTAV_AUDIO_LPCM);
        EXPECT_EQ(info.bitsPerSample, c.bits);
        EXPECT_EQ(info.samplingFrequency, c.frequency);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.lpcmFlags, c.flags);
        EXPECT_EQ(info.bitRate, c.bits * c.frequency * c.channels);
    }
    const uint8_t reserved[7] = {0xA0, 0x01, 0x00, 0x04, 0x00, 0xC1, 0x80};  // quantisation 3
    RtavAudioInfo info;
    EXPECT_FALSE(ParseLpcmHeader(reserved, info));
}

}  // namespace

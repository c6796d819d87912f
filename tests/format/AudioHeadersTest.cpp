// The audio frame headers of the format layer: what each parser accepts, the frame it computes,
// and the LPCM format byte written and read back.
#include <gtest/gtest.h>

#include <array>

#include "format/AudioHeaders.h"

namespace {

TEST(MpegAudioHeader, ParsesAndRefuses)
{
    struct Case {
        uint32_t word;
        bool valid;
        uint32_t layer, bitRate, frequency, samples, length;
    };
    const Case cases[] = {
        {0xFFFDB404, true, 2, 224000, 48000, 1152, 672},  // MPEG-1 Layer II 224 kbit/s 48 kHz
        {0xFFFF9204, true, 1, 288000, 44100, 384, 316},   // Layer I, padded: 4 * (78 + 1)
        {0xFFF3C200, true, 3, 128000, 22050, 576, 418},   // MPEG-2 Layer III, padded
        {0xFFFD0004, true, 2, 0, 44100, 1152, 0},         // free format: no length in the header
        {0xFFF99004, false, 0, 0, 0, 0, 0},               // reserved layer
        {0xFFFDF004, false, 0, 0, 0, 0, 0},               // forbidden bit rate
        {0xFFFD9C04, false, 0, 0, 0, 0, 0},               // reserved sampling frequency
        {0xFFFD9006, false, 0, 0, 0, 0, 0},               // reserved emphasis
        {0xFFED9004, false, 0, 0, 0, 0, 0},               // MPEG-2.5 (no 12-bit sync)
    };
    for (const Case& c : cases) {
        const auto h = MpegAudio::Parse(c.word);
        ASSERT_EQ(h.has_value(), c.valid) << std::hex << c.word;
        if (!h)
            continue;
        EXPECT_EQ(h->layer, c.layer) << std::hex << c.word;
        EXPECT_EQ(h->bitRate, c.bitRate) << std::hex << c.word;
        EXPECT_EQ(h->samplingFrequency, c.frequency) << std::hex << c.word;
        EXPECT_EQ(h->samplesPerFrame, c.samples) << std::hex << c.word;
        EXPECT_EQ(h->frameLength, c.length) << std::hex << c.word;
    }
}

TEST(Ac3Header, FrameSizesAndRefusals)
{
    // fscod 0 (48 kHz), frmsizecod 30 (448 kbit/s): 1792 bytes.
    const auto f48 = Ac3::ParseFrameSize(0x1E);
    ASSERT_TRUE(f48);
    EXPECT_EQ(f48->frameLength, 1792u);
    // 44.1 kHz, odd frmsizecod: the longer of the two sizes.
    const auto f44 = Ac3::ParseFrameSize(0x40 | 0x09);
    ASSERT_TRUE(f44);
    EXPECT_EQ(f44->frameLength, 2 * (64000u * 96 / 44100) + 2);
    EXPECT_FALSE(Ac3::ParseFrameSize(0xC0));       // reserved fscod
    EXPECT_FALSE(Ac3::ParseFrameSize(0x00 | 38));  // reserved frmsizecod

    // Sync, CRC, 48 kHz 448 kbit/s, bsid 8, bsmod 0; acmod 7 (3/2), cmixlev, surmixlev, lfeon 0.
    std::array<uint8_t, Ac3::kHeaderSize> header{0x0B, 0x77, 0x00, 0x00, 0x1E, 0x40, 0xE0};
    auto h = Ac3::Parse(header);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->acmod, 7u);
    EXPECT_EQ(h->Channels(), 5u);
    header[6] = 0xE1;  // lfeon behind cmixlev and surmixlev
    h = Ac3::Parse(header);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->Channels(), 6u);
    header[5] = 0x58;  // bsid 11: a later version
    EXPECT_FALSE(Ac3::Parse(header));
    header[5] = 0x40;
    header[1] = 0x78;
    EXPECT_FALSE(Ac3::Parse(header));
}

TEST(LpcmFormat, WrittenAndReadBack)
{
    for (const uint32_t bits : Lpcm::kBitsPerSample)
        for (const uint32_t frequency : Lpcm::kFrequencies)
            for (uint32_t channels = 1; channels <= 8; ++channels)
                for (const bool dualMono : {false, true}) {
                    const auto read = Lpcm::ParseFormat(Lpcm::FormatByte({bits, frequency, channels, dualMono}));
                    ASSERT_TRUE(read);
                    EXPECT_EQ(read->bitsPerSample, bits);
                    EXPECT_EQ(read->samplingFrequency, frequency);
                    EXPECT_EQ(read->channels, channels);
                    EXPECT_EQ(read->dualMono, dualMono);
                }
    // The byte the recordings carry for 48 kHz 16-bit stereo.
    EXPECT_EQ(Lpcm::FormatByte({16, 48000, 2, false}), 0x01);
    EXPECT_FALSE(Lpcm::ParseFormat(0xC1));  // reserved quantisation
}

}  // namespace

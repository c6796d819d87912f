// The decoder component on its own, through its C interface.
#include "firnel/firnel.h"

#include <gtest/gtest.h>

#include <memory>

#include "EsTestSupport.h"

namespace {

using Decoder = std::unique_ptr<firnel_decoder, decltype(&firnel_close)>;

struct Decoded {
    int result;
    uint32_t count;
    Bytes pcm;
    bool inputTaken;
    bool outputAdvanced;
};

Decoded DecodeFrame(FirnelHandle decoder, const uint8_t* frame, size_t length, size_t room)
{
    Decoded d{};
    d.pcm.assign(room, 0xEE);
    const uint8_t* input = frame;
    uint8_t* output = d.pcm.data();
    uint32_t reserved = 7;
    d.count = static_cast<uint32_t>(room);
    d.result = firnel_decode(decoder, &input, frame + length, &reserved, &output, d.pcm.data() + room, &d.count);
    d.inputTaken = input == frame + length;
    d.outputAdvanced = output == d.pcm.data() + d.count;
    EXPECT_EQ(reserved, 0u);
    return d;
}

TEST(Firnel, DecodesEachWholeFrameAtOnce)
{
    const Bytes mp2 = ReadFixture("tone.mp2");
    Decoder decoder(firnel_open(), firnel_close);
    ASSERT_NE(decoder, nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        const Decoded d = DecodeFrame(decoder.get(), mp2.data() + 576 * frame, 576, 4608);
        EXPECT_EQ(d.result, 4608) << frame;
        EXPECT_EQ(d.count, 4608u);
        EXPECT_TRUE(d.inputTaken);
        EXPECT_TRUE(d.outputAdvanced);
    }
}

TEST(Firnel, DuplicatesAMonoSourceIntoTwoLittleEndianChannels)
{
    const Bytes mp2 = ReadFixture("tone_mono.mp2");  // 128 kbit/s at 48 kHz: 384-byte frames
    Decoder decoder(firnel_open(), firnel_close);
    ASSERT_NE(decoder, nullptr);
    DecodeFrame(decoder.get(), mp2.data(), 384, 4608);
    const Decoded d = DecodeFrame(decoder.get(), mp2.data() + 384, 384, 4608);
    ASSERT_EQ(d.result, 4608);
    int loud = 0;
    for (size_t i = 0; i < 4608; i += 4) {
        const int left = static_cast<int16_t>(d.pcm[i] | d.pcm[i + 1] << 8);
        const int right = static_cast<int16_t>(d.pcm[i + 2] | d.pcm[i + 3] << 8);
        EXPECT_EQ(left, right) << i;
        loud = std::max(loud, std::abs(left));
    }
    EXPECT_GT(loud, 1000) << "a tone, read least significant byte first";
}

TEST(Firnel, PcmThatDoesNotFitComesFirstNextTime)
{
    const Bytes mp2 = ReadFixture("tone.mp2");
    Decoder decoder(firnel_open(), firnel_close);
    const Decoded part = DecodeFrame(decoder.get(), mp2.data(), 576, 1000);
    EXPECT_EQ(part.result, 1000);
    const Decoded rest = DecodeFrame(decoder.get(), mp2.data() + 576, 0, 4608);
    EXPECT_EQ(rest.result, 3608);
}

TEST(Firnel, RefusesBadArgumentsAndDamagedFrames)
{
    Decoder decoder(firnel_open(), firnel_close);
    uint8_t pcm[16];
    const uint8_t junk[32] = {0x12, 0x34};
    const uint8_t* input = junk;
    uint8_t* output = pcm;
    uint32_t count = sizeof pcm;
    EXPECT_EQ(firnel_decode(nullptr, &input, junk + 32, nullptr, &output, pcm + 16, &count), -1);
    EXPECT_EQ(firnel_decode(decoder.get(), &input, junk + 32, nullptr, &output, pcm + 16, nullptr), -1);
    EXPECT_EQ(firnel_decode(decoder.get(), &input, junk, nullptr, &output, pcm + 16, &count), 0);
    const uint8_t* backwards = junk + 8;
    EXPECT_EQ(firnel_decode(decoder.get(), &backwards, junk, nullptr, &output, pcm + 16, &count), -1);
    EXPECT_EQ(firnel_decode(decoder.get(), &input, junk + 32, nullptr, &output, pcm + 16, &count), 0);
    EXPECT_EQ(count, 0u);
    firnel_close(nullptr);
}

}  // namespace

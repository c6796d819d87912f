#include "es/MpaToLpcmConverter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "EsTestSupport.h"
#include "es/AheadDecoder.h"
#include "format/BigEndian.h"
#include "TestFolder.h"
#include "module/DllException.h"

namespace {

// The decoder component built beside the tests, bound by its path.
class ConverterTest : public ::testing::Test {
protected:
    // $RTAV_LIB_DIR when the test environment names it, else the path the build gave.
    static std::string BuiltLibrary()
    {
        const char* folder = std::getenv("RTAV_LIB_DIR");
        return folder ? std::string(folder) + "/" + CFirnel::kFileName : std::string(FIRNEL_LIBRARY);
    }

    // A converter of 48 kHz stereo into `consumer`.
    std::unique_ptr<CMpaToLpcmConverter> StereoInto(RecordingConsumer& consumer)
    {
        auto converter = std::make_unique<CMpaToLpcmConverter>(m_firnel);
        converter->SetFormat(48000, 2, 16, false);
        converter->SetConsumer(&consumer);
        return converter;
    }

    CDelayLoadLibrary m_library{BuiltLibrary().c_str()};
    CFirnel m_firnel{m_library};
};

uint32_t DllError(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CDllException& e) {
        return e.m_dwError;
    }
    return 0;
}

TEST(MpaToLpcmConverterBinding, AMissingDecoderFailsConstructionWith126)
{
    CDelayLoadLibrary missing("libfirnel-not-installed.so");
    CFirnel firnel(missing);
    EXPECT_EQ(DllError([&] { CMpaToLpcmConverter converter(firnel); }), 126u);
    // Nothing was stored: the next attempt tries again, and fails again.
    EXPECT_EQ(DllError([&] { CMpaToLpcmConverter converter(firnel); }), 126u);
}

TEST(MpaToLpcmConverterBinding, ALibraryWithoutTheDecoderFailsWith127)
{
    CDelayLoadLibrary other("libm.so.6");
    CFirnel firnel(other);
    EXPECT_EQ(DllError([&] { CMpaToLpcmConverter converter(firnel); }), 127u);
}

TEST_F(ConverterTest, TheModuleBindingFindsTheLibraryInTheSharedComponentsFolder)
{
    // The search order knows no libfirnel.so here, so the module binding falls back to
    // $RTAV_COMMON_FILES_DIR/Nestrel Shared/.
    const TestFolder common;
    std::filesystem::create_directories(common / "Nestrel Shared");
    std::filesystem::create_symlink(BuiltLibrary(), common / "Nestrel Shared" / CFirnel::kFileName);
    setenv("RTAV_COMMON_FILES_DIR", common.path().c_str(), 1);
    EXPECT_NO_THROW(CMpaToLpcmConverter converter);
    unsetenv("RTAV_COMMON_FILES_DIR");
}

TEST_F(ConverterTest, OneLayerIIFrameGivesFourteenLpcmFramesAnd128BytesPending)
{
    const Bytes mp2 = ReadFixture("tone.mp2");
    ASSERT_GE(mp2.size(), 576u);
    RecordingConsumer consumer;
    CMpaToLpcmConverter converter(m_firnel);
    converter.SetFormat(48000, 2, 16, false);
    converter.SetStartTime(900900);
    converter.SetConsumer(&consumer);
    converter.PutData(mp2.data(), 576, kNoTimeStamp, kNoTimeStamp);  // one 1152-sample frame
    converter.EndOfStream(false);
    ASSERT_EQ(consumer.units.size(), 14u);  // the 128 bytes pending are dropped
    for (size_t i = 0; i < 14; ++i) {
        auto& unit = consumer.At<CLpcmAU>(i);
        EXPECT_EQ(unit.Length(), 320u);
        EXPECT_EQ(unit.m_header[0], i);
        EXPECT_EQ(unit.m_header[1], 0x01);
        EXPECT_EQ(unit.m_nPts, 900900 + 45000 * static_cast<int64_t>(i));
    }
    EXPECT_EQ(consumer.ends, 1);
}

// Decodes a fixture through the converter into big-endian PCM.
Bytes ConvertFixture(CFirnel& firnel, const std::string& name, size_t block)
{
    const Bytes mp2 = ReadFixture(name);
    RecordingConsumer consumer;
    CMpaToLpcmConverter converter(firnel);
    converter.SetFormat(48000, 2, 16, false);
    converter.SetConsumer(&consumer);
    FeedInBlocks(converter, mp2, block);
    converter.EndOfStream(false);
    for (size_t i = 1; i < consumer.units.size(); ++i)
        EXPECT_EQ(consumer.units[i]->m_nPts - consumer.units[i - 1]->m_nPts, 45000) << i;
    return consumer.Concatenated();
}

int Sample(const Bytes& pcm, size_t i) { return static_cast<int16_t>(pcm[2 * i] << 8 | pcm[2 * i + 1]); }

struct DecodeCase {
    const char* file;
    int sourceChannels;
};

class ConverterDecodeTest : public ConverterTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(ConverterDecodeTest, DecodesWithinOneStepOfFfmpeg)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const Bytes ours = ConvertFixture(m_firnel, GetParam().file, 4096);
    const std::string theirs = RunCommand("ffmpeg -v error -i '" + FixturePath(GetParam().file) +
                                          "' -f s16be -acodec pcm_s16be -").output;
    const Bytes reference(theirs.begin(), theirs.end());
    const size_t channels = static_cast<size_t>(GetParam().sourceChannels);
    const size_t pairs = ours.size() / 4;
    ASSERT_GT(pairs, 0u);
    // Whole LPCM frames only: the last partial frame is dropped.
    ASSERT_EQ(pairs / 80 * 80, pairs);
    ASSERT_LE(pairs * channels * 2, reference.size());
    EXPECT_GT(pairs * channels * 2 + 80 * channels * 2, reference.size());
    int worst = 0;
    for (size_t i = 0; i < pairs; ++i) {
        for (size_t ch = 0; ch < 2; ++ch) {
            const int expected = Sample(reference, i * channels + (channels == 1 ? 0 : ch));
            worst = std::max(worst, std::abs(Sample(ours, 2 * i + ch) - expected));
        }
    }
    EXPECT_LE(worst, 1);
    EXPECT_EQ(ConvertFixture(m_firnel, GetParam().file, 7), ours) << "the same in small blocks";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ConverterDecodeTest,
                         ::testing::Values(DecodeCase{"tone.mp2", 2}, DecodeCase{"tone_mono.mp2", 1}),
                         [](const auto& info) { return std::string(info.param.sourceChannels == 1 ? "mono" : "stereo"); });

TEST_F(ConverterTest, TheDemuxOutputFeedsTheMpegSide)
{
    const Bytes mp2 = ReadFixture("tone.mp2");
    RecordingConsumer consumer;
    const auto converter = StereoInto(consumer);
    converter->GetDemuxOutput()->OnData(mp2.data(), 576 * 2, 3003, kNoTimeStamp);
    converter->GetDemuxOutput()->OnEndOfStream();
    ASSERT_EQ(consumer.units.size(), 28u);
    EXPECT_EQ(converter->MpegAudioProvider().FirstPts(), 900900);
    // The LPCM side sees the frames' stamps, already on the MPEG side's time base.
    EXPECT_EQ(converter->LpcmProvider().FirstPts(), 0);
    EXPECT_EQ(consumer.units[0]->m_nPts, 0);
    EXPECT_EQ(consumer.units[27]->m_nPts, 27 * 45000);
    EXPECT_EQ(consumer.ends, 1);
}

// An abort ends the stream at once: what is still being decoded never arrives.
TEST_F(ConverterTest, AnAbortEndsTheStreamAtOnce)
{
    const Bytes mp2 = ReadFixture("tone.mp2");
    RecordingConsumer consumer;
    const auto converter = StereoInto(consumer);
    converter->GetDemuxOutput()->OnData(mp2.data(), static_cast<uint32_t>(mp2.size()), 3003, kNoTimeStamp);
    converter->GetDemuxOutput()->OnAbort();
    const size_t units = consumer.units.size();
    EXPECT_EQ(consumer.aborts, 1);
    EXPECT_EQ(consumer.ends, 0);
    converter->EndOfStream(false);
    EXPECT_EQ(consumer.units.size(), units);
}

TEST_F(ConverterTest, ResetStartsOver)
{
    const Bytes mp2 = ReadFixture("tone.mp2");
    RecordingConsumer consumer;
    CMpaToLpcmConverter converter(m_firnel);
    converter.SetConsumer(&consumer);
    converter.SetFormat(48000, 2, 16, false);
    converter.PutData(mp2.data(), 576, kNoTimeStamp, kNoTimeStamp);
    converter.Reset();
    EXPECT_TRUE(consumer.units.empty());
    converter.SetFormat(48000, 2, 16, false);
    converter.PutData(mp2.data() + 576, 576, 2700000, kNoTimeStamp);
    converter.PutData(mp2.data() + 1152, 576, 2700000 + 648000, kNoTimeStamp);
    converter.EndOfStream(false);
    ASSERT_EQ(consumer.units.size(), 28u);
    // Block-start stamps still apply: the 15th frame takes 192 bytes (48 sample pairs) of the
    // second decoded frame, so the 16th starts 48 samples after that frame's stamp.
    EXPECT_EQ(consumer.units[14]->m_nPts, 14 * 45000);
    EXPECT_EQ(consumer.units[15]->m_nPts, 648000 + 48 * 27000000LL / 48000);
}

// Frames decoded ahead come back whole, in order and with their tags, through the waits of a
// full queue, a flush and a drop: the frames dropped that had not come back never do, and
// those behind them decode as if the dropped ones had been kept.
TEST_F(ConverterTest, TheAheadDecoderGivesEachFramesPcmInOrder)
{
    const Bytes mp2 = ReadFixture("tone.mp2");
    constexpr uint32_t kFrame = 576, kRoom = 1152 * 4;
    const size_t frames = mp2.size() / kFrame;
    ASSERT_GT(frames, 2 * CAheadDecoder::kDepth + 10);
    CMpaDecoder direct(m_firnel);
    direct.Open();
    std::vector<Bytes> expected;
    for (size_t i = 0; i < frames; ++i) {
        Bytes pcm(kRoom);
        pcm.resize(direct.Decode(mp2.data() + i * kFrame, kFrame, pcm.data(), kRoom));
        SwapWordBytes(pcm.data(), pcm.size());
        expected.push_back(pcm);
    }

    CMpaDecoder decoder(m_firnel);
    decoder.Open();
    std::vector<std::pair<size_t, Bytes>> got;
    CAheadDecoder ahead(decoder, [&](const CAheadDecoder::Tag& tag, const uint8_t* pcm, uint32_t bytes) {
        got.emplace_back(static_cast<size_t>(tag.pts), Bytes(pcm, pcm + bytes));
    });
    const auto put = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            ahead.Put(mp2.data() + i * kFrame, kFrame, kRoom, {static_cast<int64_t>(i), 0, 0});
    };
    const size_t dropFrom = CAheadDecoder::kDepth + 3, dropTo = dropFrom + 5;
    put(0, dropFrom);
    ahead.Flush();
    ASSERT_EQ(got.size(), dropFrom);
    put(dropFrom, dropTo);
    ahead.Drop();
    const size_t keptOfDropped = got.size() - dropFrom;
    ASSERT_LE(keptOfDropped, dropTo - dropFrom);
    put(dropTo, frames);
    ahead.Flush();

    ASSERT_EQ(got.size(), frames - (dropTo - dropFrom) + keptOfDropped);
    for (size_t k = 0; k < got.size(); ++k) {
        const size_t frame = k < dropFrom + keptOfDropped ? k : k + (dropTo - dropFrom) - keptOfDropped;
        ASSERT_EQ(got[k].first, frame) << k;
        EXPECT_EQ(got[k].second, expected[frame]) << "frame " << frame;
    }
}

}  // namespace

// The parser's view of every fixture against ffprobe's view of the same file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "quessa.h"
#include "quessa/MediaTools.h"

namespace {

struct Analysis {
    int32_t type = -1;
    int64_t duration = 0;
    std::optional<RtavVideoInfo> video;
    std::vector<uint8_t> sequenceHeader;
    std::optional<RtavAudioInfo> audio;
};

uint32_t QUESSA_CALL ReadFromVector(intptr_t, uint64_t offset, uint8_t* buffer, uint32_t length, void* context)
{
    const auto& data = *static_cast<const std::vector<uint8_t>*>(context);
    if (offset >= data.size())
        return 0;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(length, data.size() - offset));
    std::memcpy(buffer, data.data() + offset, n);
    return n;
}

Analysis Analyse(const std::vector<uint8_t>& data)
{
    Analysis a;
    const intptr_t parser = MpsCreateParserHandle(0, ReadFromVector, data.size());
    EXPECT_NE(parser, -1);
    if (MpsParseStream(parser, const_cast<std::vector<uint8_t>*>(&data)) &&
        MpsGetStreamInfo(parser, &a.type, &a.duration)) {
        RtavVideoInfo video{};
        if (MpsGetVideoInfo(parser, &video))
            a.video = video;
        a.sequenceHeader.resize(MpsGetVideoSequenceHeader(parser, nullptr, 0));
        EXPECT_EQ(MpsGetVideoSequenceHeader(parser, a.sequenceHeader.data(), static_cast<uint32_t>(a.sequenceHeader.size())),
                  a.sequenceHeader.size());
        RtavAudioInfo audio{};
        if (MpsGetAudioInfo(parser, &audio))
            a.audio = audio;
    }
    MpsCloseParser(parser);
    return a;
}

// The report's values of the first stream of `type` ("video", "audio") under keys without the
// "streams.stream.N." prefix.
std::map<std::string, std::string> StreamOf(const std::map<std::string, std::string>& report, const std::string& type)
{
    for (int i = 0;; ++i) {
        const std::string prefix = "streams.stream." + std::to_string(i) + ".";
        auto it = report.find(prefix + "codec_type");
        if (it == report.end())
            return {};
        if (it->second != type)
            continue;
        std::map<std::string, std::string> stream;
        for (const auto& [key, value] : report)
            if (key.compare(0, prefix.size(), prefix) == 0)
                stream[key.substr(prefix.size())] = value;
        return stream;
    }
}

std::pair<int, int> Ratio(const std::string& text)
{
    const size_t sep = text.find_first_of(":/");
    return {std::stoi(text.substr(0, sep)), std::stoi(text.substr(sep + 1))};
}

void ExpectVideoMatches(const RtavVideoInfo& v, const std::map<std::string, std::string>& s, bool inProgramStream)
{
    EXPECT_EQ(v.mpegVersion, s.at("codec_name") == "mpeg1video" ? 1 : 2);
    EXPECT_EQ(v.width, std::stoi(s.at("width")));
    EXPECT_EQ(v.height, std::stoi(s.at("height")));
    const auto [rateNum, rateDen] = Ratio(s.at("r_frame_rate"));
    EXPECT_EQ(int64_t{v.frameRateNumerator} * rateDen, int64_t{rateNum} * v.frameRateDenominator);
    EXPECT_EQ(v.framePeriod, static_cast<int32_t>(std::lround(90000.0 * rateDen / rateNum)));
    const auto [darNum, darDen] = Ratio(s.at("display_aspect_ratio"));
    EXPECT_EQ(v.displayAspectNumerator, darNum);
    EXPECT_EQ(v.displayAspectDenominator, darDen);
    if (inProgramStream) {
        EXPECT_EQ(v.streamId, std::stoi(s.at("id"), nullptr, 16) & 0xFF);
    }
    // The sequence header's rate: ffprobe gives it as the stream's rate (MPEG-1) or as the
    // maximum of its buffer properties (MPEG-2), with the buffer size in bits.
    if (s.count("side_data_list.side_data.0.max_bitrate")) {
        EXPECT_EQ(v.bitRate, std::stoi(s.at("side_data_list.side_data.0.max_bitrate")));
        EXPECT_EQ(v.vbvBufferSize * 8, std::stoi(s.at("side_data_list.side_data.0.buffer_size")));
    } else {
        EXPECT_EQ(std::to_string(v.bitRate), s.at("bit_rate"));
    }
    const std::string& profile = s.at("profile");
    EXPECT_EQ(v.profile, profile == "Main" ? 2 : profile == "Simple" ? 1 : 0);
    const int level = std::stoi(s.at("level"));
    EXPECT_EQ(v.level, level == 10 ? 1 : level == 8 ? 2 : level == 6 ? 3 : level == 4 ? 4 : 0);
}

void ExpectAudioMatches(const RtavAudioInfo& a, const std::map<std::string, std::string>& s, bool inProgramStream)
{
    const std::string& codec = s.at("codec_name");
    EXPECT_EQ(a.kind, codec == "ac3" ? RTAV_AUDIO_AC3 : codec == "pcm_dvd" ? RTAV_AUDIO_LPCM : RTAV_AUDIO_MPEG);
    EXPECT_EQ(a.samplingFrequency, std::stoi(s.at("sample_rate")));
    EXPECT_EQ(a.channels, std::stoi(s.at("channels")));
    EXPECT_EQ(a.bitRate, std::stoi(s.at("bit_rate")));
    if (inProgramStream) {
        const int id = std::stoi(s.at("id"), nullptr, 16);
        if (id >= 0x1C0) {
            EXPECT_EQ(a.streamId, id & 0xFF);
        } else {
            EXPECT_EQ(a.streamId, 0xBD);
            EXPECT_EQ(a.subStreamId, id);
        }
    }
    if (a.kind == RTAV_AUDIO_MPEG) {
        EXPECT_EQ(a.layer, codec == "mp1" ? 1 : codec == "mp2" ? 2 : 3);
        EXPECT_EQ(a.mpegVersion, a.samplingFrequency >= 32000 ? 1 : 2);
        EXPECT_EQ(a.mode == 3, s.at("channel_layout") == "mono");
        static constexpr int kLayer2Rates[] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
        if (a.layer == 2 && a.mpegVersion == 1) {
            EXPECT_EQ(kLayer2Rates[a.bitrateIndex] * 1000, a.bitRate);
        }
        EXPECT_EQ(a.emphasis, 0);
    }
    if (a.kind == RTAV_AUDIO_LPCM) {
        EXPECT_EQ(a.bitsPerSample, 16);
    }
    if (a.kind == RTAV_AUDIO_AC3) {
        EXPECT_EQ(a.ac3Acmod, 2);  // the fixture's stereo
    }
}

struct Fixture {
    const char* name;
    int32_t type;
};

class ParserFixtureTest : public testing::TestWithParam<Fixture> {};

TEST_P(ParserFixtureTest, AgreesWithFfprobe)
{
    if (!media::HaveTool("ffprobe"))
        GTEST_SKIP() << "ffprobe is missing";
    const std::string path = media::TestDataPath(GetParam().name);
    const Analysis a = Analyse(media::ReadWholeFile(path));
    ASSERT_EQ(a.type, GetParam().type);
    const bool programStream = a.type == MPS_STREAM_PROGRAM;
    const auto report = media::Probe(path, programStream ? "" : "-count_frames");
    const auto video = StreamOf(report, "video");
    const auto audio = StreamOf(report, "audio");
    ASSERT_EQ(a.video.has_value(), !video.empty());
    ASSERT_EQ(a.audio.has_value(), !audio.empty());
    if (a.video) {
        ExpectVideoMatches(*a.video, video, programStream);
        // The header, with the sequence extension of MPEG-2 (10 bytes) behind it.
        ASSERT_GE(a.sequenceHeader.size(), a.video->mpegVersion == 2 ? 22u : 12u);
        EXPECT_EQ(std::vector<uint8_t>(a.sequenceHeader.begin(), a.sequenceHeader.begin() + 4),
                  (std::vector<uint8_t>{0x00, 0x00, 0x01, 0xB3}));
    }
    if (a.audio)
        ExpectAudioMatches(*a.audio, audio, programStream);

    const double seconds = static_cast<double>(a.duration) / 1e7;
    if (programStream) {
        const double frame = a.video ? a.video->framePeriod / 90000.0 : 0.0;
        EXPECT_NEAR(seconds, std::stod(report.at("format.duration")), std::max(frame, 0.001));
    } else {
        // ffprobe has no duration of a video elementary stream: its frames, counted, give one.
        const double expected = a.video ? std::stod(video.at("nb_read_frames")) * a.video->framePeriod / 90000.0
                                        : std::stod(report.at("format.duration"));
        EXPECT_NEAR(seconds, expected, expected * 0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ParserFixtureTest,
                         testing::Values(Fixture{"ntsc_mp2.mpg", MPS_STREAM_PROGRAM},
                                         Fixture{"pal_ac3.mpg", MPS_STREAM_PROGRAM},
                                         Fixture{"ntsc_lpcm.mpg", MPS_STREAM_PROGRAM},
                                         Fixture{"mpeg1_352x240.mpg", MPS_STREAM_PROGRAM},
                                         Fixture{"ntsc.m2v", MPS_STREAM_VIDEO},
                                         Fixture{"pal.m2v", MPS_STREAM_VIDEO},
                                         Fixture{"ntsc_352x240.m1v", MPS_STREAM_VIDEO},
                                         Fixture{"tone.mp2", MPS_STREAM_MPEG_AUDIO},
                                         Fixture{"tone_mono.mp2", MPS_STREAM_MPEG_AUDIO},
                                         Fixture{"tone.ac3", MPS_STREAM_AC3}),
                         [](const testing::TestParamInfo<Fixture>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace

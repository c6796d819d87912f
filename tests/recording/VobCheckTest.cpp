// The recording constraints a source must meet, checked when the program is added.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "MultichannelAudio.h"
#include "StreamInfos.h"
#include "TestFolder.h"
#include "quessa/PsBytes.h"
#include "mux/Vob.h"
#include "platform/Win32Exception.h"

namespace {

struct Case {
    const char* what;
    std::function<void(RtavEsCallbackSource&, RtavSourceInfo&)> change;
    int expected;  // 0 = accepted
};

int Configure(const Case& c)
{
    RtavEsCallbackSource record{};
    record.video = NtscMpeg2Video();
    record.audio = StereoMp2Audio();
    RtavSourceInfo source{sizeof source, RTAV_SOURCE_ES_CALLBACK, &record, 0, 0, nullptr};
    c.change(record, source);
    try {
        CreateVob(nullptr, &source);
    } catch (const CWin32Exception& e) {
        return static_cast<int>(e.m_dwError);
    }
    return 0;
}

void RunCases(std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(Configure(c), c.expected) << c.what;
}

using R = RtavEsCallbackSource;
using S = RtavSourceInfo;

TEST(VobChecks, SourceKinds)
{
    RunCases({
        {"kind 3", [](R&, S&) {}, 0},
        {"kind 4", [](R&, S& s) { s.kind = 4; }, RTAV_E_BAD_SOURCE},
        {"kind -1", [](R&, S& s) { s.kind = -1; }, RTAV_E_BAD_SOURCE},
        {"no kind record", [](R&, S& s) { s.source = nullptr; }, 87},
        {"entries without times", [](R&, S& s) { s.entryCount = 2; }, 87},
    });
}

TEST(VobChecks, ProgramStreamCallbackTakesItsRecord)
{
    RtavPsCallbackSource record{};
    record.value = 77;
    record.video = NtscMpeg2Video();
    record.audio = StereoMp2Audio();
    RtavSourceInfo source{sizeof source, RTAV_SOURCE_PS_CALLBACK, &record, 0, 0, nullptr};
    const auto vob = CreateVob(nullptr, &source);
    const auto* ps = dynamic_cast<const CPsBssVob*>(vob.get());
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->m_nReadValue, 77);
    EXPECT_EQ(ps->m_videoInfo.width, 720);
    EXPECT_EQ(ps->GetAudioInfo().bitRate, 192000);
}

TEST(VobChecks, Video)
{
    RunCases({
        {"frame period 3600 selects 625 lines", [](R& r, S&) { r.video.framePeriod = 3600; }, RTAV_E_VIDEO_SIZE},
        {"PAL 720x576", [](R& r, S&) { r.video.framePeriod = 3600; r.video.height = 576; }, 0},
        {"frame period 3000", [](R& r, S&) { r.video.framePeriod = 3000; }, RTAV_E_VIDEO_FRAME_RATE},
        {"version 3", [](R& r, S&) { r.video.mpegVersion = 3; }, RTAV_E_VIDEO_FORMAT},
        {"frame rate before version", [](R& r, S&) { r.video.mpegVersion = 0; r.video.framePeriod = 0; },
         RTAV_E_VIDEO_FRAME_RATE},
        // Beside the least audio, which the packs carry with so much video (see TotalRate).
        {"9800000 bit/s", [](R& r, S&) { r.video.bitRate = 9800000; r.audio.bitRate = 64000; }, 0},
        {"9800001 bit/s", [](R& r, S&) { r.video.bitRate = 9800001; }, RTAV_E_VIDEO_BIT_RATE},
        {"negative bit rate is huge", [](R& r, S&) { r.video.bitRate = -1; }, RTAV_E_VIDEO_BIT_RATE},
        {"704x480", [](R& r, S&) { r.video.width = 704; }, 0},
        {"544x480", [](R& r, S&) { r.video.width = 544; }, 0},
        {"480x480", [](R& r, S&) { r.video.width = 480; }, 0},
        {"352x480", [](R& r, S&) { r.video.width = 352; }, 0},
        {"352x240", [](R& r, S&) { r.video.width = 352; r.video.height = 240; }, 0},
        {"640x480", [](R& r, S&) { r.video.width = 640; }, RTAV_E_VIDEO_SIZE},
        {"720x576 at 29.97", [](R& r, S&) { r.video.height = 576; }, RTAV_E_VIDEO_SIZE},
        {"16:9", [](R& r, S&) { r.video.displayAspectNumerator = 16; r.video.displayAspectDenominator = 9; }, 0},
        {"2.21:1", [](R& r, S&) { r.video.displayAspectNumerator = 221; r.video.displayAspectDenominator = 100; },
         RTAV_E_VIDEO_ASPECT},
        {"aspect 0/0", [](R& r, S&) { r.video.displayAspectNumerator = r.video.displayAspectDenominator = 0; },
         RTAV_E_VIDEO_ASPECT},
        {"simple profile", [](R& r, S&) { r.video.profile = 1; }, 0},
        {"high profile", [](R& r, S&) { r.video.profile = 0; }, RTAV_E_VIDEO_CODING},
        {"high level", [](R& r, S&) { r.video.level = 4; }, RTAV_E_VIDEO_CODING},
    });
}

TEST(VobChecks, Mpeg1Video)
{
    RunCases({
        {"352x240 pel 12", [](R& r, S&) { r.video = NtscMpeg1Video(); }, 0},
        {"pel 6", [](R& r, S&) { r.video = NtscMpeg1Video(); r.video.pelAspectRatioCode = 6; }, 0},
        {"pel 8 at 525 lines", [](R& r, S&) { r.video = NtscMpeg1Video(); r.video.pelAspectRatioCode = 8; },
         RTAV_E_VIDEO_ASPECT},
        {"625 lines pel 8",
         [](R& r, S&) { r.video = NtscMpeg1Video(); r.video.framePeriod = 3600; r.video.height = 288; r.video.pelAspectRatioCode = 8; },
         0},
        {"1856000 bit/s", [](R& r, S&) { r.video = NtscMpeg1Video(); r.video.bitRate = 1856000; }, 0},
        {"1856001 bit/s", [](R& r, S&) { r.video = NtscMpeg1Video(); r.video.bitRate = 1856001; }, RTAV_E_VIDEO_BIT_RATE},
        {"width 320", [](R& r, S&) { r.video = NtscMpeg1Video(); r.video.width = 320; }, RTAV_E_VIDEO_SIZE},
        {"height 288 at 525", [](R& r, S&) { r.video = NtscMpeg1Video(); r.video.height = 288; }, RTAV_E_VIDEO_SIZE},
    });
}

TEST(VobChecks, MpegAudio)
{
    RunCases({
        {"44100 Hz", [](R& r, S&) { r.audio.samplingFrequency = 44100; }, RTAV_E_AUDIO_SAMPLING_RATE},
        {"dual channel 384k", [](R& r, S&) { r.audio.mode = 2; r.audio.bitRate = 384000; }, 0},
        {"stereo 384k", [](R& r, S&) { r.audio.bitRate = 384000; }, 0},
        {"stereo 384001", [](R& r, S&) { r.audio.bitRate = 384001; }, RTAV_E_AUDIO_BIT_RATE},
        {"mono 192k", [](R& r, S&) { r.audio.channels = 1; }, 0},
        {"mono 224k", [](R& r, S&) { r.audio.channels = 1; r.audio.bitRate = 224000; }, RTAV_E_AUDIO_BIT_RATE},
        {"63999", [](R& r, S&) { r.audio.bitRate = 63999; }, RTAV_E_AUDIO_BIT_RATE},
        {"three channels", [](R& r, S&) { r.audio.channels = 3; }, RTAV_E_AUDIO_BIT_RATE},
        {"version 2", [](R& r, S&) { r.audio.mpegVersion = 2; }, 0},
        {"version 0", [](R& r, S&) { r.audio.mpegVersion = 0; }, RTAV_E_AUDIO_MPEG_VERSION},
        {"layer 3", [](R& r, S&) { r.audio.layer = 3; }, RTAV_E_AUDIO_LAYER},
        {"free format", [](R& r, S&) { r.audio.bitrateIndex = 0; }, RTAV_E_AUDIO_FREE_FORMAT},
        {"emphasis", [](R& r, S&) { r.audio.emphasis = 1; }, RTAV_E_AUDIO_EMPHASIS},
        {"multichannel", [](R& r, S&) { r.audio.multichannel = 1; }, RTAV_E_AUDIO_EXTENSION},
    });
}

TEST(VobChecks, OtherAudio)
{
    RunCases({
        {"AC-3 448000", [](R& r, S&) { r.audio.kind = RTAV_AUDIO_AC3; r.audio.bitRate = 448000; }, 0},
        {"AC-3 448001", [](R& r, S&) { r.audio.kind = RTAV_AUDIO_AC3; r.audio.bitRate = 448001; }, RTAV_E_AUDIO_BIT_RATE},
        {"AC-3 32000", [](R& r, S&) { r.audio.kind = RTAV_AUDIO_AC3; r.audio.bitRate = 32000; }, RTAV_E_AUDIO_BIT_RATE},
        {"LPCM 16", [](R& r, S&) { r.audio.kind = RTAV_AUDIO_LPCM; r.audio.bitsPerSample = 16; }, 0},
        {"LPCM 24", [](R& r, S&) { r.audio.kind = RTAV_AUDIO_LPCM; r.audio.bitsPerSample = 24; },
         RTAV_E_AUDIO_QUANTIZATION},
        {"DTS", [](R& r, S&) { r.audio.kind = 3; }, RTAV_E_AUDIO_CODING},
        {"sampling rate first", [](R& r, S&) { r.audio.kind = 3; r.audio.samplingFrequency = 32000; },
         RTAV_E_AUDIO_SAMPLING_RATE},
    });
}

// The video rate the packs carry beside each audio, counted by hand from the pack layout: per
// second 1260000 bytes of packs, less 5 packs for the VOBUs, less the audio's packs (2020, 2016
// or 2008 bytes each), times 2025/2048 for the video packs' headers, less 20 bytes of time stamps
// a frame.
TEST(VobChecks, TotalRate)
{
    const auto ac3 = [](R& r, int32_t rate) {
        r.audio.kind = RTAV_AUDIO_AC3;
        r.audio.bitRate = rate;
    };
    const auto lpcm = [](R& r) {
        r.audio.kind = RTAV_AUDIO_LPCM;
        r.audio.bitsPerSample = 16;
    };
    const auto pal = [](R& r) {
        r.video.framePeriod = 3600;
        r.video.height = 576;
    };
    RunCases({
        {"AC-3 448 kbit/s, 9430992 bit/s", [&](R& r, S&) { ac3(r, 448000); r.video.bitRate = 9430992; }, 0},
        {"AC-3 448 kbit/s, 9430993 bit/s", [&](R& r, S&) { ac3(r, 448000); r.video.bitRate = 9430993; },
         RTAV_E_TOTAL_BIT_RATE},
        {"AC-3 448 kbit/s, 625 lines, 9431792 bit/s", [&](R& r, S&) { pal(r); ac3(r, 448000); r.video.bitRate = 9431792; },
         0},
        {"AC-3 448 kbit/s, 625 lines, 9431793 bit/s", [&](R& r, S&) { pal(r); ac3(r, 448000); r.video.bitRate = 9431793; },
         RTAV_E_TOTAL_BIT_RATE},
        {"MPEG audio 192 kbit/s, 9688512 bit/s", [](R& r, S&) { r.video.bitRate = 9688512; }, 0},
        {"MPEG audio 192 kbit/s, 9688513 bit/s", [](R& r, S&) { r.video.bitRate = 9688513; }, RTAV_E_TOTAL_BIT_RATE},
        {"MPEG audio 192 kbit/s, 9800000 bit/s", [](R& r, S&) { r.video.bitRate = 9800000; }, RTAV_E_TOTAL_BIT_RATE},
        {"LPCM 1536 kbit/s, 8331984 bit/s", [&](R& r, S&) { lpcm(r); r.video.bitRate = 8331984; }, 0},
        {"LPCM 1536 kbit/s, 8331985 bit/s", [&](R& r, S&) { lpcm(r); r.video.bitRate = 8331985; }, RTAV_E_TOTAL_BIT_RATE},
        {"MPEG audio converted to LPCM, 9 Mbit/s", [](R& r, S& s) { r.video.bitRate = 9000000; s.convertToLpcm = 1; },
         RTAV_E_TOTAL_BIT_RATE},
        {"a constraint of the video first", [](R& r, S&) { r.video.bitRate = 9800001; }, RTAV_E_VIDEO_BIT_RATE},
    });
}

TEST(VobChecks, ConversionChecksTheAudioAsLpcm)
{
    RunCases({
        {"layer 3 converted", [](R& r, S& s) { r.audio.layer = 3; r.audio.bitRate = 320000; s.convertToLpcm = 1; }, 0},
        {"44100 converted", [](R& r, S& s) { r.audio.samplingFrequency = 44100; s.convertToLpcm = 1; },
         RTAV_E_AUDIO_SAMPLING_RATE},
        {"conversion needs exactly 1", [](R& r, S& s) { r.audio.layer = 3; s.convertToLpcm = 2; }, RTAV_E_AUDIO_LAYER},
    });
}

TEST(VobChecks, ConvertedAudioIsTwoChannelLpcm)
{
    RtavEsCallbackSource record{};
    record.video = NtscMpeg2Video();
    record.audio = StereoMp2Audio();
    record.audio.channels = 1;
    record.audio.mode = 2;
    const int64_t entries[] = {900900, 1801800};
    RtavSourceInfo source{sizeof source, RTAV_SOURCE_ES_CALLBACK, &record, 1, 2, entries};
    const auto vob = CreateVob(nullptr, &source);
    const RtavAudioInfo& a = vob->GetAudioInfo();
    EXPECT_EQ(a.kind, RTAV_AUDIO_LPCM);
    EXPECT_EQ(a.streamId, 0xBD);
    EXPECT_EQ(a.subStreamId, 0xA0);
    EXPECT_EQ(a.samplingFrequency, 48000);
    EXPECT_EQ(a.channels, 2);
    EXPECT_EQ(a.bitsPerSample, 16);
    EXPECT_EQ(a.lpcmFlags, 1);
    EXPECT_EQ(vob->m_audioInfo.kind, RTAV_AUDIO_MPEG);
    EXPECT_EQ(vob->m_entries, (std::vector<int64_t>{900900, 1801800}));
}

}  // namespace

namespace {

std::wstring Fixture(const char* name)
{
    return std::filesystem::path(std::getenv("RTAV_TEST_DATA")).append(name).wstring();
}

int CreateFileVob(int kind, const void* record)
{
    const RtavSourceInfo source{sizeof source, kind, record, 0, 0, nullptr};
    try {
        const auto vob = CreateVob(nullptr, &source);
        return vob ? 0 : -1;
    } catch (const CWin32Exception& e) {
        return static_cast<int>(e.m_dwError);
    }
}

TEST(VobFiles, ProgramStreamFilesAreParsed)
{
    for (const char* name : {"ntsc_mp2.mpg", "pal_ac3.mpg", "ntsc_lpcm.mpg", "mpeg1_352x240.mpg"}) {
        const std::wstring path = Fixture(name);
        const RtavPsFileSource record{path.c_str()};
        EXPECT_EQ(CreateFileVob(RTAV_SOURCE_PS_FILE, &record), 0) << name;
    }
    const std::wstring es = Fixture("ntsc.m2v"), missing = Fixture("missing.mpg");
    for (const std::wstring* path : {&es, &missing}) {
        const RtavPsFileSource record{path->c_str()};
        EXPECT_EQ(CreateFileVob(RTAV_SOURCE_PS_FILE, &record), RTAV_E_SOURCE_UNREADABLE);
    }
}

TEST(VobFiles, ElementaryStreamFilesNeedVideoAndAudio)
{
    const std::wstring m2v = Fixture("ntsc.m2v"), pal = Fixture("pal.m2v"), m1v = Fixture("ntsc_352x240.m1v");
    const std::wstring mp2 = Fixture("tone.mp2"), ac3 = Fixture("tone.ac3"), ps = Fixture("ntsc_mp2.mpg");
    const struct {
        const std::wstring& video;
        const std::wstring& audio;
        int expected;
    } cases[] = {
        {m2v, mp2, 0}, {pal, ac3, 0}, {m1v, mp2, 0},
        {mp2, mp2, RTAV_E_SOURCE_UNREADABLE},  // audio as video
        {m2v, m2v, RTAV_E_SOURCE_UNREADABLE},  // video as audio
        {ps, mp2, RTAV_E_SOURCE_UNREADABLE},   // a program stream is not an elementary stream
    };
    for (const auto& c : cases) {
        const RtavEsFileSource record{c.video.c_str(), c.audio.c_str()};
        EXPECT_EQ(CreateFileVob(RTAV_SOURCE_ES_FILES, &record), c.expected)
            << std::string(c.video.begin(), c.video.end()) << " + " << std::string(c.audio.begin(), c.audio.end());
    }
}

}  // namespace

namespace {

// A program stream of ntsc.m2v's video and the audio given, in packs of one packet each.
std::vector<uint8_t> ProgramStream(const std::vector<uint8_t>& video, const std::vector<uint8_t>& audio)
{
    using psbytes::operator+;
    psbytes::Bytes ps;
    const auto add = [&ps](const psbytes::Bytes& pack) { ps.insert(ps.end(), pack.begin(), pack.end()); };
    constexpr size_t kVideoPiece = 2000, kAudioPiece = 2 * mc::kFrameBytes;
    for (size_t v = 0, a = 0; v < video.size() || a < audio.size(); v += kVideoPiece, a += kAudioPiece) {
        if (v < video.size())
            add(psbytes::Pack() +
                psbytes::Pes(0xE0, {video.begin() + v, video.begin() + std::min(video.size(), v + kVideoPiece)},
                             v == 0 ? 93003 : -1, v == 0 ? 90000 : -1));
        if (a < audio.size())
            add(psbytes::Pack() +
                psbytes::Pes(0xC0, {audio.begin() + a, audio.begin() + std::min(audio.size(), a + kAudioPiece)},
                             a == 0 ? 93003 : -1));
    }
    return ps;
}

// MPEG audio with the multichannel extension of ISO 13818-3, with or without dynamic crosstalk,
// is refused from files as from hosts; the same frames whose extension fails its CRC (ancillary
// data of some other kind) are recorded.
TEST(VobFiles, MultichannelMpegAudioIsRefusedFromFiles)
{
    TestFolder dir;
    const std::vector<uint8_t> video = ReadBytes(std::filesystem::path(std::getenv("RTAV_TEST_DATA")) / "ntsc.m2v");
    const std::wstring m2v = Fixture("ntsc.m2v");
    const struct {
        const char* name;
        mc::Extension extension;
        int expected;
    } cases[] = {
        {"mc", {}, RTAV_E_AUDIO_EXTENSION},
        {"crosstalk", {.crosstalkMode = 14, .sent = 0b001, .selections = 3}, RTAV_E_AUDIO_EXTENSION},
        {"plain", {.rightCrc = false}, 0},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> audio = mc::Frames(40, c.extension);
        const auto es = dir / (std::string(c.name) + ".mp2");
        const auto ps = dir / (std::string(c.name) + ".mpg");
        WriteBytes(es, audio);
        WriteBytes(ps, ProgramStream(video, audio));
        const std::wstring esPath = es.wstring(), psPath = ps.wstring();
        const RtavEsFileSource esRecord{m2v.c_str(), esPath.c_str()};
        EXPECT_EQ(CreateFileVob(RTAV_SOURCE_ES_FILES, &esRecord), c.expected) << c.name;
        const RtavPsFileSource psRecord{psPath.c_str()};
        EXPECT_EQ(CreateFileVob(RTAV_SOURCE_PS_FILE, &psRecord), c.expected) << c.name;
    }
}

}  // namespace

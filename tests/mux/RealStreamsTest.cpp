// Elementary-stream fixtures through the real providers, pumps and inputs into the built
// component; the recording must decode without an error and hold every picture and frame.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "MuxTestSupport.h"
#include "TestFolder.h"
#include "VroCheck.h"
#include "demux/StreamPumps.h"
#include "es/Ac3AuProvider.h"
#include "es/AudioAuProvider.h"
#include "es/FileInputStream.h"
#include "es/VideoAuProvider.h"
#include "mux/Mux.h"
#include "mux/PumpMuxInput.h"

namespace {

std::string Fixture(const char* name) { return std::string(MUX_TEST_DATA "/") + name; }
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// What a command prints on stdout and stderr.
std::string Shell(const std::string& command) { return RunCommand(command + " 2>&1").output; }

// Counts the units an input hands over.
class CountingInput : public IMuxInput {
public:
    explicit CountingInput(IMuxInput& inner) : m_inner(inner) {}
    bool GetNext(_tagMuxAccessUnit* record) override
    {
        const bool ok = m_inner.GetNext(record);
        units += record->length != 0;
        return ok;
    }
    IMuxInput& m_inner;
    int units = 0;
};

class CFileOutput : public COutputStream {
public:
    explicit CFileOutput(const std::string& path) : m_file(path, std::ios::binary) {}
    size_t Write(const void* buffer, size_t n) override
    {
        m_file.write(static_cast<const char*>(buffer), static_cast<std::streamsize>(n));
        return m_file ? n : 0;
    }
    void Flush() override { m_file.flush(); }
    bool Close() override
    {
        m_file.close();
        return true;
    }

private:
    std::ofstream m_file;
};

struct RealCase {
    const char* name;
    const char* video;
    int mpegVersion;
    const char* audio;
    int audioKind;
    const char* ffprobeVideo;  // codec names as ffprobe reports them
    const char* ffprobeAudio;
};

class RealStreams : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealStreams, DecodeWithoutErrorsAndHoldEveryUnit)
{
    const RealCase& c = GetParam();
    TestFolder folder;
    const std::string out = (folder.path() / "out.vro").string();

    CFileInputStream videoFile(Wide(Fixture(c.video)));
    CFileInputStream audioFile(Wide(Fixture(c.audio)));
    CVideoAuProvider videoProvider;
    std::unique_ptr<CAuProvider> audioProvider;
    if (c.audioKind == RTAV_AUDIO_AC3)
        audioProvider = std::make_unique<CAc3AuProvider>();
    else
        audioProvider = std::make_unique<CAudioAuProvider>();
    videoProvider.SetStartTime(Synthetic::kFrame2997);
    audioProvider->SetStartTime(Synthetic::kFrame2997);
    audioProvider->SetMaster(&videoProvider);
    CAuProviderStreamPump videoPump(&videoProvider, &videoFile);
    CAuProviderStreamPump audioPump(audioProvider.get(), &audioFile);
    CPumpMuxInput videoInput(&videoPump);
    CPumpMuxInput audioInput(&audioPump);
    videoProvider.SetConsumer(&videoInput.Consumer());
    audioProvider->SetConsumer(&audioInput.Consumer());
    CountingInput videoCount(videoInput);
    CountingInput audioCount(audioInput);

    RtavVideoInfo videoInfo = NtscMpeg2Video();
    videoInfo.mpegVersion = c.mpegVersion;
    RtavAudioInfo audioInfo = StereoMp2Audio();
    audioInfo.kind = c.audioKind;
    CVideoMuxStream video(&videoCount, videoInfo);
    CAudioMuxStream audio(&audioCount, audioInfo);
    CFileOutput output(out);
    CMux mux(BuiltComponent());
    mux.Prepare();
    mux.SetMode(MUX_MODE_VOBU_TABLE);
    mux.SetOutput(&output);
    mux.AddStream(&video);
    mux.AddStream(&audio);
    ASSERT_EQ(RunError([&] { mux.Run(nullptr); }), 0u);
    output.Close();

    const VroCheck::Report report = VroCheck::CheckPath(out);
    EXPECT_TRUE(report.ok()) << report.Describe();
    const std::string source = Shell("ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 " +
                                   Fixture(c.video));
    EXPECT_EQ(std::to_string(videoCount.units), source.substr(0, source.find_first_of(",\n")));
    EXPECT_EQ(Shell("ffmpeg -v error -i " + out + " -f null -"), "");
    const std::string probe = Shell("ffprobe -v error -count_frames -show_entries stream=codec_name,nb_read_frames "
                                  "-of csv=p=0 " + out);
    EXPECT_NE(probe.find(std::string(c.ffprobeVideo) + "," + std::to_string(videoCount.units)), std::string::npos)
        << probe;
    EXPECT_NE(probe.find(std::string(c.ffprobeAudio) + "," + std::to_string(audioCount.units)), std::string::npos)
        << probe;
    // The table's span is the pictures' span.
    const _tagMuxVobuTable* table = mux.GetVobuTable();
    ASSERT_NE(table, nullptr);
    const int64_t span = int64_t{table->entries[table->count].startTime - table->entries[0].startTime} * 300;
    const int64_t frame = c.video[0] == 'p' ? Synthetic::kFrame25 : Synthetic::kFrame2997;
    EXPECT_EQ(span, videoCount.units * frame);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RealStreams,
    ::testing::Values(RealCase{"Ntsc2Mp2", "ntsc.m2v", 2, "tone.mp2", RTAV_AUDIO_MPEG, "mpeg2video", "mp2"},
                      RealCase{"Pal2Ac3", "pal.m2v", 2, "tone.ac3", RTAV_AUDIO_AC3, "mpeg2video", "ac3"},
                      RealCase{"Ntsc1MonoMp2", "ntsc_352x240.m1v", 1, "tone_mono.mp2", RTAV_AUDIO_MPEG, "mpeg1video",
                               "mp2"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// A program stream from a host function whose properties the host leaves to the library (video
// mpegVersion 0, as a tool piping standard input does): the library reads them from the
// stream's head at RtavAddProgram, and records the same VOB as from the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "PipedSource.h"
#include "TestFolder.h"
#include "TestHandle.h"
#include "rtav/rtav.h"

namespace {

const RtavManufacturerInfo kMaker{sizeof(RtavManufacturerInfo), "RTAVTEST", 8, nullptr, 0};

// Hands out bytes in small blocks, so that the head is put together from many calls.
struct Pipe {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    size_t failAt = SIZE_MAX;  // answers 0 once this many bytes were delivered

    static int RTAV_CALL Read(RtavSourceData* data)
    {
        auto* self = reinterpret_cast<Pipe*>(data->value);
        if (self->position >= self->failAt)
            return 0;
        const size_t n = std::min<size_t>(4096, self->bytes.size() - self->position);
        data->data = self->bytes.data() + self->position;
        data->length = static_cast<uint32_t>(n);
        self->position += n;
        return 1;
    }
};

struct Recorded {
    RtavVobRecord vob{sizeof(RtavVobRecord), {}, 0, 0, 0, 0, 0};
    RtavVobStreamRecord streams{sizeof(RtavVobStreamRecord), {}, 0, {}, {}};
};

Recorded ReadBack(const TestFolder& dir)
{
    Handle h;
    Recorded r;
    EXPECT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    EXPECT_EQ(RtavGetVobInfo(h, 1, &r.vob), 0);
    EXPECT_EQ(RtavGetVobStreamInfo(h, 1, &r.streams), 0);
    return r;
}

std::string LastErrorText(RtavHandle h)
{
    std::vector<char> text(static_cast<size_t>(RtavGetLastErrorText(h, nullptr, 0)) + 1);
    RtavGetLastErrorText(h, text.data(), text.size());
    return text.data();
}

class HostProperties : public ::testing::TestWithParam<const char*> {};

TEST_P(HostProperties, ReadFromTheHeadRecordAsTheFileDoes)
{
    const std::wstring path = TestData(GetParam()).wstring();
    TestFolder fromFile, fromHost;
    {
        Handle h;
        const RtavPsFileSource file{path.c_str()};
        const RtavSourceInfo source{sizeof source, RTAV_SOURCE_PS_FILE, &file, 0, 0, nullptr};
        const RtavProgramInfo program{sizeof program, "", nullptr};
        ASSERT_EQ(RtavAddProgram(h, &program, &source), 0);
        ASSERT_EQ(RtavWrite(h, &kMaker, fromFile.wide().c_str(), nullptr, 0), 0);
    }
    Pipe pipe{ReadBytes(TestData(GetParam()))};
    {
        Handle h;
        ASSERT_EQ(AddPiped(h, pipe), 0) << LastErrorText(h);
        EXPECT_GT(pipe.position, 0u) << "the head is read when the program is added";
        ASSERT_EQ(RtavWrite(h, &kMaker, fromHost.wide().c_str(), nullptr, 0), 0);
    }
    EXPECT_EQ(pipe.position, pipe.bytes.size());
    const Recorded file = ReadBack(fromFile), host = ReadBack(fromHost);
    EXPECT_EQ(host.vob.sectorCount, file.vob.sectorCount);
    EXPECT_EQ(host.vob.startPtm, file.vob.startPtm);
    EXPECT_EQ(host.vob.endPtm, file.vob.endPtm);
    EXPECT_EQ(std::memcmp(&host.streams, &file.streams, sizeof file.streams), 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HostProperties,
                         ::testing::Values("ntsc_mp2.mpg", "pal_ac3.mpg", "ntsc_lpcm.mpg", "mpeg1_352x240.mpg"));

TEST(HostPropertiesRefused, AFailingHostOrAForeignHeadAddsNoVob)
{
    Pipe failing{ReadBytes(TestData("ntsc_mp2.mpg")), 0, 10000};
    Handle h;
    EXPECT_EQ(AddPiped(h, failing), RTAV_E_INPUT_FAILED);

    Pipe transport{std::vector<uint8_t>(188 * 100, 0xFF)};
    for (size_t at = 0; at < transport.bytes.size(); at += 188)
        transport.bytes[at] = 0x47;
    EXPECT_EQ(AddPiped(h, transport), RTAV_E_SOURCE_UNREADABLE);
    EXPECT_NE(LastErrorText(h).find("an MPEG transport stream"), std::string::npos) << LastErrorText(h);

    Pipe empty;
    EXPECT_EQ(AddPiped(h, empty), RTAV_E_SOURCE_UNREADABLE);
    EXPECT_NE(LastErrorText(h).find("empty"), std::string::npos) << LastErrorText(h);
}

}  // namespace

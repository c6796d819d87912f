// A program stream from a host function whose audio lies far behind its video: the function
// cannot seek, so what lies between the two would be held in memory. Past a bound the write is
// refused with the distance and the remedies named, having read no more than the bound of the
// source, and the recording stays as it was; the same stream from a file records.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FarApartStreams.h"
#include "PipedSource.h"
#include "TestFolder.h"
#include "TestHandle.h"
#include "VroCheck.h"
#include "rtav/rtav.h"

namespace {

namespace fs = std::filesystem;

const RtavManufacturerInfo kMaker{sizeof(RtavManufacturerInfo), "RTAVTEST", 8, nullptr, 0};

// What the library may hold of a host's stream that it reads ahead of one of its streams.
constexpr size_t kMostQueued = size_t{32} << 20;
// Payload read beyond the bound before the refusal: the 128 KiB the demultiplexer takes at a
// time, and a unit still incomplete.
constexpr size_t kSlack = size_t{1} << 20;

// Copies of ntsc_mp2.mpg that hold well over kMostQueued of video.
constexpr int kCopies = 100;

// Hands out the bytes in blocks of 64 KiB, counting what was taken.
struct Pipe {
    const std::vector<uint8_t>& bytes;
    size_t position = 0;

    static int RTAV_CALL Read(RtavSourceData* data)
    {
        auto* self = reinterpret_cast<Pipe*>(data->value);
        const size_t n = std::min<size_t>(64 * 1024, self->bytes.size() - self->position);
        data->data = self->bytes.data() + self->position;
        data->length = static_cast<uint32_t>(n);
        self->position += n;
        return 1;
    }
};

// The PES payload of the first `end` bytes of a stream of 2048-byte packs: an upper bound of
// what the units made from them hold.
size_t PayloadOf(const std::vector<uint8_t>& stream, size_t end)
{
    size_t payload = 0;
    for (size_t pack = 0; pack + 2048 <= std::min(end, stream.size()); pack += 2048) {
        const uint8_t* p = stream.data() + pack;
        for (size_t at = 14 + (p[13] & 0x07); at + 9 <= 2048;) {
            const uint8_t* packet = p + at;
            const size_t length = 6 + (size_t{packet[4]} << 8 | packet[5]);
            if (packet[3] == 0xE0 || packet[3] == 0xC0)
                payload += length - 9 - packet[8];
            at += length;
        }
    }
    return payload;
}

std::string LastErrorText(RtavHandle h)
{
    std::vector<char> text(static_cast<size_t>(RtavGetLastErrorText(h, nullptr, 0)) + 1);
    RtavGetLastErrorText(h, text.data(), text.size());
    return text.data();
}

int AddFile(RtavHandle h, const fs::path& path)
{
    const std::wstring name = path.wstring();
    const RtavPsFileSource file{name.c_str()};
    const RtavSourceInfo source{sizeof source, RTAV_SOURCE_PS_FILE, &file, 0, 0, nullptr};
    const RtavProgramInfo program{sizeof program, "", nullptr};
    return RtavAddProgram(h, &program, &source);
}

RtavVobRecord OnlyVob(const TestFolder& dir)
{
    Handle h;
    RtavVobRecord vob{sizeof(RtavVobRecord), {}, 0, 0, 0, 0, 0};
    EXPECT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    EXPECT_EQ(RtavGetVobInfo(h, 1, &vob), 0);
    RtavVobRecord second = vob;
    EXPECT_NE(RtavGetVobInfo(h, 2, &second), 0) << "one VOB";
    return vob;
}

class FarApartHost : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        interleaved = new std::vector<uint8_t>(LongSource(kCopies));
        late = new std::vector<uint8_t>(AudioMovedBehind(*interleaved, 20));
    }
    static void TearDownTestSuite()
    {
        delete interleaved;
        delete late;
    }
    static std::vector<uint8_t>* interleaved;
    static std::vector<uint8_t>* late;
};

std::vector<uint8_t>* FarApartHost::interleaved = nullptr;
std::vector<uint8_t>* FarApartHost::late = nullptr;

std::vector<uint8_t> FileBytes(const fs::path& path) { return fs::exists(path) ? ReadBytes(path) : std::vector<uint8_t>{}; }

TEST_F(FarApartHost, AudioBehindMoreThanTheBoundIsRefusedHavingReadNoMoreThanTheBound)
{
    ASSERT_GT(late->size(), kMostQueued * 4 / 3);
    TestFolder dir;
    {
        Handle h;
        ASSERT_EQ(AddFile(h, TestData("ntsc_mp2.mpg")), 0);
        ASSERT_EQ(RtavWrite(h, &kMaker, dir.wide().c_str(), nullptr, 0), 0);
    }
    const fs::path folder = dir / "DVD_RTAV";
    const std::vector<uint8_t> movie = FileBytes(folder / "VR_MOVIE.VRO"), ifo = FileBytes(folder / "VR_MANGR.IFO"),
                               bup = FileBytes(folder / "VR_MANGR.BUP");
    Pipe pipe{*late};
    {
        Handle h;
        ASSERT_EQ(AddPiped(h, pipe), 0) << LastErrorText(h);
        EXPECT_EQ(RtavWrite(h, &kMaker, dir.wide().c_str(), nullptr, 0), RTAV_E_SOURCE_UNREADABLE);
        const std::string text = LastErrorText(h);
        EXPECT_NE(text.find("the audio lies more than 32 MB behind its video"), std::string::npos) << text;
        EXPECT_NE(text.find("record from a file, or remultiplex it with ffmpeg -c copy -f vob"), std::string::npos)
            << text;
    }
    // The units hold no more than the payload that carried them, so the payload read bounds what
    // was kept; less than the bound would be a refusal before the bound was reached.
    EXPECT_GE(PayloadOf(*late, pipe.position), kMostQueued);
    EXPECT_LE(PayloadOf(*late, pipe.position), kMostQueued + kSlack);
    EXPECT_EQ(FileBytes(folder / "VR_MOVIE.VRO"), movie);
    EXPECT_EQ(FileBytes(folder / "VR_MANGR.IFO"), ifo);
    EXPECT_EQ(FileBytes(folder / "VR_MANGR.BUP"), bup);
    const VroCheck::Report report = VroCheck::CheckRecording(folder);
    EXPECT_TRUE(report.ok()) << report.Describe();
}

// The bound holds back no interleaved source, however long, and the same late stream records
// from a file, which is read through two positions: both as long, both clean.
TEST_F(FarApartHost, TheInterleavedStreamFromTheHostAndTheLateOneFromAFileRecord)
{
    TestFolder host, file, sources;
    Pipe pipe{*interleaved};
    {
        Handle h;
        ASSERT_EQ(AddPiped(h, pipe), 0) << LastErrorText(h);
        ASSERT_EQ(RtavWrite(h, &kMaker, host.wide().c_str(), nullptr, 0), 0) << LastErrorText(h);
    }
    EXPECT_EQ(pipe.position, interleaved->size());
    const fs::path path = sources / "late.mpg";
    WriteBytes(path, *late);
    {
        Handle h;
        ASSERT_EQ(AddFile(h, path), 0) << LastErrorText(h);
        ASSERT_EQ(RtavWrite(h, &kMaker, file.wide().c_str(), nullptr, 0), 0) << LastErrorText(h);
    }
    for (const TestFolder* dir : {&host, &file}) {
        const VroCheck::Report report = VroCheck::CheckRecording(*dir / "DVD_RTAV");
        EXPECT_TRUE(report.ok()) << report.Describe();
    }
    const RtavVobRecord a = OnlyVob(host), b = OnlyVob(file);
    EXPECT_EQ(b.endPtm - b.startPtm, a.endPtm - a.startPtm);
    EXPECT_EQ(a.endPtm - a.startPtm, uint64_t{kCopies} * 60 * 3003 * 300) << "every picture of every copy";
}

}  // namespace

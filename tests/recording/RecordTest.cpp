// Recordings written through the public interface, read back by a new handle and checked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "VroCheck.h"
#include "rtav/rtav.h"

namespace {

namespace fs = std::filesystem;

const RtavManufacturerInfo kMaker{sizeof(RtavManufacturerInfo), "RTAVTEST", 8, "made by the tests", 17};

std::wstring Fixture(const char* name) { return (fs::path(std::getenv("RTAV_TEST_DATA")) / name).wstring(); }

class Handle {
public:
    Handle() { EXPECT_EQ(RtavCreate(&m_h), 0); }
    ~Handle() { RtavDestroy(m_h); }
    operator RtavHandle() const { return m_h; }

private:
    RtavHandle m_h = nullptr;
};

int AddPsFile(RtavHandle h, const std::wstring& path, const char* title, std::vector<int64_t> entries = {},
              int convert = 0)
{
    const RtavPsFileSource record{path.c_str()};
    const RtavProgramInfo program{sizeof program, title, nullptr};
    const RtavSourceInfo source{sizeof source, RTAV_SOURCE_PS_FILE, &record, convert,
                                static_cast<int32_t>(entries.size()), entries.data()};
    return RtavAddProgram(h, &program, &source);
}

int AddEsFiles(RtavHandle h, const std::wstring& video, const std::wstring& audio, const char* title, int convert = 0)
{
    const RtavEsFileSource record{video.c_str(), audio.c_str()};
    const RtavProgramInfo program{sizeof program, title, nullptr};
    const RtavSourceInfo source{sizeof source, RTAV_SOURCE_ES_FILES, &record, convert, 0, nullptr};
    return RtavAddProgram(h, &program, &source);
}

struct Counts {
    int programs = -1, cells = -1;
};

Counts OpenAndCount(const TestFolder& dir)
{
    Handle h;
    Counts c;
    EXPECT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    EXPECT_EQ(RtavGetPgcCounts(h, 0, &c.programs, &c.cells), 0);
    return c;
}

TEST(Record, EmptyJobWritesManagementFilesOnly)
{
    TestFolder dir;
    Handle h;
    ASSERT_EQ(RtavWrite(h, &kMaker, dir.wide().c_str(), nullptr, 0), 0);
    const fs::path rtav = dir / "DVD_RTAV";
    EXPECT_TRUE(fs::exists(rtav / "VR_MANGR.IFO"));
    EXPECT_EQ(ReadBytes(rtav / "VR_MANGR.IFO"), ReadBytes(rtav / "VR_MANGR.BUP"));
    EXPECT_FALSE(fs::exists(rtav / "VR_MOVIE.VRO"));
    const Counts c = OpenAndCount(dir);
    EXPECT_EQ(c.programs, 0);
    EXPECT_EQ(c.cells, 0);
}

TEST(Record, ProgramStreamFile)
{
    TestFolder dir;
    {
        Handle h;
        ASSERT_EQ(AddPsFile(h, Fixture("ntsc_mp2.mpg"), "NTSC"), 0);
        ASSERT_EQ(RtavWrite(h, &kMaker, dir.wide().c_str(), nullptr, 0), 0);
    }
    const Counts c = OpenAndCount(dir);
    EXPECT_EQ(c.programs, 1);
    EXPECT_EQ(c.cells, 1);
    const VroCheck::Report report = VroCheck::CheckRecording(dir / "DVD_RTAV");
    EXPECT_TRUE(report.ok()) << report.Describe();
}

}  // namespace

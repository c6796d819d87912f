// The edits beyond deletion on a recording written through the public interface: renamed, given
// a play list of parts of its cells and new entry points, it still passes the structural checker
// and reads back as edited.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestHandle.h"
#include "TestFolder.h"
#include "VroCheck.h"
#include "rtav/rtav.h"

namespace {

constexpr uint64_t kSecond = 27'000'000;
const RtavManufacturerInfo kMaker{sizeof(RtavManufacturerInfo), "RTAVTEST", 8, "reshape", 7};

void Record(const TestFolder& dir, const std::filesystem::path& source, int programs)
{
    Handle h;
    const std::wstring path = source.wstring();
    const RtavPsFileSource file{path.c_str()};
    const RtavSourceInfo info{sizeof(RtavSourceInfo), RTAV_SOURCE_PS_FILE, &file, 0, 0, nullptr};
    const RtavProgramInfo program{sizeof(RtavProgramInfo), "", "Recorded"};
    for (int p = 0; p < programs; ++p)
        ASSERT_EQ(RtavAddProgram(h, &program, &info), 0);
    ASSERT_EQ(RtavWrite(h, &kMaker, dir.wide().c_str(), nullptr, 0), 0);
}

RtavCellRecord Cell(RtavHandle h, int pgc, int program, int cell)
{
    RtavCellRecord record{sizeof record, 0, 0, 0, 0, 0};
    EXPECT_EQ(RtavGetCellInfo(h, pgc, program, cell, &record), 0);
    return record;
}

TEST(ReshapedRecording, PassesTheCheckerAndReadsBackAsEdited)
{
    TestFolder dir;
    Record(dir, TestData("ntsc_mp2.mpg"), 2);
    RtavCellRecord source{};
    {
        Handle h;
        ASSERT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
        source = Cell(h, 0, 1, 1);
        ASSERT_GT(source.endPtm - source.startPtm, kSecond / 2);
        ASSERT_EQ(RtavSetProgramTexts(h, 0, 2, "B", "Second part", &kMaker), 0);
        const RtavPlaylistItem items[] = {
            {sizeof(RtavPlaylistItem), 2, 0, 0, 0, 0},
            {sizeof(RtavPlaylistItem), 1, 1, 0, kSecond / 10, kSecond / 2},
        };
        int playlist = 0, entry = 0;
        ASSERT_EQ(RtavCreatePlaylist(h, items, 2, "", "Highlights", &kMaker, &playlist), 0);
        ASSERT_EQ(RtavAddEntryPoint(h, 0, 1, 1, kSecond / 5, &kMaker, &entry), 0);
        ASSERT_EQ(RtavClose(h), 0);
    }
    const VroCheck::Report report = VroCheck::CheckRecording(dir / "DVD_RTAV");
    EXPECT_TRUE(report.ok()) << report.Describe();
    EXPECT_EQ(ReadBytes(dir / "DVD_RTAV" / "VR_MANGR.IFO"), ReadBytes(dir / "DVD_RTAV" / "VR_MANGR.BUP"));

    Handle h;
    ASSERT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    RtavPlaylistRecord playlist{};
    playlist.cbSize = sizeof playlist;
    ASSERT_EQ(RtavGetPlaylistInfo(h, 1, &playlist), 0);
    EXPECT_STREQ(playlist.secondaryText, "Highlights");
    int programs = 0, cells = 0;
    ASSERT_EQ(RtavGetPgcCounts(h, static_cast<int>(playlist.pgcNumber), &programs, &cells), 0);
    ASSERT_EQ(cells, 2);
    EXPECT_EQ(Cell(h, 1, 0, 1).number, Cell(h, 0, 2, 1).number);
    const RtavCellRecord part = Cell(h, 1, 0, 2);
    // 0.1 s and 0.5 s hold 2.997 and 14.985 pictures of 29.97 Hz video.
    EXPECT_EQ(part.number, source.number);
    EXPECT_EQ(part.startPtm, source.startPtm + 2 * 900900);
    EXPECT_EQ(part.endPtm, source.startPtm + 14 * 900900);
    EXPECT_EQ(Cell(h, 0, 1, 1).entryPointCount, source.entryPointCount + 1);
    RtavProgramRecord program{};
    program.cbSize = sizeof program;
    ASSERT_EQ(RtavGetProgramInfo(h, 0, 2, &program), 0);
    EXPECT_STREQ(program.secondaryText, "Second part");
}

}  // namespace

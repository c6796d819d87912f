// The ways a host names a recording: the folder holding DVD_RTAV, DVD_RTAV itself, a file of it,
// in any case of the names; where each leads (RtavLocateRecording), and that RtavOpen, RtavWrite
// and RtavDeleteRecording act on exactly that folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestFolder.h"
#include "TestHandle.h"
#include "rtav/rtav.h"

namespace {

namespace fs = std::filesystem;

const RtavManufacturerInfo kMaker{sizeof(RtavManufacturerInfo), "RTAVTEST", 8, nullptr, 0};

// One program of ntsc_mp2.mpg, written into what `destination` names.
int RecordOne(const fs::path& destination)
{
    const std::wstring source = TestData("ntsc_mp2.mpg").wstring();
    RtavPsFileSource ps{source.c_str()};
    const RtavSourceInfo info{sizeof info, RTAV_SOURCE_PS_FILE, &ps, 0, 0, nullptr};
    const RtavProgramInfo program{sizeof program, "", "title"};
    Handle h;
    EXPECT_EQ(RtavAddProgram(h, &program, &info), 0);
    return RtavWrite(h, &kMaker, destination.wstring().c_str(), nullptr, 0);
}

int RecordEmpty(const fs::path& destination)
{
    Handle h;
    return RtavWrite(h, &kMaker, destination.wstring().c_str(), nullptr, 0);
}

int Programs(const fs::path& path)
{
    Handle h;
    int programs = -1, cells = -1;
    if (RtavOpen(h, path.wstring().c_str()) != 0 || RtavGetPgcCounts(h, 0, &programs, &cells) != 0)
        return -1;
    return programs;
}

struct Located {
    int rc = -1;
    std::wstring folder;
};

Located Locate(const std::wstring& path, size_t size = 4096)
{
    std::wstring buffer(size, L'?');
    Located located;
    located.rc = RtavLocateRecording(path.c_str(), size ? buffer.data() : nullptr, size);
    located.folder = size ? buffer.c_str() : L"";
    return located;
}

// holder/DVD_RTAV, lower/dvd_rtav and named/backup are recordings; the rest name none.
class Location : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* folder : {"holder", "lower", "named"}) {
            fs::create_directory(m_root / folder);
            ASSERT_EQ(RecordEmpty(m_root / folder), 0) << folder;
        }
        fs::rename(m_root / "lower/DVD_RTAV", m_root / "lower/dvd_rtav");
        fs::rename(m_root / "named/DVD_RTAV", m_root / "named/backup");
        fs::create_directories(m_root / "camera/DVD_RTAV");
        std::ofstream(m_root / "camera/DVD_RTAV/vr_mangr.ifo") << "a camera's name";
        fs::create_directories(m_root / "twice/dvd_rtav");
        fs::create_directories(m_root / "twice/Dvd_Rtav");
        fs::create_directories(m_root / "empty");
        std::ofstream(m_root / "file.txt") << "no recording";
    }

    std::wstring At(const std::string& relative) const { return (m_root / relative).wstring(); }

    TestFolder m_root;
};

TEST_F(Location, EveryFormLeadsToTheRecordingsFolder)
{
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"holder", "holder/DVD_RTAV"},
        {"holder/", "holder/DVD_RTAV"},
        {"holder/DVD_RTAV", "holder/DVD_RTAV"},
        {"holder/DVD_RTAV//", "holder/DVD_RTAV"},
        {"holder/DVD_RTAV/VR_MANGR.IFO", "holder/DVD_RTAV"},
        {"holder/DVD_RTAV/VR_MANGR.BUP", "holder/DVD_RTAV"},
        {"lower", "lower/dvd_rtav"},
        {"lower/dvd_rtav", "lower/dvd_rtav"},
        {"named/backup", "named/backup"},
        {"named/backup/VR_MANGR.IFO", "named/backup"},
        {"camera", "camera/DVD_RTAV"},
        {"camera/DVD_RTAV/vr_mangr.ifo", "camera/DVD_RTAV"},
        {"empty", "empty/DVD_RTAV"},
        {"missing", "missing/DVD_RTAV"},
        {"missing/dvd_rtav", "missing/dvd_rtav"},
    };
    for (const auto& c : cases) {
        const Located located = Locate(At(c.path));
        EXPECT_EQ(located.rc, 0) << c.path;
        EXPECT_EQ(located.folder, At(c.folder)) << c.path;
    }
    // A bare file name is in the current folder.
    const fs::path current = fs::current_path();
    fs::current_path(m_root / "holder/DVD_RTAV");
    const Located bare = Locate(L"VR_MANGR.IFO");
    fs::current_path(current);
    EXPECT_EQ(bare.rc, 0);
    EXPECT_EQ(bare.folder, L".");
}

TEST_F(Location, WhatNamesNoRecordingIsRefused)
{
    for (const char* path : {"file.txt", "twice"})
        EXPECT_EQ(Locate(At(path)).rc, RTAV_ERROR_INVALID_PARAMETER) << path;
    EXPECT_EQ(Locate(L"").rc, RTAV_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RtavLocateRecording(nullptr, nullptr, 0), RTAV_ERROR_INVALID_PARAMETER);
    wchar_t buffer[4];
    EXPECT_EQ(RtavLocateRecording(L"x", nullptr, 4), RTAV_ERROR_INVALID_PARAMETER);

    // The folder fits the buffer whole or not at all.
    const std::wstring folder = At("holder/DVD_RTAV");
    EXPECT_EQ(Locate(At("holder"), folder.size() + 1).rc, 0);
    const Located tooSmall = Locate(At("holder"), folder.size());
    EXPECT_EQ(tooSmall.rc, RTAV_ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(tooSmall.folder, L"");
    EXPECT_EQ(RtavLocateRecording(At("holder").c_str(), buffer, 0), RTAV_ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(Location, OpeningTakesEveryFormAndNothingElse)
{
    for (const char* path : {"holder", "holder/DVD_RTAV", "holder/DVD_RTAV/", "holder/DVD_RTAV/VR_MANGR.IFO",
                             "holder/DVD_RTAV/VR_MANGR.BUP", "lower", "lower/dvd_rtav", "named/backup",
                             "named/backup/VR_MANGR.IFO"})
        EXPECT_EQ(Programs(m_root / path), 0) << path;
    for (const char* path : {"empty", "missing", "missing/DVD_RTAV", "file.txt", "twice", "holder/DVD_RTAV/none.ifo"}) {
        Handle h;
        EXPECT_EQ(RtavOpen(h, At(path).c_str()), RTAV_ERROR_INVALID_PARAMETER) << path;
    }
}

// The bug this prevents: a DVD_RTAV folder given as the destination got a DVD_RTAV of its own.
TEST_F(Location, WritingIntoDvdRtavRecordsThere)
{
    ASSERT_EQ(RecordOne(m_root / "holder/DVD_RTAV"), 0);
    EXPECT_FALSE(fs::exists(m_root / "holder/DVD_RTAV/DVD_RTAV"));
    EXPECT_EQ(Programs(m_root / "holder"), 1);
    ASSERT_EQ(RecordOne(m_root / "holder/DVD_RTAV/VR_MANGR.IFO"), 0);
    ASSERT_EQ(RecordOne(m_root / "lower/dvd_rtav"), 0);
    ASSERT_EQ(RecordOne(m_root / "named/backup"), 0);
    EXPECT_EQ(Programs(m_root / "holder"), 2);
    EXPECT_EQ(Programs(m_root / "lower"), 1);
    EXPECT_EQ(Programs(m_root / "named/backup/VR_MANGR.IFO"), 1);
    for (const char* folder : {"lower/dvd_rtav/DVD_RTAV", "lower/DVD_RTAV", "named/backup/DVD_RTAV",
                               "named/DVD_RTAV"})
        EXPECT_FALSE(fs::exists(m_root / folder)) << folder;

    // A DVD_RTAV that is not there yet is created in the folder that is.
    ASSERT_EQ(RecordOne(m_root / "empty/DVD_RTAV"), 0);
    EXPECT_EQ(Programs(m_root / "empty"), 1);
    EXPECT_FALSE(fs::exists(m_root / "empty/DVD_RTAV/DVD_RTAV"));
}

TEST_F(Location, AWriteNeedsTheFolderTheRecordingGoesIn)
{
    Handle h;
    for (const char* path : {"missing", "missing/DVD_RTAV", "file.txt", "twice"})
        EXPECT_EQ(RtavWrite(h, &kMaker, At(path).c_str(), nullptr, 0), RTAV_E_NO_DESTINATION) << path;
    EXPECT_EQ(RtavWrite(h, &kMaker, L"", nullptr, 0), RTAV_E_NO_DESTINATION);
    EXPECT_FALSE(fs::exists(m_root / "missing"));
    EXPECT_FALSE(fs::exists(m_root / "twice/DVD_RTAV"));
    EXPECT_EQ(ReadText(m_root / "file.txt"), "no recording");
}

// Removing through a file of the recording removes that recording and nothing beside it.
TEST_F(Location, RemovingThroughAFileRemovesExactlyTheRecording)
{
    std::ofstream(m_root / "holder/keep.txt") << "mine";
    Handle h;
    ASSERT_EQ(RtavOpen(h, At("holder/DVD_RTAV/VR_MANGR.IFO").c_str()), 0);
    ASSERT_EQ(RtavDeleteRecording(h), 0);
    EXPECT_FALSE(fs::exists(m_root / "holder/DVD_RTAV"));
    EXPECT_EQ(ReadText(m_root / "holder/keep.txt"), "mine");

    // A recording folder of another name goes with its files; its parent stays.
    Handle named;
    ASSERT_EQ(RtavOpen(named, At("named/backup").c_str()), 0);
    ASSERT_EQ(RtavDeleteRecording(named), 0);
    EXPECT_FALSE(fs::exists(m_root / "named/backup"));
    EXPECT_TRUE(fs::is_directory(m_root / "named"));
}

// A DVD_RTAV that is a link is named as the link, whichever form names it: the write and the
// removal refuse it and leave its target alone.
TEST_F(Location, ALinkedDvdRtavIsRefusedInEveryForm)
{
    fs::create_directories(m_root / "linked");
    fs::create_directory_symlink(m_root / "holder/DVD_RTAV", m_root / "linked/DVD_RTAV");
    const auto before = ReadBytes(m_root / "holder/DVD_RTAV/VR_MANGR.IFO");
    for (const char* path : {"linked", "linked/DVD_RTAV", "linked/DVD_RTAV/VR_MANGR.IFO"}) {
        const Located located = Locate(At(path));
        EXPECT_EQ(located.folder, At("linked/DVD_RTAV")) << path;
        EXPECT_EQ(RecordOne(m_root / path), RTAV_E_LINK_REFUSED) << path;
        Handle h;
        ASSERT_EQ(RtavOpen(h, At(path).c_str()), 0) << path;  // reading follows the link
        EXPECT_EQ(RtavDeleteRecording(h), RTAV_E_LINK_REFUSED) << path;
    }
    EXPECT_EQ(ReadBytes(m_root / "holder/DVD_RTAV/VR_MANGR.IFO"), before);
    EXPECT_TRUE(fs::is_symlink(m_root / "linked/DVD_RTAV"));
}

}  // namespace

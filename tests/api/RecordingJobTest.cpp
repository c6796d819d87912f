// The handle's recording job on its own: destinations and deleting a recording.
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "TestHandle.h"
#include "rtav/rtav.h"

namespace {

const RtavManufacturerInfo kMaker{sizeof(RtavManufacturerInfo), "TEST", 4, nullptr, 0};

TEST(RecordingJob, DestinationMustBeAnExistingFolder)
{
    TestFolder dir;
    WriteBytes(dir / "file", {1});
    Handle h;
    EXPECT_EQ(RtavWrite(h, &kMaker, (dir / "missing").wstring().c_str(), nullptr, 0), RTAV_E_NO_DESTINATION);
    EXPECT_EQ(RtavWrite(h, &kMaker, (dir / "file").wstring().c_str(), nullptr, 0), RTAV_E_NO_DESTINATION);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(RecordingJob, DeleteRecordingOnAFreshHandleDoesNothing)
{
    Handle h;
    EXPECT_EQ(RtavDeleteRecording(h), 0);
    EXPECT_EQ(RtavDeleteRecording(h), 0);
}

}  // namespace

namespace {

TEST(RecordingJob, DeleteRecordingRemovesItsFilesAndReportsAFolderLeftOver)
{
    TestFolder dir;
    Handle h;
    ASSERT_EQ(RtavWrite(h, &kMaker, dir.wide().c_str(), nullptr, 0), 0);
    const std::filesystem::path rtav = dir / "DVD_RTAV";
    WriteBytes(rtav / "VR_MOVIE.VRO", std::vector<uint8_t>(2048, 0));
    WriteBytes(rtav / "notes.txt", {1});
    EXPECT_EQ(RtavDeleteRecording(h), 145);  // the folder is not empty
    EXPECT_FALSE(std::filesystem::exists(rtav / "VR_MOVIE.VRO"));
    EXPECT_FALSE(std::filesystem::exists(rtav / "VR_MANGR.IFO"));
    EXPECT_FALSE(std::filesystem::exists(rtav / "VR_MANGR.BUP"));
    EXPECT_TRUE(std::filesystem::exists(rtav / "notes.txt"));

    std::filesystem::remove(rtav / "notes.txt");
    EXPECT_EQ(RtavDeleteRecording(h), 0);
    EXPECT_FALSE(std::filesystem::exists(rtav));
    EXPECT_EQ(RtavDeleteRecording(h), 0);  // gone: nothing left to do
}

TEST(RecordingJob, OpenedRecordingIsTheOneDeleted)
{
    TestFolder dir;
    Handle writer;
    ASSERT_EQ(RtavWrite(writer, &kMaker, dir.wide().c_str(), nullptr, 0), 0);
    Handle editor;
    ASSERT_EQ(RtavOpen(editor, dir.wide().c_str()), 0);
    EXPECT_EQ(RtavDeleteRecording(editor), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "DVD_RTAV"));
}

}  // namespace

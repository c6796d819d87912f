// The handle's recording job on its own: destinations and deleting a recording.
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "rtav/rtav.h"

namespace {

const RtavManufacturerInfo kMaker{sizeof(RtavManufacturerInfo), "TEST", 4, nullptr, 0};

TEST(RecordingJob, DestinationMustBeAnExistingFolder)
{
    TestFolder dir;
    WriteBytes(dir / "file", {1});
    RtavHandle h = nullptr;
    ASSERT_EQ(RtavCreate(&h), 0);
    EXPECT_EQ(RtavWrite(h, &kMaker, (dir / "missing").wstring().c_str(), nullptr, 0), RTAV_E_NO_DESTINATION);
    EXPECT_EQ(RtavWrite(h, &kMaker, (dir / "file").wstring().c_str(), nullptr, 0), RTAV_E_NO_DESTINATION);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    RtavDestroy(h);
}

TEST(RecordingJob, DeleteRecordingOnAFreshHandleDoesNothing)
{
    RtavHandle h = nullptr;
    ASSERT_EQ(RtavCreate(&h), 0);
    EXPECT_EQ(RtavDeleteRecording(h), 0);
    EXPECT_EQ(RtavDeleteRecording(h), 0);
    RtavDestroy(h);
}

}  // namespace

// librtav.so exports its 19 functions, the error text, the whole texts, the compacting save, the
// recording's location, how a recording was read, the repair and the edits beyond deletion, and
// nothing else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "TestFolder.h"

namespace {

TEST(Exports, OnlyTheCInterface)
{
    const std::string library = std::string(std::getenv("RTAV_LIB_DIR")) + "/librtav.so";
    const CommandResult nm = RunCommand("nm -D --defined-only '" + library + "' 2>&1");
    if (nm.status != 0)
        GTEST_SKIP() << "nm is not available: " << nm.output;
    std::set<std::string> exported;
    std::istringstream lines(nm.output);
    std::string address, type, name;
    while (lines >> address >> type >> name)
        exported.insert(name);
    const std::set<std::string> expected = {
        "RtavCreate", "RtavDestroy", "RtavAddProgram", "RtavWrite", "RtavDeleteRecording", "RtavOpen", "RtavClose",
        "RtavGetPgcCounts", "RtavGetProgramInfo", "RtavGetCellInfo", "RtavGetEntryPointInfo", "RtavGetVobInfo",
        "RtavGetVobStreamInfo", "RtavDeleteCell", "RtavDeleteProgram", "RtavFindVobu", "RtavGetPlaylistCount",
        "RtavGetPlaylistInfo", "RtavDeletePlaylist", "RtavGetErrorMessage", "RtavGetLastErrorText",
        "RtavGetProgramTexts", "RtavGetPlaylistTexts", "RtavCloseCompacting", "RtavGetCompactionSpace",
        "RtavLocateRecording", "RtavGetRecordingInfo", "RtavGetReadNotes", "RtavGetRecordingFile", "RtavRepair",
        "RtavSetProgramTexts", "RtavSetPlaylistTexts", "RtavCreatePlaylist", "RtavAddPlaylistItems",
        "RtavRemovePlaylistItem", "RtavMovePlaylistItem", "RtavAddEntryPoint", "RtavRemoveEntryPoint"};
    EXPECT_EQ(exported, expected);
}

}  // namespace

// The frame of every exported function: handle check first, then the argument checks, then the
// operation; everything through the public C interface.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "TestHandle.h"
#include "rtav/rtav.h"

namespace {

constexpr int kInvalidHandle = 6;
constexpr int kInvalidParameter = 87;

// Argument blocks that pass every check; each test spoils one of them.
struct Arguments {
    RtavProgramInfo program{sizeof(RtavProgramInfo), "title", nullptr};
    RtavSourceInfo source{sizeof(RtavSourceInfo), 4, nullptr, 0, 0, nullptr};
    RtavManufacturerInfo maker{sizeof(RtavManufacturerInfo), "ID", 2, "data", 4};
    std::wstring destination = L"/nonexistent-rtav-destination";
    int programs = 0, cells = 0, count = 0;
    uint64_t time = 0;
    RtavProgramRecord programRecord{sizeof(RtavProgramRecord), 0, 0, {}, {}, {}};
    RtavCellRecord cellRecord{sizeof(RtavCellRecord), 0, 0, 0, 0, 0};
    RtavEntryPointRecord entryPointRecord{sizeof(RtavEntryPointRecord), 0, 0, {}, {}, {}};
    RtavVobRecord vobRecord{sizeof(RtavVobRecord), {}, 0, 0, 0, 0, 0};
    RtavVobStreamRecord streamRecord{sizeof(RtavVobStreamRecord), {}, 0, {}, {}};
    RtavVobuRecord vobuRecord{sizeof(RtavVobuRecord), 0, 0, 0, 0, 0};
    RtavPlaylistRecord playlistRecord{sizeof(RtavPlaylistRecord), 0, 0, {}, {}, {}, {}};
};

struct Ordinal {
    const char* name;
    std::function<int(RtavHandle, Arguments&)> call;
};

// Every function that takes a handle, called with the given arguments.
std::vector<Ordinal> AllOrdinals()
{
    return {
        {"RtavDestroy", [](RtavHandle h, Arguments&) { return RtavDestroy(h); }},
        {"RtavAddProgram", [](RtavHandle h, Arguments& a) { return RtavAddProgram(h, &a.program, &a.source); }},
        {"RtavWrite",
         [](RtavHandle h, Arguments& a) { return RtavWrite(h, &a.maker, a.destination.c_str(), nullptr, 0); }},
        {"RtavDeleteRecording", [](RtavHandle h, Arguments&) { return RtavDeleteRecording(h); }},
        {"RtavOpen", [](RtavHandle h, Arguments& a) { return RtavOpen(h, a.destination.c_str()); }},
        {"RtavClose", [](RtavHandle h, Arguments&) { return RtavClose(h); }},
        {"RtavGetPgcCounts", [](RtavHandle h, Arguments& a) { return RtavGetPgcCounts(h, 0, &a.programs, &a.cells); }},
        {"RtavGetProgramInfo", [](RtavHandle h, Arguments& a) { return RtavGetProgramInfo(h, 0, 1, &a.programRecord); }},
        {"RtavGetCellInfo", [](RtavHandle h, Arguments& a) { return RtavGetCellInfo(h, 0, 1, 1, &a.cellRecord); }},
        {"RtavGetEntryPointInfo",
         [](RtavHandle h, Arguments& a) { return RtavGetEntryPointInfo(h, 0, 1, 1, 1, &a.entryPointRecord); }},
        {"RtavGetVobInfo", [](RtavHandle h, Arguments& a) { return RtavGetVobInfo(h, 1, &a.vobRecord); }},
        {"RtavGetVobStreamInfo", [](RtavHandle h, Arguments& a) { return RtavGetVobStreamInfo(h, 1, &a.streamRecord); }},
        {"RtavDeleteCell", [](RtavHandle h, Arguments& a) { return RtavDeleteCell(h, 0, 1, 1, &a.maker); }},
        {"RtavDeleteProgram", [](RtavHandle h, Arguments& a) { return RtavDeleteProgram(h, 0, 1, &a.maker); }},
        {"RtavFindVobu", [](RtavHandle h, Arguments& a) { return RtavFindVobu(h, 1, &a.time, &a.vobuRecord); }},
        {"RtavGetPlaylistCount", [](RtavHandle h, Arguments& a) { return RtavGetPlaylistCount(h, &a.count); }},
        {"RtavGetPlaylistInfo", [](RtavHandle h, Arguments& a) { return RtavGetPlaylistInfo(h, 1, &a.playlistRecord); }},
        {"RtavDeletePlaylist", [](RtavHandle h, Arguments& a) { return RtavDeletePlaylist(h, 1, &a.maker); }},
    };
}

// One way to spoil each function's arguments (the handle stays as given).
std::vector<std::pair<const char*, std::function<void(Arguments&)>>> Spoilers()
{
    return {
        {"RtavAddProgram", [](Arguments& a) { a.program.cbSize = 11; }},
        {"RtavWrite", [](Arguments& a) { a.maker.idLength = 33; }},
        {"RtavGetProgramInfo", [](Arguments& a) { a.programRecord.cbSize = 145; }},
        {"RtavGetCellInfo", [](Arguments& a) { a.cellRecord.cbSize = 31; }},
        {"RtavGetEntryPointInfo", [](Arguments& a) { a.entryPointRecord.cbSize = 0; }},
        {"RtavGetVobInfo", [](Arguments& a) { a.vobRecord.cbSize = 49; }},
        {"RtavGetVobStreamInfo", [](Arguments& a) { a.streamRecord.cbSize = 51; }},
        {"RtavDeleteCell", [](Arguments& a) { a.maker.cbSize = 0; }},
        {"RtavDeleteProgram", [](Arguments& a) { a.maker.dataLength = 10241; }},
        {"RtavFindVobu", [](Arguments& a) { a.vobuRecord.cbSize = 17; }},
        {"RtavGetPlaylistInfo", [](Arguments& a) { a.playlistRecord.cbSize = 159; }},
        {"RtavDeletePlaylist", [](Arguments& a) { a.maker.id = nullptr; }},
    };
}

const Ordinal& Find(const std::vector<Ordinal>& all, const std::string& name)
{
    for (const Ordinal& o : all)
        if (name == o.name)
            return o;
    throw std::runtime_error(name);
}

TEST(Frame, CreateNeedsAnOutputPointer)
{
    EXPECT_EQ(RtavCreate(nullptr), kInvalidParameter);
}

TEST(Frame, NullHandleIsRefusedByEveryFunction)
{
    for (const Ordinal& o : AllOrdinals()) {
        Arguments a;
        EXPECT_EQ(o.call(nullptr, a), kInvalidHandle) << o.name;
    }
}

TEST(Frame, MemoryThatIsNotAHandleIsRefused)
{
    // Memory laid out like a handle whose fields point at itself is still not a live handle.
    std::vector<void*> lookalike(64);
    for (void*& slot : lookalike)
        slot = lookalike.data();
    for (const Ordinal& o : AllOrdinals()) {
        Arguments a;
        EXPECT_EQ(o.call(reinterpret_cast<RtavHandle>(lookalike.data()), a), kInvalidHandle) << o.name;
    }
}

TEST(Frame, DestroyedHandleIsRefusedWithoutTouchingIt)
{
    Handle handle;
    RtavHandle gone = handle.release();
    ASSERT_EQ(RtavDestroy(gone), 0);
    for (const Ordinal& o : AllOrdinals()) {
        Arguments a;
        EXPECT_EQ(o.call(gone, a), kInvalidHandle) << o.name;
    }
}

TEST(Frame, InvalidHandleWinsOverInvalidArguments)
{
    const auto all = AllOrdinals();
    for (const auto& [name, spoil] : Spoilers()) {
        Arguments a;
        spoil(a);
        EXPECT_EQ(Find(all, name).call(nullptr, a), kInvalidHandle) << name;
        Handle handle;
        EXPECT_EQ(Find(all, name).call(handle.get(), a), kInvalidParameter) << name;
    }
}

TEST(Frame, RecordSizesMustMatchExactly)
{
    Handle handle;
    const int deltas[] = {-1, 1, -100, 1000};
    for (int d : deltas) {
        Arguments a;
        a.program.cbSize += d;
        EXPECT_EQ(RtavAddProgram(handle.get(), &a.program, &a.source), kInvalidParameter) << d;
        Arguments b;
        b.source.cbSize += d;
        EXPECT_EQ(RtavAddProgram(handle.get(), &b.program, &b.source), kInvalidParameter) << d;
        Arguments c;
        c.maker.cbSize += d;
        EXPECT_EQ(RtavWrite(handle.get(), &c.maker, c.destination.c_str(), nullptr, 0), kInvalidParameter) << d;
        Arguments e;
        e.programRecord.cbSize += d;
        e.cellRecord.cbSize += d;
        e.entryPointRecord.cbSize += d;
        e.vobRecord.cbSize += d;
        e.streamRecord.cbSize += d;
        e.vobuRecord.cbSize += d;
        e.playlistRecord.cbSize += d;
        for (const char* name : {"RtavGetProgramInfo", "RtavGetCellInfo", "RtavGetEntryPointInfo", "RtavGetVobInfo",
                                 "RtavGetVobStreamInfo", "RtavFindVobu", "RtavGetPlaylistInfo"})
            EXPECT_EQ(Find(AllOrdinals(), name).call(handle.get(), e), kInvalidParameter) << name << " " << d;
    }
}

TEST(Frame, OutputPointersAndStringsMustBeGiven)
{
    Handle handle;
    Arguments a;
    int n = 0;
    uint64_t t = 0;
    EXPECT_EQ(RtavGetPgcCounts(handle.get(), 0, nullptr, &n), kInvalidParameter);
    EXPECT_EQ(RtavGetPgcCounts(handle.get(), 0, &n, nullptr), kInvalidParameter);
    EXPECT_EQ(RtavGetPlaylistCount(handle.get(), nullptr), kInvalidParameter);
    EXPECT_EQ(RtavFindVobu(handle.get(), 1, nullptr, &a.vobuRecord), kInvalidParameter);
    EXPECT_EQ(RtavFindVobu(handle.get(), 1, &t, nullptr), kInvalidParameter);
    EXPECT_EQ(RtavGetProgramInfo(handle.get(), 0, 1, nullptr), kInvalidParameter);
    EXPECT_EQ(RtavOpen(handle.get(), nullptr), kInvalidParameter);
    EXPECT_EQ(RtavWrite(handle.get(), &a.maker, nullptr, nullptr, 0), kInvalidParameter);
    EXPECT_EQ(RtavWrite(handle.get(), nullptr, L"/", nullptr, 0), kInvalidParameter);
    EXPECT_EQ(RtavAddProgram(handle.get(), nullptr, &a.source), kInvalidParameter);
    EXPECT_EQ(RtavAddProgram(handle.get(), &a.program, nullptr), kInvalidParameter);
}

TEST(Frame, ProgramTextLimits)
{
    Handle handle;
    const std::string max(64, 'x'), over(65, 'x');
    struct Case {
        const char* primary;
        const char* secondary;
        int expected;
    } cases[] = {
        {max.c_str(), nullptr, RTAV_E_BAD_SOURCE},      // 64 bytes accepted (the source kind 4 is refused)
        {max.c_str(), max.c_str(), RTAV_E_BAD_SOURCE},
        {"", nullptr, RTAV_E_BAD_SOURCE},
        {over.c_str(), nullptr, kInvalidParameter},     // 65 bytes refused
        {"title", over.c_str(), kInvalidParameter},
        {nullptr, nullptr, kInvalidParameter},          // a null first text is refused
    };
    for (const Case& c : cases) {
        Arguments a;
        a.program.primaryText = c.primary;
        a.program.secondaryText = c.secondary;
        EXPECT_EQ(RtavAddProgram(handle.get(), &a.program, &a.source), c.expected)
            << (c.primary ? strlen(c.primary) : 0) << "/" << (c.secondary ? strlen(c.secondary) : 0);
    }
}

TEST(Frame, EntryPointCountLimit)
{
    Handle handle;
    const struct {
        int count;
        int expected;
    } cases[] = {{999, RTAV_E_BAD_SOURCE}, {1000, kInvalidParameter}, {0, RTAV_E_BAD_SOURCE},
                 {-5, RTAV_E_BAD_SOURCE}, {0x7FFFFFFF, kInvalidParameter}};
    for (const auto& c : cases) {
        Arguments a;
        a.source.entryCount = c.count;
        EXPECT_EQ(RtavAddProgram(handle.get(), &a.program, &a.source), c.expected) << c.count;
    }
}

TEST(Frame, ManufacturerRecordLimits)
{
    Handle handle;
    static const std::string id(32, 'i');
    static const std::string data(10240, 'd');
    struct Case {
        const char* what;
        std::function<void(RtavManufacturerInfo&)> set;
        bool accepted;
    };
    const Case cases[] = {
        {"limits", [](RtavManufacturerInfo& m) { m = {sizeof m, id.data(), 32, data.data(), 10240}; }, true},
        {"empty with nulls", [](RtavManufacturerInfo& m) { m = {sizeof m, nullptr, 0, nullptr, 0}; }, true},
        {"id 33", [](RtavManufacturerInfo& m) { m = {sizeof m, id.data(), 33, nullptr, 0}; }, false},
        {"data 10241", [](RtavManufacturerInfo& m) { m = {sizeof m, nullptr, 0, data.data(), 10241}; }, false},
        {"id length without bytes", [](RtavManufacturerInfo& m) { m = {sizeof m, nullptr, 1, nullptr, 0}; }, false},
        {"data length without bytes", [](RtavManufacturerInfo& m) { m = {sizeof m, nullptr, 0, nullptr, 1}; }, false},
        {"id length wraps", [](RtavManufacturerInfo& m) { m = {sizeof m, id.data(), 0xFFFFFFFF, nullptr, 0}; }, false},
    };
    for (const Case& c : cases) {
        Arguments a;
        c.set(a.maker);
        const int expected = c.accepted ? RTAV_E_NO_DESTINATION : kInvalidParameter;
        EXPECT_EQ(RtavWrite(handle.get(), &a.maker, a.destination.c_str(), nullptr, 0), expected) << c.what;
        if (!c.accepted) {
            for (const char* name : {"RtavDeleteCell", "RtavDeleteProgram", "RtavDeletePlaylist"})
                EXPECT_EQ(Find(AllOrdinals(), name).call(handle.get(), a), kInvalidParameter) << c.what << name;
        }
    }
}

TEST(Frame, HandlesAreIndependent)
{
    Handle first, second;
    EXPECT_NE(first.get(), second.get());
    RtavHandle gone = first.release();
    ASSERT_EQ(RtavDestroy(gone), 0);
    EXPECT_EQ(RtavDestroy(gone), kInvalidHandle);
    EXPECT_EQ(RtavDeleteRecording(second.get()), 0);
}

}  // namespace

// The query functions on the editing recording, as tables of calls and the records they give.
#include <climits>

#include "editing/EditingFixture.h"

namespace editing {
namespace {

using QueryTest = EditingTest;

class QueryWithoutPlaylistsTest : public EditingTest {
protected:
    // Replaces the base SetUp instead of calling it: a second Open would write into the same
    // folder, where the symbolic link already exists.
    void SetUp() override { Open({.userDefinedPgcs = false}); }
};

TEST_F(QueryTest, PgcCounts)
{
    struct Case {
        // The defaults let a refused row give just its number and error code; the counts are not
        // compared for those.
        int pgc, rc, programs = 0, cells = 0;
    };
    // PGC 0 is the Original PGC with 4 programs of 2 cells each; 1 to 5 are user-defined and
    // report 0 programs. In 8 bits 256 would become 0 and 257, 513 and -255 would become 1, all of
    // them existing PGCs, so a cut number would succeed here instead of being refused.
    const Case cases[] = {
        {0, 0, 4, 8},   {1, 0, 0, 2}, {2, 0, 0, 1}, {3, 0, 0, 1}, {4, 0, 0, 0}, {5, 0, 0, 1},
        // No number is cut to its low bits.
        {6, kInvalidParameter}, {256, kInvalidParameter}, {257, kInvalidParameter}, {513, kInvalidParameter},
        {-1, kInvalidParameter}, {-255, kInvalidParameter}, {INT_MIN, kInvalidParameter}, {INT_MAX, kInvalidParameter},
    };
    for (const Case& c : cases) {
        // No count can be -7, so a call that returns 0 without writing its results fails the
        // comparison.
        int programs = -7, cells = -7;
        ASSERT_EQ(RtavGetPgcCounts(m_handle, c.pgc, &programs, &cells), c.rc) << c.pgc;
        if (c.rc == 0) {
            EXPECT_EQ(programs, c.programs) << c.pgc;
            EXPECT_EQ(cells, c.cells) << c.pgc;
        }
    }
}

TEST_F(QueryWithoutPlaylistsTest, UserDefinedPgcsAndPlaylistsAreAbsent)
{
    int programs = 0, cells = 0, count = -1;
    // The Original PGC does not depend on the user-defined ones and keeps its 8 cells.
    EXPECT_EQ(RtavGetPgcCounts(m_handle, 0, &programs, &cells), 0);
    EXPECT_EQ(cells, 8);
    EXPECT_EQ(RtavGetPgcCounts(m_handle, 1, &programs, &cells), kInvalidParameter);
    // Having no play lists is not an error: the call succeeds and has to overwrite the -1 with 0.
    // Asking for play list 1 is what gets refused.
    EXPECT_EQ(RtavGetPlaylistCount(m_handle, &count), 0);
    EXPECT_EQ(count, 0);
    auto record = Blank<RtavPlaylistRecord>();
    EXPECT_EQ(RtavGetPlaylistInfo(m_handle, 1, &record), kInvalidParameter);
}

TEST_F(QueryTest, ProgramInfo)
{
    struct Case {
        int pgc, program, rc;
        uint32_t type = 0, cells = 0;
        std::string primary = "", secondary = "";
    };
    // In 8 bits 257, 513 and -255 would all become program 1, and 65537 would do so in 16 bits;
    // PGC -256 would become 0, the Original PGC. Type 0x81 of program 4 is the protected flag
    // together with the low bit set in the recording.
    const Case cases[] = {
        {0, 1, 0, 0, 2, "Morning news", "Sub one"},
        {0, 2, 0, 0, 2, "日本語の番組", ""},
        {0, 3, 0, 0, 2, "Still life", kFullText},  // fills the area: no terminator
        {0, 4, 0, 0x81, 2, "Kept", ""},
        // No number is cut to its low bits.
        {0, 257, kInvalidParameter},
        {0, 513, kInvalidParameter},
        {0, 65537, kInvalidParameter},
        {0, -255, kInvalidParameter},
        {0, INT_MIN, kInvalidParameter},
        {257, 1, kInvalidParameter},
        {-256, 1, kInvalidParameter},
        {0, 0, kInvalidParameter},
        {0, 5, kInvalidParameter},
        {1, 0, kInvalidParameter},  // a user-defined PGC has no programs
        {1, 1, kInvalidParameter},
        {9, 1, kInvalidParameter},
    };
    for (const Case& c : cases) {
        auto record = Blank<RtavProgramRecord>();
        ASSERT_EQ(RtavGetProgramInfo(m_handle, c.pgc, c.program, &record), c.rc) << c.pgc << "/" << c.program;
        if (c.rc != 0) {
            // A refused call may not write anything behind the 4 bytes of cbSize, which Blank has
            // set and which are therefore left out of the check.
            EXPECT_TRUE(Untouched(&record.programType, sizeof record - 4));
            continue;
        }
        EXPECT_EQ(record.cbSize, sizeof record);
        EXPECT_EQ(record.programType, c.type) << c.program;
        EXPECT_EQ(record.cellCount, c.cells) << c.program;
        // Compares all 65 bytes, so the space behind the text has to be zeroed and not just
        // terminated. "Kept" needs 61 zero bytes after it, while kFullText leaves room for none.
        EXPECT_EQ(Area(record.primaryText), Padded(c.primary)) << c.program;
        EXPECT_EQ(Area(record.secondaryText), Padded(c.secondary)) << c.program;
        EXPECT_TRUE(Untouched(record.reserved, sizeof record.reserved));
    }
}

TEST_F(QueryTest, CellInfo)
{
    struct Case {
        int pgc, program, cell, rc;
        uint32_t kind = 0, number = 0, entryPoints = 0;
    };
    // Cells are counted within their program in the Original PGC, and within the whole PGC, with
    // program 0, in a user-defined one. Mixing the two is refused: 0/0/1 lacks a program and 1/1/1
    // names one that cannot exist. 0/1/3 must not run on into the first cell of program 2.
    const Case cases[] = {
        {0, 1, 1, 0, 0, 1, 3}, {0, 1, 2, 0, 0, 1, 1},
        {0, 2, 1, 0, 0, 2, 1},  // the cell behind all cells of program 1
        {0, 2, 2, 0, 0, 3, 1}, {0, 3, 1, 0, 0, 4, 1},
        {0, 3, 2, 0, 1, kStillVogNumber, 2},  // still picture cell
        {0, 4, 2, 0, 0, 6, 1},
        {1, 0, 1, 0, 0, 2, 1}, {1, 0, 2, 0, 0, 5, 0}, {2, 0, 1, 0, 0, 2, 0},
        {3, 0, 1, 0, 1, kStillVogNumber, 2},
        {0, 1, 0, kInvalidParameter}, {0, 1, 3, kInvalidParameter}, {0, 0, 1, kInvalidParameter},
        {0, 5, 1, kInvalidParameter}, {1, 1, 1, kInvalidParameter}, {1, 0, 3, kInvalidParameter},
        {4, 0, 1, kInvalidParameter}, {1, 0, 0, kInvalidParameter},
    };
    for (const Case& c : cases) {
        auto record = Blank<RtavCellRecord>();
        ASSERT_EQ(RtavGetCellInfo(m_handle, c.pgc, c.program, c.cell, &record), c.rc)
            << c.pgc << "/" << c.program << "/" << c.cell;
        if (c.rc != 0)
            continue;
        // The kind decides what the number means: a VOB for kind 0, a still picture group for kind
        // 1.
        EXPECT_EQ(record.kind, c.kind) << c.pgc << "/" << c.program << "/" << c.cell;
        EXPECT_EQ(record.number, c.number) << c.pgc << "/" << c.program << "/" << c.cell;
        EXPECT_EQ(record.entryPointCount, c.entryPoints) << c.pgc << "/" << c.program << "/" << c.cell;
        if (c.kind == 0) {
            // The cells were created without a range of their own, so each one spans its whole
            // VOB.
            EXPECT_EQ(record.startPtm, VobStartPtm(c.number));
            EXPECT_EQ(record.endPtm, VobEndPtm(c.number));
        } else {
            EXPECT_TRUE(Untouched(&record.startPtm, 16));  // offsets 16-31 are not written
        }
    }
}

TEST_F(QueryTest, EntryPointInfo)
{
    struct Case {
        int program, cell, entryPoint, rc;
        uint64_t ptm = 0;
        std::string primary = "", secondary = "";
        // True when the number names an existing entry point. Otherwise the call still succeeds,
        // but gives the cell's start and empty texts.
        bool selected = false;
    };
    const uint64_t start = VobStartPtm(1);
    // For a movie cell 0 to 65535 are accepted, even though this one has just 3 entry points;
    // numbers outside that range are refused. Both 65538 and -65534 would become 2 in 16 bits and
    // wrongly find "Goal". A still picture cell refuses even 0, as it has no start time to fall
    // back on.
    const Case cases[] = {
        {1, 1, 1, 0, start, "", "", true},
        {1, 1, 2, 0, start + kGoalUnits * VobUnit(1), "Goal", "Replay", true},
        // A text of 96 UTF-8 bytes is cut between characters.
        {1, 1, 3, 0, start + kLongTextUnits * VobUnit(1), kLongTextCut, "", true},
        {1, 1, 65535, 0, start, "", "", false},  // the largest number the format counts
        {1, 1, 65538, kInvalidParameter},        // never cut to its low 16 bits
        {1, 1, -65534, kInvalidParameter},
        {1, 1, INT_MIN, kInvalidParameter},
        {257, 1, 1, kInvalidParameter},
        {1, 257, 1, kInvalidParameter},
        {1, 1, 0, 0, start, "", "", false},  // none selected: the cell's start
        {1, 1, 4, 0, start, "", "", false},
        {2, 2, 1, 0, VobStartPtm(3), "", "", true},
        {3, 2, 1, kInvalidParameter},  // still picture cell
        {3, 2, 0, kInvalidParameter},
        {1, 3, 1, kInvalidParameter},
    };
    for (const Case& c : cases) {
        auto record = Blank<RtavEntryPointRecord>();
        ASSERT_EQ(RtavGetEntryPointInfo(m_handle, 0, c.program, c.cell, c.entryPoint, &record), c.rc)
            << c.program << "/" << c.cell << "/" << c.entryPoint;
        if (c.rc != 0)
            continue;
        EXPECT_EQ(record.ptm, c.ptm) << c.entryPoint;
        if (c.selected) {
            // For an existing entry point the whole area is written. kLongTextCut takes 63 bytes,
            // so the last 2 have to be zero.
            EXPECT_EQ(Area(record.primaryText), Padded(c.primary)) << c.entryPoint;
            EXPECT_EQ(Area(record.secondaryText), Padded(c.secondary)) << c.entryPoint;
        } else {
            // With nothing selected just the first byte of each text is set to zero; the rest
            // keeps the fill pattern, so a caller must stop at the terminator.
            EXPECT_EQ(record.primaryText[0], 0);
            EXPECT_EQ(record.secondaryText[0], 0);
            EXPECT_TRUE(Untouched(record.primaryText + 1, RTAV_TEXT_SIZE - 1));
            EXPECT_TRUE(Untouched(record.secondaryText + 1, RTAV_TEXT_SIZE - 1));
        }
        EXPECT_TRUE(Untouched(&record.reserved4, sizeof record.reserved4));
        EXPECT_TRUE(Untouched(record.reserved, sizeof record.reserved));
    }
}

TEST_F(QueryTest, EntryPointOfAUserDefinedPgcCell)
{
    auto record = Blank<RtavEntryPointRecord>();
    // The cell is addressed with program 0. It plays VOB 2, whose start is 54,000,000.
    ASSERT_EQ(RtavGetEntryPointInfo(m_handle, 1, 0, 1, 1, &record), 0);
    EXPECT_EQ(record.ptm, VobStartPtm(2));
    // PGC 3 holds just a still picture cell, which is refused here as it is in the Original PGC.
    EXPECT_EQ(RtavGetEntryPointInfo(m_handle, 3, 0, 1, 1, &record), kInvalidParameter);
}

TEST_F(QueryTest, VobInfo)
{
    // Written out by hand and not taken from kVobs, so that a mistaken edit of that table shows up
    // here.
    const unsigned stiOfVob[] = {1, 1, 2, 3, 1, 1};
    // VOBs lie one behind the other in the movie file, so each starts where the sizes before it
    // add up to: VOB 1 at 0 with 5490 sectors, VOB 2 at 5490 with 2190, VOB 3 at 7680.
    uint32_t sector = 0;
    for (unsigned v = 1; v <= kVobs.size(); ++v) {
        auto record = Blank<RtavVobRecord>();
        ASSERT_EQ(RtavGetVobInfo(m_handle, static_cast<int>(v), &record), 0) << v;
        EXPECT_TRUE(SameTime(record.recorded, VobRecorded(v))) << v;
        EXPECT_EQ(record.streamInfoNumber, stiOfVob[v - 1]) << v;
        EXPECT_EQ(record.startPtm, VobStartPtm(v)) << v;
        EXPECT_EQ(record.endPtm, VobEndPtm(v)) << v;
        EXPECT_EQ(record.startSector, sector) << v;
        EXPECT_EQ(record.sectorCount, VobSectors(v)) << v;
        sector += VobSectors(v);
    }
    // No number is cut to its low bits, and nothing is written for a refused one.
    for (int v : {0, 7, 65536, 65537, 65538, -1, -65535, INT_MIN}) {
        // With 6 VOBs, 7 is the first number past the end. In 16 bits 65537 and -65535 would
        // become 1 and 65538 would become 2, and return a record that looks valid.
        auto record = Blank<RtavVobRecord>();
        EXPECT_EQ(RtavGetVobInfo(m_handle, v, &record), kInvalidParameter) << v;
        EXPECT_TRUE(Untouched(&record.recorded, sizeof record - 4)) << v;
    }
}

TEST_F(QueryTest, VobStreamInfoDecodesTheAttributeWords)
{
    struct Case {
        int set;
        RtavVideoAttributes video;
        uint32_t audioStreams;
        RtavAudioAttributes audio0, audio1;
    };
    // Codes without a known meaning do not make the call fail; they give zeros. Set 4 has
    // resolution code 6 and reports 0x0, and set 3 has bit-rate code 15 and reports a rate of 0,
    // while their other fields are still decoded.
    const Case cases[] = {
        {1, {1, 0, 0, 720, 480}, 1, {2, 1, 224}, {}},
        {2, {1, 1, 0, 352, 576}, 2, {0, 5, 448}, {4, 1, 1536}},
        {3, {1, 1, 0, 352, 288}, 1, {2, 1, 0}, {}},  // bit-rate code 15
        {4, {0, 0, 1, 0, 0}, 1, {0, 1, 0}, {}},      // resolution code 6, bit-rate code 0
        {5, {1, 0, 0, 704, 480}, 1, {2, 1, 64}, {}},
        {6, {1, 1, 0, 544, 576}, 1, {4, 1, 768}, {}},
        {7, {1, 0, 1, 480, 480}, 1, {2, 1, 320}, {}},
        {8, {1, 0, 0, 0, 0}, 1, {2, 1, 0}, {}},  // resolution code 7; a low byte past 15
    };
    for (const Case& c : cases) {
        auto record = Blank<RtavVobStreamRecord>();
        ASSERT_EQ(RtavGetVobStreamInfo(m_handle, c.set, &record), 0) << c.set;
        EXPECT_EQ(std::memcmp(&record.video, &c.video, sizeof c.video), 0) << c.set;
        EXPECT_EQ(record.audioStreamCount, c.audioStreams) << c.set;
        EXPECT_EQ(std::memcmp(&record.audio0, &c.audio0, sizeof c.audio0), 0) << c.set;
        // The second audio record is written just for a set with two streams. For the others it
        // keeps the fill pattern, so a caller has to look at audioStreamCount before reading it.
        if (c.audioStreams == 2)
            EXPECT_EQ(std::memcmp(&record.audio1, &c.audio1, sizeof c.audio1), 0) << c.set;
        else
            EXPECT_TRUE(Untouched(&record.audio1, sizeof record.audio1)) << c.set;
    }
    auto record = Blank<RtavVobStreamRecord>();
    for (int set : {0, 9, -1, 257, 65537, -255, INT_MIN})
        EXPECT_EQ(RtavGetVobStreamInfo(m_handle, set, &record), kInvalidParameter) << set;
}

TEST_F(QueryTest, FindVobu)
{
    struct Case {
        int vob;
        // Counted in 27 MHz ticks from the VOB's start, not as an absolute time.
        uint64_t time;
        int rc;
        uint64_t aligned = 0;
        uint32_t address = 0, offset = 0;
        unsigned vobu = 0;  // whose reference byte, playback time and size are reported
    };
    const uint64_t u = VobUnit(1);
    // The length of VOB 1: 45 VOBUs of 30 units, 1350 units in all.
    const uint64_t end = VobEndPtm(1) - VobStartPtm(1);
    const uint32_t size1 = VobuSize(1);
    // Sectors before VOBU 21 (time entry 2 points at it: 600 units / 30 per VOBU).
    uint32_t before21 = 0;
    for (unsigned vobu = 1; vobu < 21; ++vobu)
        before21 += VobuSize(vobu);
    // 5490 sectors less the 144 of the last VOBU leave 5346.
    const uint32_t before45 = VobSectors(1) - VobuSize(45);
    // The address is the number of sectors before the VOBU, the offset the units into it. 35 units
    // lie in VOBU 2, which covers 30 to 59: address 100, offset 5. The exact end is still accepted
    // and gives the address behind the last VOBU along with that VOBU's data; one tick more is
    // refused. UINT64_MAX plus the start of 27,000,000 would wrap to 26,999,999, below the end, so
    // comparing the sum with the end alone would let it pass.
    const Case cases[] = {
        {1, 0, 0, 0, 0, 0, 1},
        {1, 29 * u, 0, 29 * u, 0, 29, 1},
        {1, 35 * u + 1234, 0, 35 * u, size1, 5, 2},  // aligned down to the unit
        {1, 605 * u, 0, 605 * u, before21, 5, 21},
        {1, end - u, 0, end - u, before45, 29, 45},
        {1, end, 0, end, VobSectors(1), 0, 45},  // the walk runs past the last VOBU
        {3, 31 * VobUnit(3), 0, 31 * VobUnit(3), VobuSize(1), 1, 2},  // a 50 Hz VOB
        {1, end + 1, kInvalidParameter},
        {1, UINT64_MAX, kInvalidParameter},  // would wrap past the VOB's start
        {0, 0, kInvalidParameter},
        {7, 0, kInvalidParameter},
        {65537, 0, kInvalidParameter},  // never cut to its low 16 bits
        {-65535, 0, kInvalidParameter},
        {INT_MIN, 0, kInvalidParameter},
    };
    for (const Case& c : cases) {
        // The call reads the time and writes it back, so it gets a copy and the table stays
        // constant.
        uint64_t time = c.time;
        auto record = Blank<RtavVobuRecord>();
        ASSERT_EQ(RtavFindVobu(m_handle, c.vob, &time, &record), c.rc) << c.vob << "@" << c.time;
        if (c.rc != 0)
            continue;
        // On success the time comes back relative to the VOB again, rounded down to a whole unit.
        EXPECT_EQ(time, c.aligned) << c.time;
        EXPECT_EQ(record.address, c.address) << c.time;
        EXPECT_EQ(record.offset, c.offset) << c.time;
        // Reference byte and size both differ from one VOBU to the next, so a neighbour found by
        // mistake fails here.
        EXPECT_EQ(record.referenceInfo, VobuRefInfo(c.vobu)) << c.time;
        EXPECT_EQ(record.playbackTime, kVobuUnits) << c.time;
        EXPECT_EQ(record.size, VobuSize(c.vobu)) << c.time;
    }
}

TEST_F(QueryTest, FindVobuOutsideTheVobLeavesTheAbsoluteTime)
{
    // A refused time comes back made absolute, as the VOB's start was added before the search.
    uint64_t time = VobEndPtm(2) - VobStartPtm(2) + 1;
    auto record = Blank<RtavVobuRecord>();
    // VOB 2 is 600 units or 270,270,000 ticks long. The call gets 270,270,001 and leaves
    // 324,270,001, so a caller has to set the time anew before trying again.
    ASSERT_EQ(RtavFindVobu(m_handle, 2, &time, &record), kInvalidParameter);
    EXPECT_EQ(time, VobEndPtm(2) + 1);
    EXPECT_TRUE(Untouched(&record.address, sizeof record - 4));
}

TEST_F(QueryTest, Playlists)
{
    int count = 0;
    ASSERT_EQ(RtavGetPlaylistCount(m_handle, &count), 0);
    // Has to stop the test on a mismatch, because the loop below asks for each of these play lists
    // by number.
    ASSERT_EQ(count, static_cast<int>(kPlaylists.size()));
    for (unsigned l = 1; l <= kPlaylists.size(); ++l) {
        auto record = Blank<RtavPlaylistRecord>();
        ASSERT_EQ(RtavGetPlaylistInfo(m_handle, static_cast<int>(l), &record), 0) << l;
        EXPECT_EQ(record.type, kPlaylists[l - 1].type) << l;
        // The number is reported as stored: play list 6 gives 0 and play list 7 gives 9, although
        // neither names an existing PGC. A caller has to check it before using it.
        EXPECT_EQ(record.pgcNumber, kPlaylists[l - 1].pgcNumber) << l;
        EXPECT_TRUE(SameTime(record.created, PlaylistCreated(l))) << l;
        EXPECT_EQ(Area(record.primaryText), Padded(PlaylistName(l))) << l;
        EXPECT_EQ(Area(record.secondaryText), Padded("Second")) << l;
        EXPECT_TRUE(Untouched(record.reserved, sizeof record.reserved)) << l;
    }
    // No number is cut to its low bits.
    for (int l : {0, 9, 256, 257, 513, -255, INT_MIN}) {
        // There are 8 play lists, so 9 is the first past the end; in 8 bits 257, 513 and -255
        // would become 1.
        auto record = Blank<RtavPlaylistRecord>();
        EXPECT_EQ(RtavGetPlaylistInfo(m_handle, l, &record), kInvalidParameter) << l;
        EXPECT_TRUE(Untouched(&record.type, sizeof record - 4)) << l;
    }
}

// The whole texts, where the 65-byte areas of the records hold only their start; a buffer too
// small gets the longest start that ends between characters, and the call says so.
TEST_F(QueryTest, WholeTextsOfProgramsAndPlayLists)
{
    const std::string japanese = "日本語の番組";  // 18 bytes
    struct Case {
        // Printed when a check fails, to tell which row it was.
        const char* what;
        int playlist, program;  // a play list when playlist > 0
        size_t primarySize, secondarySize;
        int rc;
        std::string primary = "", secondary = "";
    };
    // Sizes count the terminator. The Japanese title needs 19 bytes; 18 leave 17 for text, which
    // hold 5 characters of 3 bytes, and 3 leave 2, which hold none. Size 0 skips a text without an
    // error, and the untouched '#' is then expected. A buffer that is too small does not stop the
    // other text from being written.
    const Case cases[] = {
        {"whole", 0, 2, 19, 1, 0, japanese, ""},
        {"the 65-byte text whole", 0, 3, 11, 66, 0, "Still life", kFullText},
        {"secondary skipped", 0, 1, 13, 0, 0, "Morning news", "#"},
        {"both skipped", 0, 1, 0, 0, 0, "#", "#"},
        {"one byte short", 0, 2, 18, 1, kInsufficientBuffer, "日本語の番", ""},
        {"inside the first character", 0, 2, 3, 1, kInsufficientBuffer, "", ""},
        {"secondary one byte short", 0, 3, 11, 65, kInsufficientBuffer, "Still life", std::string(kFullText, 64)},
        {"room for the terminator only", 0, 1, 1, 8, kInsufficientBuffer, "", "Sub one"},
        {"play list", 2, 0, 7, 7, 0, "List 2", "Second"},
        {"play list short", 8, 0, 6, 7, kInsufficientBuffer, "List ", "Second"},
        {"program 0", 0, 0, 8, 8, kInvalidParameter},
        {"program 5", 0, 5, 8, 8, kInvalidParameter},
        {"program 257", 0, 257, 8, 8, kInvalidParameter},
        {"program -255", 0, -255, 8, 8, kInvalidParameter},
        {"play list 9", 9, 0, 8, 8, kInvalidParameter},
        {"play list 257", 257, 0, 8, 8, kInvalidParameter},
        {"play list -255", -255, 0, 8, 8, kInvalidParameter},
    };
    for (const Case& c : cases) {
        // '#' occurs in none of the texts, so whatever is no longer '#' was written by the call.
        std::string primary(RTAV_WHOLE_TEXT_SIZE, '#'), secondary(RTAV_WHOLE_TEXT_SIZE, '#');
        // Tests for nonzero and not for positive, so that play list -255 also reaches the play
        // list function.
        const int rc = c.playlist != 0
                           ? RtavGetPlaylistTexts(m_handle, c.playlist, primary.data(), c.primarySize, secondary.data(),
                                                  c.secondarySize)
                           : RtavGetProgramTexts(m_handle, 0, c.program, primary.data(), c.primarySize,
                                                 secondary.data(), c.secondarySize);
        ASSERT_EQ(rc, c.rc) << c.what;
        if (rc == kInvalidParameter)
            continue;
        // A skipped buffer is left alone; the others hold a terminated text and nothing behind it.
        for (auto [buffer, size, expected] : {std::tuple{&primary, c.primarySize, c.primary},
                                              std::tuple{&secondary, c.secondarySize, c.secondary}}) {
            // A skipped buffer has no terminator, so c_str() would return the whole fill; its
            // first byte is enough to compare with "#".
            const std::string held = size == 0 ? buffer->substr(0, 1) : std::string(buffer->c_str());
            EXPECT_EQ(held, expected) << c.what;
            // The search begins at the size passed in, so a single byte written past the caller's
            // limit is found.
            EXPECT_EQ(buffer->find_first_not_of('#', size), std::string::npos) << c.what;
        }
    }
}

TEST_F(QueryTest, WholeTextsRefuseNullBuffersThatHaveASize)
{
    char buffer[8];
    // A null pointer is refused as soon as its size is not 0, for either text and even when the
    // other buffer is usable.
    EXPECT_EQ(RtavGetProgramTexts(m_handle, 0, 1, nullptr, 8, buffer, sizeof buffer), kInvalidParameter);
    EXPECT_EQ(RtavGetProgramTexts(m_handle, 0, 1, buffer, sizeof buffer, nullptr, 1), kInvalidParameter);
    EXPECT_EQ(RtavGetPlaylistTexts(m_handle, 1, nullptr, 1, nullptr, 0), kInvalidParameter);
    // With both sizes 0 null pointers are allowed, and the call just tells whether the program
    // exists.
    EXPECT_EQ(RtavGetProgramTexts(m_handle, 0, 1, nullptr, 0, nullptr, 0), 0);
    // A null handle has an error code of its own, distinct from the one for bad arguments.
    EXPECT_EQ(RtavGetProgramTexts(nullptr, 0, 1, buffer, sizeof buffer, buffer, sizeof buffer),
              RTAV_ERROR_INVALID_HANDLE);
}

}  // namespace
}  // namespace editing

// The three deletions: what each removes with it, what a refused one leaves (nothing), and what
// RtavClose writes (the file, a byte-identical backup, read back alike by a fresh handle).
#include <climits>
#include <functional>

#include "ScopedTimeZone.h"
#include "editing/EditingFixture.h"
#include "editing/Survey.h"
#include "ifo/RtrVmg.h"

namespace editing {
namespace {

// Item text numbers of the programs, then of the play lists.
std::vector<unsigned> ItemTextNumbers(const CRtrVmg& vmg)
{
    std::vector<unsigned> numbers;
    for (const auto& pgi : vmg.m_pOrgPgci->m_listPgi)
        numbers.push_back(pgi->m_nItemTextNumber);
    for (const auto& playlist : vmg.m_pRtrVmgi->m_pPlSrpt->m_listPlSrp)
        numbers.push_back(playlist->m_nItemTextNumber);
    return numbers;
}

// The first byte of each item text ('A' for the first written), in list order.
std::string ItemTexts(const CRtrVmg& vmg)
{
    std::string marks;
    for (const auto& text : vmg.m_pTxtdtMg->m_listItTxt)
        marks += static_cast<char>(text->m_abData.at(0));
    return marks;
}

using DeletionTest = EditingTest;

TEST_F(DeletionTest, RefusedDeletionsChangeNothingAndCloseWritesNothing)
{
    struct Case {
        const char* what;
        std::function<int()> call;
        int rc;
    };
    const RtavManufacturerInfo* maker = &Maker();
    const Case cases[] = {
        {"cell of a protected program", [&] { return RtavDeleteCell(m_handle, 0, 4, 1, maker); }, RTAV_E_PROGRAM_PROTECTED},
        {"still picture cell", [&] { return RtavDeleteCell(m_handle, 0, 3, 2, maker); }, kInvalidParameter},
        {"cell whose VOB a play list plays", [&] { return RtavDeleteCell(m_handle, 0, 2, 1, maker); }, RTAV_E_VOB_IN_USE},
        {"still cell of a user-defined PGC", [&] { return RtavDeleteCell(m_handle, 3, 0, 1, maker); }, kInvalidParameter},
        {"cell past the program", [&] { return RtavDeleteCell(m_handle, 0, 1, 3, maker); }, kInvalidParameter},
        {"no program", [&] { return RtavDeleteCell(m_handle, 0, 0, 1, maker); }, kInvalidParameter},
        {"program of a user-defined PGC", [&] { return RtavDeleteCell(m_handle, 1, 1, 1, maker); }, kInvalidParameter},
        {"PGC without cells", [&] { return RtavDeleteCell(m_handle, 4, 0, 1, maker); }, kInvalidParameter},
        {"PGC that does not exist", [&] { return RtavDeleteCell(m_handle, 9, 0, 1, maker); }, kInvalidParameter},
        {"protected program", [&] { return RtavDeleteProgram(m_handle, 0, 4, maker); }, RTAV_E_PROGRAM_PROTECTED},
        // Its first cell could go; the still cell behind it refuses the whole program.
        {"program with a still cell", [&] { return RtavDeleteProgram(m_handle, 0, 3, maker); }, kInvalidParameter},
        {"program with a cell in use", [&] { return RtavDeleteProgram(m_handle, 0, 2, maker); }, RTAV_E_VOB_IN_USE},
        {"program 0", [&] { return RtavDeleteProgram(m_handle, 0, 0, maker); }, kInvalidParameter},
        {"program past the list", [&] { return RtavDeleteProgram(m_handle, 0, 5, maker); }, kInvalidParameter},
        {"program of a user-defined PGC", [&] { return RtavDeleteProgram(m_handle, 1, 1, maker); }, kInvalidParameter},
        {"user-defined PGC as a program", [&] { return RtavDeleteProgram(m_handle, 1, 0, maker); }, kInvalidParameter},
        {"play list of type 1", [&] { return RtavDeletePlaylist(m_handle, 3, maker); }, kInvalidParameter},
        {"play list with a still cell", [&] { return RtavDeletePlaylist(m_handle, 4, maker); }, kInvalidParameter},
        {"play list of PGC 0", [&] { return RtavDeletePlaylist(m_handle, 6, maker); }, kInvalidParameter},
        {"play list of a missing PGC", [&] { return RtavDeletePlaylist(m_handle, 7, maker); }, kInvalidParameter},
        {"play list 0", [&] { return RtavDeletePlaylist(m_handle, 0, maker); }, kInvalidParameter},
        {"play list past the list", [&] { return RtavDeletePlaylist(m_handle, 9, maker); }, kInvalidParameter},
    };
    const auto before = Survey(m_handle);
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.rc) << c.what;
        EXPECT_EQ(Survey(m_handle), before) << c.what;
    }
    EXPECT_EQ(RtavClose(m_handle), 0);
    ExpectNothingSaved();
}

// Program 1, cell 1 of program 1, cell 1 of user-defined PGC 1 and play list 1 can all be deleted:
// a number whose low 8 or 16 bits name one of them must delete nothing.
TEST_F(DeletionTest, NumbersOutOfRangeAreRefusedWhole)
{
    const RtavManufacturerInfo* maker = &Maker();
    const auto before = Survey(m_handle);
    for (int number : {257, 513, 65537, 0x10101, -255, -65535, INT_MIN}) {
        const struct {
            const char* what;
            int rc;
        } calls[] = {
            {"program", RtavDeleteProgram(m_handle, 0, number, maker)},
            {"program's PGC", RtavDeleteProgram(m_handle, number, 1, maker)},
            {"cell's program", RtavDeleteCell(m_handle, 0, number, 1, maker)},
            {"cell of a program", RtavDeleteCell(m_handle, 0, 1, number, maker)},
            {"cell's user-defined PGC", RtavDeleteCell(m_handle, number, 0, 1, maker)},
            {"cell of a user-defined PGC", RtavDeleteCell(m_handle, 1, 0, number, maker)},
            {"play list", RtavDeletePlaylist(m_handle, number, maker)},
        };
        for (const auto& call : calls)
            EXPECT_EQ(call.rc, kInvalidParameter) << call.what << " " << number;
        EXPECT_EQ(Survey(m_handle), before) << number;
    }
    EXPECT_EQ(RtavClose(m_handle), 0);
    ExpectNothingSaved();
}

// One successful deletion: the calls, then what the handle answers afterwards.
struct Deletion {
    const char* what;
    std::function<void(RtavHandle)> calls;
    std::function<void(RtavHandle)> expect;
    std::function<void(const CRtrVmg&)> expectFile = [](const CRtrVmg&) {};
};

int Programs(RtavHandle h, int pgc = 0)
{
    int programs = -1, cells = -1;
    EXPECT_EQ(RtavGetPgcCounts(h, pgc, &programs, &cells), 0);
    return programs;
}
int Cells(RtavHandle h, int pgc = 0)
{
    int programs = -1, cells = -1;
    EXPECT_EQ(RtavGetPgcCounts(h, pgc, &programs, &cells), 0);
    return cells;
}
RtavCellRecord Cell(RtavHandle h, int pgc, int program, int cell)
{
    auto record = Blank<RtavCellRecord>();
    EXPECT_EQ(RtavGetCellInfo(h, pgc, program, cell, &record), 0);
    return record;
}
RtavProgramRecord Program(RtavHandle h, int program)
{
    auto record = Blank<RtavProgramRecord>();
    EXPECT_EQ(RtavGetProgramInfo(h, 0, program, &record), 0);
    return record;
}
RtavVobRecord Vob(RtavHandle h, int vob)
{
    auto record = Blank<RtavVobRecord>();
    EXPECT_EQ(RtavGetVobInfo(h, vob, &record), 0);
    return record;
}
RtavPlaylistRecord Playlist(RtavHandle h, int playlist)
{
    auto record = Blank<RtavPlaylistRecord>();
    EXPECT_EQ(RtavGetPlaylistInfo(h, playlist, &record), 0);
    return record;
}
bool HasVob(RtavHandle h, int vob)
{
    auto record = Blank<RtavVobRecord>();
    return RtavGetVobInfo(h, vob, &record) == 0;
}
bool HasSti(RtavHandle h, int sti)
{
    auto record = Blank<RtavVobStreamRecord>();
    return RtavGetVobStreamInfo(h, sti, &record) == 0;
}
bool HasPgc(RtavHandle h, int pgc)
{
    int programs = 0, cells = 0;
    return RtavGetPgcCounts(h, pgc, &programs, &cells) == 0;
}
void Ok(int rc) { ASSERT_EQ(rc, 0); }

std::vector<Deletion> Deletions()
{
    const RtavManufacturerInfo* m = &Maker();
    return {
        {"a cell with its own VOB and attribute set",
         [=](RtavHandle h) { Ok(RtavDeleteCell(h, 0, 2, 2, m)); },
         [](RtavHandle h) {
             EXPECT_EQ(Cells(h), 7);
             EXPECT_EQ(Program(h, 2).cellCount, 1u);
             EXPECT_FALSE(HasVob(h, 6));
             // The former VOB 4 is VOB 3, moved down in the movie file by VOB 3's size, and
             // names its attribute set by the set's new number.
             const RtavVobRecord former4 = Vob(h, 3);
             EXPECT_EQ(former4.startPtm, VobStartPtm(4));
             EXPECT_EQ(former4.startSector, VobSectors(1) + VobSectors(2));
             EXPECT_EQ(former4.streamInfoNumber, 2u);
             EXPECT_FALSE(HasSti(h, 8));
             EXPECT_EQ(Cell(h, 0, 3, 1).number, 3u);
         }},
        {"one of two cells playing one VOB keeps the VOB",
         [=](RtavHandle h) { Ok(RtavDeleteCell(h, 0, 1, 1, m)); },
         [](RtavHandle h) {
             EXPECT_EQ(Program(h, 1).cellCount, 1u);
             EXPECT_EQ(Cell(h, 0, 1, 1).number, 1u);
             EXPECT_EQ(Vob(h, 1).startPtm, VobStartPtm(1));
             EXPECT_TRUE(HasVob(h, 6));
         }},
        {"a program's last cell takes the program, not its item text",
         [=](RtavHandle h) {
             Ok(RtavDeleteCell(h, 0, 1, 1, m));
             Ok(RtavDeleteCell(h, 0, 1, 1, m));
         },
         [](RtavHandle h) {
             EXPECT_EQ(Programs(h), 3);
             EXPECT_EQ(Area(Program(h, 1).primaryText), Padded("日本語の番組"));
             EXPECT_FALSE(HasVob(h, 6));
             EXPECT_EQ(Vob(h, 1).startPtm, VobStartPtm(2));
             EXPECT_EQ(Vob(h, 1).startSector, 0u);
         },
         [](const CRtrVmg& vmg) { EXPECT_EQ(ItemTexts(vmg), "ABC"); }},
        {"a cell of a user-defined PGC leaves VOBs and the Original PGC alone",
         [=](RtavHandle h) { Ok(RtavDeleteCell(h, 1, 0, 2, m)); },
         [](RtavHandle h) {
             EXPECT_EQ(Cells(h, 1), 1);
             EXPECT_EQ(Cells(h), 8);
             EXPECT_TRUE(HasVob(h, 6));
             EXPECT_EQ(Cell(h, 0, 4, 1).number, 5u);
         }},
        {"a program with its cells, VOB and item text",
         [=](RtavHandle h) { Ok(RtavDeleteProgram(h, 0, 1, m)); },
         [](RtavHandle h) {
             EXPECT_EQ(Programs(h), 3);
             EXPECT_EQ(Cells(h), 6);
             EXPECT_FALSE(HasVob(h, 6));
             EXPECT_EQ(Cell(h, 0, 1, 1).number, 1u);
         },
         [](const CRtrVmg& vmg) {
             // Item text 1 went; the numbers behind it moved down with the texts.
             EXPECT_EQ(ItemTexts(vmg), "BC");
             EXPECT_EQ(ItemTextNumbers(vmg), (std::vector<unsigned>{1, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0}));
         }},
        {"a play list with its PGC and item text",
         [=](RtavHandle h) { Ok(RtavDeletePlaylist(h, 1, m)); },
         [](RtavHandle h) {
             int count = 0;
             ASSERT_EQ(RtavGetPlaylistCount(h, &count), 0);
             EXPECT_EQ(count, 7);
             // Every play list behind PGC 1 names its PGC by the PGC's new number.
             const uint32_t pgcs[] = {1, 4, 2, 3, 0, 8, 4};
             for (int l = 1; l <= 7; ++l)
                 EXPECT_EQ(Playlist(h, l).pgcNumber, pgcs[l - 1]) << l;
             EXPECT_EQ(Area(Playlist(h, 1).primaryText), Padded(PlaylistName(2)));
             EXPECT_FALSE(HasPgc(h, 5));
             EXPECT_EQ(Cells(h), 8);
             EXPECT_TRUE(HasVob(h, 6));
             // VOB 2 is still played by the former user-defined PGC 2.
             EXPECT_EQ(RtavDeleteCell(h, 0, 2, 1, &Maker()), RTAV_E_VOB_IN_USE);
         },
         [](const CRtrVmg& vmg) {
             EXPECT_EQ(ItemTexts(vmg), "AB");
             EXPECT_EQ(ItemTextNumbers(vmg), (std::vector<unsigned>{1, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0}));
         }},
        {"a play list whose item text a program still names",
         [=](RtavHandle h) { Ok(RtavDeletePlaylist(h, 2, m)); },
         [](RtavHandle h) {
             EXPECT_EQ(Playlist(h, 2).type, 1u);
             EXPECT_FALSE(HasPgc(h, 5));
         },
         [](const CRtrVmg& vmg) { EXPECT_EQ(ItemTexts(vmg), "ABC"); }},
        {"a play list whose PGC another play list plays keeps the PGC",
         [=](RtavHandle h) { Ok(RtavDeletePlaylist(h, 8, m)); },
         [](RtavHandle h) {
             int count = 0;
             ASSERT_EQ(RtavGetPlaylistCount(h, &count), 0);
             EXPECT_EQ(count, 7);
             EXPECT_EQ(Playlist(h, 3).pgcNumber, 5u);
             EXPECT_EQ(Playlist(h, 7).pgcNumber, 9u);
             EXPECT_EQ(Cells(h, 5), 1);
         }},
        {"a play list whose PGC has no cells",
         [=](RtavHandle h) { Ok(RtavDeletePlaylist(h, 5, m)); },
         [](RtavHandle h) {
             EXPECT_FALSE(HasPgc(h, 5));
             EXPECT_EQ(Playlist(h, 5).pgcNumber, 0u);
         }},
        {"both play lists of a VOB free it for deletion",
         [=](RtavHandle h) {
             Ok(RtavDeletePlaylist(h, 1, m));
             Ok(RtavDeletePlaylist(h, 1, m));
             Ok(RtavDeleteCell(h, 0, 2, 1, m));
         },
         [](RtavHandle h) {
             EXPECT_EQ(Program(h, 2).cellCount, 1u);
             EXPECT_FALSE(HasVob(h, 6));
         }},
    };
}

TEST(Deletion, EachKindIsSavedAndReadBackAlike)
{
    for (const Deletion& d : Deletions()) {
        SCOPED_TRACE(d.what);
        TestFolder folder;
        const auto ifo = WriteRecording(folder.path());
        const auto written = ReadBytes(ifo);
        const auto bup = ifo.parent_path() / "VR_MANGR.BUP";
        std::vector<std::string> edited;
        {
            Handle handle;
            ASSERT_EQ(RtavOpen(handle, folder.wide().c_str()), 0);
            d.calls(handle);
            d.expect(handle);
            edited = Survey(handle);
            ASSERT_EQ(RtavClose(handle), 0);
            EXPECT_NE(ReadBytes(ifo), written);
            EXPECT_EQ(ReadBytes(bup), ReadBytes(ifo));
            // The flag is clear: a second close writes nothing.
            std::filesystem::remove(bup);
            ASSERT_EQ(RtavClose(handle), 0);
            EXPECT_FALSE(std::filesystem::exists(bup));
        }
        Handle fresh;
        ASSERT_EQ(RtavOpen(fresh, folder.wide().c_str()), 0);
        d.expect(fresh);
        EXPECT_EQ(Survey(fresh), edited);
        d.expectFile(*ReadTree(ifo));
    }
}

class EmptyProgramTest : public EditingTest {
protected:
    void SetUp() override { Open({.emptyProgram = true}); }
};

TEST_F(EmptyProgramTest, AProgramWithoutCellsIsDeletedToo)
{
    ASSERT_EQ(Programs(m_handle), 5);
    ASSERT_EQ(RtavDeleteProgram(m_handle, 0, 5, &Maker()), 0);
    EXPECT_EQ(Programs(m_handle), 4);
    ASSERT_EQ(RtavClose(m_handle), 0);
    ExpectSaved();
    Handle fresh;
    ASSERT_EQ(RtavOpen(fresh, m_folder.wide().c_str()), 0);
    EXPECT_EQ(Programs(fresh), 4);
    EXPECT_EQ(Cells(fresh), 8);
    // Play list 1 still names item text 3: the text stays.
    EXPECT_EQ(ItemTexts(*ReadTree(m_ifo)), "ABC");
}

TEST_F(DeletionTest, EveryDeletedCellStoresTheManufacturerRecord)
{
    ASSERT_EQ(RtavDeleteProgram(m_handle, 0, 1, &Maker()), 0);
    ASSERT_EQ(RtavClose(m_handle), 0);
    const auto vmg = ReadTree(m_ifo);
    const CMnfit& mnfit = *vmg->m_pMnfit;
    ASSERT_EQ(mnfit.m_listMnfi.size(), 2u);  // the recorder's and the editor's
    const CMnfi& editor = *mnfit.m_listMnfi[1];
    EXPECT_EQ(std::string(editor.m_abId.begin(), editor.m_abId.begin() + 6), "EDITOR");
    EXPECT_EQ(std::string(editor.m_abData.begin(), editor.m_abData.end()), "edited");
    EXPECT_EQ(std::string(mnfit.m_pMnfiti->m_abId.begin(), mnfit.m_pMnfiti->m_abId.begin() + 7),
              std::string("EDITOR\0", 7));
}

TEST_F(DeletionTest, EditingNeverOpensTheMovieFile)
{
    // VR_MOVIE.VRO links to a file in a folder that does not exist: opening it for reading or
    // for writing fails, so every call below succeeding shows that none opened it.
    const auto movie = m_ifo.parent_path() / "VR_MOVIE.VRO";
    ASSERT_TRUE(std::filesystem::is_symlink(movie));
    Survey(m_handle);
    uint64_t time = 0;
    auto vobu = Blank<RtavVobuRecord>();
    EXPECT_EQ(RtavFindVobu(m_handle, 1, &time, &vobu), 0);
    EXPECT_EQ(RtavDeleteCell(m_handle, 0, 2, 2, &Maker()), 0);
    EXPECT_EQ(RtavDeleteProgram(m_handle, 0, 1, &Maker()), 0);
    EXPECT_EQ(RtavDeletePlaylist(m_handle, 1, &Maker()), 0);
    EXPECT_EQ(RtavClose(m_handle), 0);
    ExpectSaved();
    EXPECT_TRUE(std::filesystem::is_symlink(movie));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "missing"));
}

// A real recorder's zone word (0x121C, UTC+9:00) survives a deletion and RtavClose on machines
// in any zone: the times already in the file keep their meaning.
TEST(EditedZone, ADeletionKeepsTheFilesZoneWord)
{
    for (const char* zone : {"UTC0", "America/New_York", "Asia/Tokyo", "EST5"}) {
        ScopedTimeZone machine(zone);
        TestFolder folder;
        const std::filesystem::path ifo = WriteRecording(folder.path());
        std::vector<uint8_t> bytes = ReadBytes(ifo);
        bytes.at(64) = 0x12;
        bytes.at(65) = 0x1C;
        WriteBytes(ifo, bytes);
        Handle handle;
        ASSERT_EQ(RtavOpen(handle, folder.wide().c_str()), 0);
        ASSERT_EQ(RtavDeleteProgram(handle, 0, 1, &Maker()), 0) << zone;
        ASSERT_EQ(RtavClose(handle), 0);
        for (const auto& saved : {ReadBytes(ifo), ReadBytes(ifo.parent_path() / "VR_MANGR.BUP")}) {
            ASSERT_NE(saved, bytes) << zone;
            EXPECT_EQ(saved.at(64), 0x12) << zone;
            EXPECT_EQ(saved.at(65), 0x1C) << zone;
        }
    }
}

}  // namespace
}  // namespace editing

// The edits beyond deletion: renaming programs and play lists, building and reshaping play lists,
// adding and removing entry points. Each is saved by RtavClose and read back by a fresh handle;
// the bytes a new play list takes in the file are checked against the field layout; a refused
// edit changes nothing.
#include <climits>
#include <functional>

#include "editing/EditingFixture.h"
#include "editing/Survey.h"
#include "ifo/RtrVmg.h"

namespace editing {
namespace {

constexpr uint64_t kSecond = 27'000'000;
constexpr uint64_t kNtscFrame = 2 * kNtscUnit;  // 900900
constexpr uint64_t kPalFrame = 2 * kPalUnit;    // 1080000

const RtavManufacturerInfo* const kMaker = &Maker();

RtavPlaylistItem Item(int program, int cell, uint64_t start = 0, uint64_t end = 0)
{
    return RtavPlaylistItem{sizeof(RtavPlaylistItem), program, cell, 0, start, end};
}

struct Texts {
    std::string primary, secondary;
    bool operator==(const Texts&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Texts& t) { return out << "[" << t.primary << "|" << t.secondary << "]"; }

Texts ProgramTexts(RtavHandle h, int program)
{
    char primary[RTAV_WHOLE_TEXT_SIZE], secondary[RTAV_WHOLE_TEXT_SIZE];
    EXPECT_EQ(RtavGetProgramTexts(h, 0, program, primary, sizeof primary, secondary, sizeof secondary), 0);
    return {primary, secondary};
}

Texts PlaylistTexts(RtavHandle h, int playlist)
{
    char primary[RTAV_WHOLE_TEXT_SIZE], secondary[RTAV_WHOLE_TEXT_SIZE];
    EXPECT_EQ(RtavGetPlaylistTexts(h, playlist, primary, sizeof primary, secondary, sizeof secondary), 0);
    return {primary, secondary};
}

// A cell of a PGC as the host reads it: the VOB, the times and the entry points' times.
struct CellView {
    uint32_t vob;
    uint64_t start, end;
    std::vector<uint64_t> entries;
    bool operator==(const CellView&) const = default;
};
std::ostream& operator<<(std::ostream& out, const CellView& c)
{
    out << "{VOB " << c.vob << " " << c.start << "-" << c.end << " entries";
    for (uint64_t e : c.entries)
        out << " " << e;
    return out << "}";
}

std::vector<CellView> PgcCells(RtavHandle h, int pgc)
{
    int programs = 0, cells = 0;
    EXPECT_EQ(RtavGetPgcCounts(h, pgc, &programs, &cells), 0);
    std::vector<CellView> views;
    for (int c = 1; c <= cells; ++c) {
        auto cell = Blank<RtavCellRecord>();
        EXPECT_EQ(RtavGetCellInfo(h, pgc, 0, c, &cell), 0);
        CellView view{cell.number, cell.startPtm, cell.endPtm, {}};
        for (uint32_t e = 1; e <= cell.entryPointCount; ++e) {
            auto entry = Blank<RtavEntryPointRecord>();
            EXPECT_EQ(RtavGetEntryPointInfo(h, pgc, 0, c, static_cast<int>(e), &entry), 0);
            view.entries.push_back(entry.ptm);
        }
        views.push_back(view);
    }
    return views;
}

std::vector<uint32_t> PgcVobs(RtavHandle h, int pgc)
{
    std::vector<uint32_t> vobs;
    for (const CellView& cell : PgcCells(h, pgc))
        vobs.push_back(cell.vob);
    return vobs;
}

std::vector<uint64_t> EntryTimes(RtavHandle h, int pgc, int program, int cell)
{
    auto record = Blank<RtavCellRecord>();
    EXPECT_EQ(RtavGetCellInfo(h, pgc, program, cell, &record), 0);
    std::vector<uint64_t> times;
    for (uint32_t e = 1; e <= record.entryPointCount; ++e) {
        auto entry = Blank<RtavEntryPointRecord>();
        EXPECT_EQ(RtavGetEntryPointInfo(h, pgc, program, cell, static_cast<int>(e), &entry), 0);
        times.push_back(entry.ptm);
    }
    return times;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t at, size_t size)
{
    EXPECT_LE(at + size, bytes.size());
    if (at + size > bytes.size())
        return {};
    return {bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + size)};
}

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t{bytes.at(at)} << 24 | uint32_t{bytes.at(at + 1)} << 16 | uint32_t{bytes.at(at + 2)} << 8 |
           bytes.at(at + 3);
}

// A 128-byte text field: two halves of 64 bytes, each zero-padded.
std::vector<uint8_t> TextField(const std::string& primary, const std::string& secondary)
{
    std::vector<uint8_t> field(128, 0);
    std::copy(primary.begin(), primary.end(), field.begin());
    std::copy(secondary.begin(), secondary.end(), field.begin() + 64);
    return field;
}

// A fresh handle on the folder.
class Reopened {
public:
    explicit Reopened(const TestFolder& folder) { EXPECT_EQ(RtavOpen(m_handle, folder.wide().c_str()), 0); }
    operator RtavHandle() const { return m_handle; }

private:
    Handle m_handle;
};

using RenameTest = EditingTest;

TEST_F(RenameTest, TextsAreSavedInTheirFieldsAndReadBackByANewHandle)
{
    ASSERT_EQ(RtavSetProgramTexts(m_handle, 0, 1, "News", "Evening news", kMaker), 0);
    ASSERT_EQ(RtavSetProgramTexts(m_handle, 0, 2, nullptr, "夜のニュース", kMaker), 0);
    ASSERT_EQ(RtavSetPlaylistTexts(m_handle, 2, nullptr, "Holiday", kMaker), 0);
    ASSERT_EQ(RtavSetPlaylistTexts(m_handle, 3, "", nullptr, kMaker), 0);  // any type may be renamed
    EXPECT_EQ(ProgramTexts(m_handle, 1), (Texts{"News", "Evening news"}));
    ASSERT_EQ(RtavClose(m_handle), 0);
    ExpectSaved();

    Reopened fresh(m_folder);
    EXPECT_EQ(ProgramTexts(fresh, 1), (Texts{"News", "Evening news"}));
    EXPECT_EQ(ProgramTexts(fresh, 2), (Texts{"日本語の番組", "夜のニュース"}));  // the label stays
    EXPECT_EQ(ProgramTexts(fresh, 3), (Texts{"Still life", kFullText}));
    EXPECT_EQ(PlaylistTexts(fresh, 2), (Texts{PlaylistName(2), "Holiday"}));
    EXPECT_EQ(PlaylistTexts(fresh, 3), (Texts{"", "Second"}));

    // Program 1's PGI follows ORG_PGCI's 4-byte header; its text field is at byte 4 of it. Play
    // list 2's PL_SRP is the second behind PL_SRPTI, at 512 + 8 + 146; its text field at byte 8.
    const std::vector<uint8_t> file = ReadBytes(m_ifo);
    EXPECT_EQ(Slice(file, U32At(file, 304) + 4 + 4, 128), TextField("News", "Evening news"));
    EXPECT_EQ(Slice(file, 512 + 8 + 146 + 8, 128), TextField(PlaylistName(2), "Holiday"));
}

TEST_F(RenameTest, RefusedRenamesChangeNothing)
{
    const std::string tooLong(65, 'a');
    struct Case {
        const char* what;
        int pgc, program, playlist;  // playlist 0: a program's texts
        const char* primary;
        const char* secondary;
        const RtavManufacturerInfo* maker;
        int rc;
    };
    const Case refused[] = {
        {"protected program", 0, 4, 0, "x", nullptr, kMaker, RTAV_E_PROGRAM_PROTECTED},
        {"program 0", 0, 0, 0, "x", nullptr, kMaker, kInvalidParameter},
        {"program past the list", 0, 5, 0, "x", nullptr, kMaker, kInvalidParameter},
        {"program of a user-defined PGC", 1, 1, 0, "x", nullptr, kMaker, kInvalidParameter},
        {"program number wrapping to 1", 0, 257, 0, "x", nullptr, kMaker, kInvalidParameter},
        {"not UTF-8", 0, 1, 0, "\xFF", nullptr, kMaker, kInvalidParameter},
        {"longer than any set holds", 0, 1, 0, nullptr, tooLong.c_str(), kMaker, kInvalidParameter},
        {"a character no set holds", 0, 1, 0, nullptr, "\xF0\x9F\x98\x80", kMaker, RTAV_E_TEXT_UNREPRESENTABLE},
        {"a character Shift-JIS lacks", 0, 1, 0, "caf\xC3\xA9", nullptr, kMaker, RTAV_E_TEXT_UNREPRESENTABLE},
        {"no manufacturer record", 0, 1, 0, "x", nullptr, nullptr, kInvalidParameter},
        {"play list past the list", 0, 0, 9, "x", nullptr, kMaker, kInvalidParameter},
        {"play list -1", 0, 0, -1, "x", nullptr, kMaker, kInvalidParameter},
        {"play list text too long", 0, 0, 1, tooLong.c_str(), nullptr, kMaker, kInvalidParameter},
    };
    const auto before = Survey(m_handle);
    for (const Case& c : refused) {
        const int rc = c.playlist == 0 ? RtavSetProgramTexts(m_handle, c.pgc, c.program, c.primary, c.secondary, c.maker)
                                       : RtavSetPlaylistTexts(m_handle, c.playlist, c.primary, c.secondary, c.maker);
        EXPECT_EQ(rc, c.rc) << c.what;
        EXPECT_EQ(Survey(m_handle), before) << c.what;
    }
    ASSERT_EQ(RtavClose(m_handle), 0);
    ExpectNothingSaved();
}

using PlaylistEditTest = EditingTest;

TEST_F(PlaylistEditTest, ACreatedPlayListPlaysItsItemsAndIsReadBackByANewHandle)
{
    const RtavPlaylistItem items[] = {
        Item(1, 0),                                 // both cells of program 1 (VOB 1 twice)
        Item(2, 1, kSecond, 2 * kSecond),           // part of VOB 2 (525 lines)
        Item(3, 1, kSecond / 2, 0),                 // VOB 4 (625 lines) from half a second on
    };
    int playlist = 0;
    ASSERT_EQ(RtavCreatePlaylist(m_handle, items, 3, "Mine", "Trip", kMaker, &playlist), 0);
    EXPECT_EQ(playlist, 9);
    const uint64_t unit1 = VobUnit(1);
    const std::vector<CellView> expected = {
        {1, VobStartPtm(1), VobEndPtm(1),
         {VobStartPtm(1), VobStartPtm(1) + kGoalUnits * unit1, VobStartPtm(1) + kLongTextUnits * unit1}},
        {1, VobStartPtm(1), VobEndPtm(1), {VobStartPtm(1)}},
        // 1 s and 2 s hold 29.97 and 59.94 pictures: the cell runs from picture 29 to picture 59.
        {2, VobStartPtm(2) + 29 * kNtscFrame, VobStartPtm(2) + 59 * kNtscFrame, {VobStartPtm(2) + 29 * kNtscFrame}},
        // Half a second is 12.5 pictures at 25 Hz.
        {4, VobStartPtm(4) + 12 * kPalFrame, VobEndPtm(4), {VobStartPtm(4) + 12 * kPalFrame}},
    };
    auto check = [&](RtavHandle h) {
        const auto record = [&] {
            auto r = Blank<RtavPlaylistRecord>();
            EXPECT_EQ(RtavGetPlaylistInfo(h, 9, &r), 0);
            return r;
        }();
        EXPECT_EQ(record.type, 0u);
        EXPECT_EQ(record.pgcNumber, 6u);
        EXPECT_GE(record.created.wYear, 2026);
        EXPECT_EQ(PlaylistTexts(h, 9), (Texts{"Mine", "Trip"}));
        EXPECT_EQ(PgcCells(h, 6), expected);
        // The copied marks keep their texts.
        auto goal = Blank<RtavEntryPointRecord>();
        ASSERT_EQ(RtavGetEntryPointInfo(h, 6, 0, 1, 2, &goal), 0);
        EXPECT_EQ(Area(goal.primaryText), Padded("Goal"));
        EXPECT_EQ(Area(goal.secondaryText), Padded("Replay"));
        // The new play list's VOBs are in use: their cells in the Original PGC stay.
        EXPECT_EQ(RtavDeleteCell(h, 0, 3, 1, kMaker), RTAV_E_VOB_IN_USE);
    };
    check(m_handle);
    const auto edited = Survey(m_handle);
    ASSERT_EQ(RtavClose(m_handle), 0);
    ExpectSaved();
    Reopened fresh(m_folder);
    EXPECT_EQ(Survey(fresh), edited);
    check(fresh);
}

class NoPlaylistsTest : public EditingTest {
protected:
    void SetUp() override { Open({.userDefinedPgcs = false}); }
};

// A recording without UD_PGCIT gets one; PL_SRPT and UD_PGCIT are then exactly their fields.
TEST_F(NoPlaylistsTest, TheFirstPlayListWritesBothTablesByTheirLayout)
{
    const std::vector<uint8_t> before = ReadBytes(m_ifo);
    ASSERT_EQ(U32At(before, 308), 0u);  // no UD_PGCIT
    const RtavPlaylistItem item = Item(2, 1, kSecond, 2 * kSecond);
    int playlist = 0;
    ASSERT_EQ(RtavCreatePlaylist(m_handle, &item, 1, "Mine", "Trip", kMaker, &playlist), 0);
    EXPECT_EQ(playlist, 1);
    ASSERT_EQ(RtavClose(m_handle), 0);
    const std::vector<uint8_t> file = ReadBytes(m_ifo);

    // PL_SRPTI: count 1, end address 8 + 146 - 1; PL_SRP: reserved, type 0, PGC 1, the time,
    // the texts, no item text, the 8 bytes other recorders keep there.
    const std::vector<uint8_t> header = {0, 0, 0, 1, 0, 0, 0, 153};
    EXPECT_EQ(Slice(file, 512, 8), header);
    const std::vector<uint8_t> entryStart = {0, 0, 1};
    EXPECT_EQ(Slice(file, 520, 3), entryStart);
    EXPECT_NE(Slice(file, 523, 5), std::vector<uint8_t>(5, 0));
    EXPECT_EQ(Slice(file, 528, 128), TextField("Mine", "Trip"));
    const std::vector<uint8_t> entryEnd = {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Slice(file, 656, 10), entryEnd);

    // UD_PGCIT: UD_PGCITI (reserved, count 1, end address 42), one search pointer (10), then the
    // PGC: PGC_GI (no programs, 1 cell), one CI_SRP (8), M_C_GI (movie cell of VOB 2 with 1 entry
    // point, PTMs as 90 kHz base and extension), M_C_EPI (no text, the cell's start).
    // VOB 2 starts at 2 s (base 180000); picture 29 is at base 180000 + 29 * 3003 = 267087
    // (0x0004134F), picture 59 at 357177 (0x00057339).
    const std::vector<uint8_t> table = {
        0x00, 0x01, 0x00, 0x00, 0x00, 0x2A,                          // UD_PGCITI
        0x00, 0x00, 0x00, 0x0A,                                      // UD_PGCI_SRP
        0x00, 0x00, 0x00, 0x01,                                      // PGC_GI
        0x00, 0x00, 0x00, 0x08,                                      // CI_SRP
        0x00, 0x00, 0x00, 0x02, 0x00, 0x01,                          // M_C_GI: type, VOB, entries
        0x00, 0x04, 0x13, 0x4F, 0x00, 0x00,                          //   start PTM
        0x00, 0x05, 0x73, 0x39, 0x00, 0x00,                          //   end PTM
        0x00, 0x00, 0x04, 0x13, 0x4F, 0x00, 0x00,                    // M_C_EPI
    };
    const uint32_t udPgcit = U32At(file, 308);
    EXPECT_EQ(udPgcit, U32At(file, 304) + (U32At(before, 352) - U32At(before, 304)));  // behind ORG_PGCI
    EXPECT_EQ(Slice(file, udPgcit, table.size()), table);
    EXPECT_EQ(U32At(file, 352), udPgcit + table.size());  // TXTDT_MG follows directly

    Reopened fresh(m_folder);
    EXPECT_EQ(PgcVobs(fresh, 1), std::vector<uint32_t>{2});
}

// Each step's play list 1 (PGC 1: VOBs 2 and 5 to begin with), in the handle and after saving.
TEST_F(PlaylistEditTest, ItemsAreAddedRemovedAndMoved)
{
    const RtavPlaylistItem second = Item(1, 2);
    const RtavPlaylistItem protectedOne = Item(4, 2);  // a protected program may be played
    const RtavPlaylistItem two[] = {Item(3, 1), Item(2, 2)};
    const struct {
        const char* what;
        std::function<int()> call;
        std::vector<uint32_t> vobs;
    } steps[] = {
        {"add at 2", [&] { return RtavAddPlaylistItems(m_handle, 1, 2, &second, 1, kMaker); }, {2, 1, 5}},
        {"append with 0", [&] { return RtavAddPlaylistItems(m_handle, 1, 0, &protectedOne, 1, kMaker); }, {2, 1, 5, 6}},
        {"add two at the end", [&] { return RtavAddPlaylistItems(m_handle, 1, 5, two, 2, kMaker); }, {2, 1, 5, 6, 4, 3}},
        {"move 4 to 1", [&] { return RtavMovePlaylistItem(m_handle, 1, 4, 1, kMaker); }, {6, 2, 1, 5, 4, 3}},
        {"move 1 to 6", [&] { return RtavMovePlaylistItem(m_handle, 1, 1, 6, kMaker); }, {2, 1, 5, 4, 3, 6}},
        {"move 3 to 3", [&] { return RtavMovePlaylistItem(m_handle, 1, 3, 3, kMaker); }, {2, 1, 5, 4, 3, 6}},
        {"remove 3", [&] { return RtavRemovePlaylistItem(m_handle, 1, 3, kMaker); }, {2, 1, 4, 3, 6}},
        {"remove the last", [&] { return RtavRemovePlaylistItem(m_handle, 1, 5, kMaker); }, {2, 1, 4, 3}},
    };
    for (const auto& step : steps) {
        ASSERT_EQ(step.call(), 0) << step.what;
        EXPECT_EQ(PgcVobs(m_handle, 1), step.vobs) << step.what;
    }
    // Play list 1's own first cell kept its entry point; the others' are play lists' cells.
    EXPECT_EQ(PgcCells(m_handle, 1).front().entries, std::vector<uint64_t>{VobStartPtm(2)});
    const auto edited = Survey(m_handle);
    ASSERT_EQ(RtavClose(m_handle), 0);
    ExpectSaved();
    Reopened fresh(m_folder);
    EXPECT_EQ(PgcVobs(fresh, 1), (std::vector<uint32_t>{2, 1, 4, 3}));
    EXPECT_EQ(Survey(fresh), edited);
}

TEST_F(PlaylistEditTest, RefusedEditsChangeNothing)
{
    const RtavPlaylistItem whole = Item(1, 1);
    auto create = [&](std::vector<RtavPlaylistItem> items) {
        int playlist = -7;
        const int rc = RtavCreatePlaylist(m_handle, items.data(), static_cast<int>(items.size()), nullptr, nullptr,
                                          kMaker, &playlist);
        EXPECT_EQ(playlist, -7);
        return rc;
    };
    const uint64_t length1 = VobEndPtm(1) - VobStartPtm(1);
    RtavPlaylistItem wrongSize = whole;
    wrongSize.cbSize = sizeof whole - 8;
    int out = 0;
    const struct {
        const char* what;
        std::function<int()> call;
        int rc;
    } cases[] = {
        {"no items", [&] { return RtavCreatePlaylist(m_handle, nullptr, 1, nullptr, nullptr, kMaker, &out); }, kInvalidParameter},
        {"count 0", [&] { return RtavCreatePlaylist(m_handle, &whole, 0, nullptr, nullptr, kMaker, &out); }, kInvalidParameter},
        {"no number out", [&] { return RtavCreatePlaylist(m_handle, &whole, 1, nullptr, nullptr, kMaker, nullptr); }, kInvalidParameter},
        {"an item's size", [&] { return create({whole, wrongSize}); }, kInvalidParameter},
        {"program past the list", [&] { return create({Item(5, 1)}); }, kInvalidParameter},
        {"program 0", [&] { return create({Item(0, 0)}); }, kInvalidParameter},
        {"cell past the program", [&] { return create({Item(1, 3)}); }, kInvalidParameter},
        {"cell wrapping to 1", [&] { return create({Item(1, 65537)}); }, kInvalidParameter},
        {"a still picture cell", [&] { return create({Item(3, 2)}); }, kInvalidParameter},
        {"a program with a still cell", [&] { return create({Item(3, 0)}); }, kInvalidParameter},
        {"times for a whole program", [&] { return create({Item(1, 0, kSecond, 0)}); }, kInvalidParameter},
        {"start at the cell's end", [&] { return create({Item(1, 1, length1, 0)}); }, RTAV_E_TIME_OUTSIDE_CELL},
        {"end past the cell's end", [&] { return create({Item(1, 1, 0, length1 + 1)}); }, RTAV_E_TIME_OUTSIDE_CELL},
        {"end before start", [&] { return create({Item(1, 1, 2 * kSecond, kSecond)}); }, RTAV_E_TIME_OUTSIDE_CELL},
        {"start and end in one picture",
         [&] { return create({Item(1, 1, kNtscFrame, kNtscFrame + kNtscFrame / 2)}); }, RTAV_E_TIME_OUTSIDE_CELL},
        {"more cells than a play list holds",
         [&] { return create(std::vector<RtavPlaylistItem>(500, Item(1, 0))); }, RTAV_E_TABLE_FULL},
        {"a title Shift-JIS lacks",
         [&] { return RtavCreatePlaylist(m_handle, &whole, 1, nullptr, "caf\xC3\xA9", kMaker, &out); },
         RTAV_E_TEXT_UNREPRESENTABLE},
        {"add to a type 1 play list", [&] { return RtavAddPlaylistItems(m_handle, 3, 0, &whole, 1, kMaker); }, kInvalidParameter},
        {"add to a shared PGC", [&] { return RtavAddPlaylistItems(m_handle, 8, 0, &whole, 1, kMaker); }, kInvalidParameter},
        {"add to PGC 0", [&] { return RtavAddPlaylistItems(m_handle, 6, 0, &whole, 1, kMaker); }, kInvalidParameter},
        {"add to a missing PGC", [&] { return RtavAddPlaylistItems(m_handle, 7, 0, &whole, 1, kMaker); }, kInvalidParameter},
        {"add to play list 9", [&] { return RtavAddPlaylistItems(m_handle, 9, 0, &whole, 1, kMaker); }, kInvalidParameter},
        {"add past the end", [&] { return RtavAddPlaylistItems(m_handle, 1, 4, &whole, 1, kMaker); }, kInvalidParameter},
        {"add at -1", [&] { return RtavAddPlaylistItems(m_handle, 1, -1, &whole, 1, kMaker); }, kInvalidParameter},
        {"add a bad item", [&] { return RtavAddPlaylistItems(m_handle, 1, 0, &wrongSize, 1, kMaker); }, kInvalidParameter},
        {"remove 0", [&] { return RtavRemovePlaylistItem(m_handle, 1, 0, kMaker); }, kInvalidParameter},
        {"remove past the end", [&] { return RtavRemovePlaylistItem(m_handle, 1, 3, kMaker); }, kInvalidParameter},
        {"remove the only cell", [&] { return RtavRemovePlaylistItem(m_handle, 2, 1, kMaker); }, kInvalidParameter},
        {"remove from a type 1 play list", [&] { return RtavRemovePlaylistItem(m_handle, 3, 1, kMaker); }, kInvalidParameter},
        {"move from past the end", [&] { return RtavMovePlaylistItem(m_handle, 1, 3, 1, kMaker); }, kInvalidParameter},
        {"move to 0", [&] { return RtavMovePlaylistItem(m_handle, 1, 1, 0, kMaker); }, kInvalidParameter},
        {"move with no maker", [&] { return RtavMovePlaylistItem(m_handle, 1, 1, 2, nullptr); }, kInvalidParameter},
    };
    const auto before = Survey(m_handle);
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), c.rc) << c.what;
        EXPECT_EQ(Survey(m_handle), before) << c.what;
    }
    ASSERT_EQ(RtavClose(m_handle), 0);
    ExpectNothingSaved();
}

TEST_F(PlaylistEditTest, TheHundredthPlayListAndTheThousandthCellAreRefused)
{
    const RtavPlaylistItem item = Item(2, 1);
    int playlist = 0;
    for (int n = 9; n <= 99; ++n) {
        ASSERT_EQ(RtavCreatePlaylist(m_handle, &item, 1, nullptr, nullptr, kMaker, &playlist), 0) << n;
        ASSERT_EQ(playlist, n);
    }
    EXPECT_EQ(RtavCreatePlaylist(m_handle, &item, 1, nullptr, nullptr, kMaker, &playlist), RTAV_E_TABLE_FULL);
    // Play list 99 holds one cell: 998 more fit, the 999th does not.
    const std::vector<RtavPlaylistItem> many(999, item);
    EXPECT_EQ(RtavAddPlaylistItems(m_handle, 99, 0, many.data(), 999, kMaker), RTAV_E_TABLE_FULL);
    ASSERT_EQ(RtavAddPlaylistItems(m_handle, 99, 0, many.data(), 998, kMaker), 0);
    EXPECT_EQ(RtavAddPlaylistItems(m_handle, 99, 1, &item, 1, kMaker), RTAV_E_TABLE_FULL);
    ASSERT_EQ(RtavClose(m_handle), 0);
    Reopened fresh(m_folder);
    int count = 0;
    ASSERT_EQ(RtavGetPlaylistCount(fresh, &count), 0);
    EXPECT_EQ(count, 99);
    EXPECT_EQ(PgcVobs(fresh, 96).size(), 999u);
}

using EntryPointEditTest = EditingTest;

TEST_F(EntryPointEditTest, EntryPointsAreAddedInTimeOrderOnPicturesAndRemoved)
{
    // Program 2's first cell (VOB 2, 525 lines) has one entry point, at its start.
    const uint64_t start = VobStartPtm(2);
    int entry = 0;
    ASSERT_EQ(RtavAddEntryPoint(m_handle, 0, 2, 1, kSecond, kMaker, &entry), 0);
    EXPECT_EQ(entry, 2);
    ASSERT_EQ(RtavAddEntryPoint(m_handle, 0, 2, 1, kSecond / 2, kMaker, &entry), 0);
    EXPECT_EQ(entry, 2);
    // VOB 3 plays at 25 Hz: 0.3 s is 7.5 pictures.
    ASSERT_EQ(RtavAddEntryPoint(m_handle, 0, 2, 2, kSecond * 3 / 10, kMaker, &entry), 0);
    EXPECT_EQ(entry, 2);
    // A play list's cell takes entry points as well.
    ASSERT_EQ(RtavAddEntryPoint(m_handle, 1, 0, 2, kSecond, kMaker, &entry), 0);
    EXPECT_EQ(entry, 1);
    ASSERT_EQ(RtavRemoveEntryPoint(m_handle, 0, 2, 1, 1, kMaker), 0);
    ASSERT_EQ(RtavRemoveEntryPoint(m_handle, 0, 1, 1, 2, kMaker), 0);  // "Goal"
    const std::vector<uint64_t> programTwo = {start + 14 * kNtscFrame, start + 29 * kNtscFrame};
    auto check = [&](RtavHandle h) {
        EXPECT_EQ(EntryTimes(h, 0, 2, 1), programTwo);
        EXPECT_EQ(EntryTimes(h, 0, 2, 2), (std::vector<uint64_t>{VobStartPtm(3), VobStartPtm(3) + 7 * kPalFrame}));
        EXPECT_EQ(EntryTimes(h, 1, 0, 2), std::vector<uint64_t>{VobStartPtm(5) + 29 * kNtscFrame});
        EXPECT_EQ(EntryTimes(h, 0, 1, 1),
                  (std::vector<uint64_t>{VobStartPtm(1), VobStartPtm(1) + kLongTextUnits * VobUnit(1)}));
    };
    check(m_handle);
    ASSERT_EQ(RtavClose(m_handle), 0);
    ExpectSaved();
    Reopened fresh(m_folder);
    check(fresh);
}

TEST_F(EntryPointEditTest, RefusedEntryPointEditsChangeNothing)
{
    const uint64_t length = VobEndPtm(2) - VobStartPtm(2);
    int entry = -7;
    const struct {
        const char* what;
        std::function<int()> call;
        int rc;
    } cases[] = {
        {"a still picture cell", [&] { return RtavAddEntryPoint(m_handle, 0, 3, 2, 0, kMaker, &entry); }, kInvalidParameter},
        {"a protected program", [&] { return RtavAddEntryPoint(m_handle, 0, 4, 1, kSecond, kMaker, &entry); }, RTAV_E_PROGRAM_PROTECTED},
        {"at the cell's end", [&] { return RtavAddEntryPoint(m_handle, 0, 2, 1, length, kMaker, &entry); }, RTAV_E_TIME_OUTSIDE_CELL},
        {"far past it", [&] { return RtavAddEntryPoint(m_handle, 0, 2, 1, UINT64_MAX, kMaker, &entry); }, RTAV_E_TIME_OUTSIDE_CELL},
        {"where one is", [&] { return RtavAddEntryPoint(m_handle, 0, 2, 1, kNtscFrame / 2, kMaker, &entry); }, kInvalidParameter},
        {"cell past the program", [&] { return RtavAddEntryPoint(m_handle, 0, 2, 3, 0, kMaker, &entry); }, kInvalidParameter},
        {"no number out", [&] { return RtavAddEntryPoint(m_handle, 0, 2, 1, kSecond, kMaker, nullptr); }, kInvalidParameter},
        {"remove 0", [&] { return RtavRemoveEntryPoint(m_handle, 0, 2, 1, 0, kMaker); }, kInvalidParameter},
        {"remove past the count", [&] { return RtavRemoveEntryPoint(m_handle, 0, 2, 1, 2, kMaker); }, kInvalidParameter},
        {"remove -1", [&] { return RtavRemoveEntryPoint(m_handle, 0, 2, 1, INT_MIN, kMaker); }, kInvalidParameter},
        {"remove in a protected program", [&] { return RtavRemoveEntryPoint(m_handle, 0, 4, 1, 1, kMaker); }, RTAV_E_PROGRAM_PROTECTED},
        {"remove from a still cell", [&] { return RtavRemoveEntryPoint(m_handle, 0, 3, 2, 1, kMaker); }, kInvalidParameter},
    };
    const auto before = Survey(m_handle);
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), c.rc) << c.what;
        EXPECT_EQ(Survey(m_handle), before) << c.what;
    }
    EXPECT_EQ(entry, -7);
    ASSERT_EQ(RtavClose(m_handle), 0);
    ExpectNothingSaved();
}

// A cell at the format's 999 entry points takes no more.
TEST(EntryPointLimit, TheThousandthEntryPointIsRefused)
{
    TestFolder folder;
    const auto ifo = WriteRecording(folder.path());
    {
        const auto vmg = ReadTree(ifo);
        auto* cell = static_cast<CMCi*>(vmg->m_pOrgPgci->GetCi(1));
        for (uint64_t tick = 1; cell->m_listEpi.size() < CMCi::kMaxEntryPoints; ++tick)
            cell->AddEntryPoint(VobStartPtm(1) + tick);
        vmg->WriteToFile(ifo.wstring());
    }
    Handle handle;
    ASSERT_EQ(RtavOpen(handle, folder.wide().c_str()), 0);
    int entry = 0;
    EXPECT_EQ(RtavAddEntryPoint(handle, 0, 1, 1, 10 * kSecond, kMaker, &entry), RTAV_E_TABLE_FULL);
    ASSERT_EQ(RtavRemoveEntryPoint(handle, 0, 1, 1, 999, kMaker), 0);
    EXPECT_EQ(RtavAddEntryPoint(handle, 0, 1, 1, 10 * kSecond, kMaker, &entry), 0);
    EXPECT_EQ(entry, 999);
}

// The first edit of a handle takes its hold on the recording, as the first deletion does.
TEST_F(RenameTest, AnEditWhileAnotherHandleHoldsTheRecordingIsRefused)
{
    ASSERT_EQ(RtavSetProgramTexts(m_handle, 0, 1, nullptr, "Held", kMaker), 0);
    Handle other;
    ASSERT_EQ(RtavOpen(other, m_folder.wide().c_str()), 0);
    const RtavPlaylistItem item = Item(1, 1);
    int number = 0;
    EXPECT_EQ(RtavCreatePlaylist(other, &item, 1, nullptr, nullptr, kMaker, &number), RTAV_E_RECORDING_LOCKED);
    EXPECT_EQ(RtavAddEntryPoint(other, 0, 1, 1, kSecond, kMaker, &number), RTAV_E_RECORDING_LOCKED);
    EXPECT_EQ(RtavSetPlaylistTexts(other, 1, "x", nullptr, kMaker), RTAV_E_RECORDING_LOCKED);
    ASSERT_EQ(RtavClose(m_handle), 0);
    // Saved since `other` read it: its edits would undo that save.
    EXPECT_EQ(RtavMovePlaylistItem(other, 1, 1, 2, kMaker), RTAV_E_RECORDING_LOCKED);
    EXPECT_EQ(RtavClose(other), 0);
    Reopened fresh(m_folder);
    EXPECT_EQ(ProgramTexts(fresh, 1).secondary, "Held");
    EXPECT_EQ(PgcVobs(fresh, 1), (std::vector<uint32_t>{2, 5}));
}

}  // namespace
}  // namespace editing

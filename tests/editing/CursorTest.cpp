// The navigation cursor: a level is searched again only when its number changed, and every
// search forgets the levels below it. The cursor the handle keeps therefore shows which levels a
// call searched: a level kept with its number (and the levels below it kept too) was not.
#include <functional>
#include <ostream>

#include "api/Brisol.h"
#include "editing/EditingFixture.h"

namespace editing {
namespace {

// The numbers the cursor holds; 0 is an unselected level, a PGC of -1 none.
struct Cursor {
    int pgc, program, cell, entryPoint;
    bool operator==(const Cursor&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Cursor& c)
{
    return out << "{" << c.pgc << ", " << c.program << ", " << c.cell << ", " << c.entryPoint << "}";
}

class CursorTest : public EditingTest {
protected:
    // The handle's cursor, read through the library's own class layout. Its type information
    // stays inside the library, so the sanitizer's dynamic type check cannot run here. A number
    // held without the record it names would be a cursor pointing nowhere.
    __attribute__((no_sanitize("vptr"))) Cursor Held() const
    {
        const auto* b = reinterpret_cast<const CBrisol*>(static_cast<RtavHandle>(m_handle));
        EXPECT_EQ(b->m_nCurPgc >= 0, b->m_pCurPgci != nullptr);
        EXPECT_EQ(b->m_nCurProgram != 0, b->m_pCurPgi != nullptr);
        EXPECT_EQ(b->m_nCurCell != 0, b->m_pCurCi != nullptr);
        return {b->m_nCurPgc, b->m_nCurProgram, b->m_nCurCell, b->m_nCurEntryPoint};
    }

    int Cell(int pgc, int program, int cell)
    {
        auto record = Blank<RtavCellRecord>();
        return RtavGetCellInfo(m_handle, pgc, program, cell, &record);
    }
    int EntryPoint(int pgc, int program, int cell, int entryPoint)
    {
        auto record = Blank<RtavEntryPointRecord>();
        return RtavGetEntryPointInfo(m_handle, pgc, program, cell, entryPoint, &record);
    }
};

// A level searched again would forget the entry point below it: a cell asked for again with
// its entry point still held shows that neither the cell nor the levels above it were searched.
TEST_F(CursorTest, SearchesOnlyTheLevelsWhoseNumbersChanged)
{
    struct Step {
        const char* what;
        std::function<int()> call;
        Cursor held;
    };
    const Step walk[] = {
        {"first entry point: program, cell, entry point", [&] { return EntryPoint(0, 1, 1, 1); }, {0, 1, 1, 1}},
        {"the same again", [&] { return EntryPoint(0, 1, 1, 1); }, {0, 1, 1, 1}},
        {"the next entry point", [&] { return EntryPoint(0, 1, 1, 2); }, {0, 1, 1, 2}},
        {"the cell above it", [&] { return Cell(0, 1, 1); }, {0, 1, 1, 2}},
        {"the next cell", [&] { return Cell(0, 1, 2); }, {0, 1, 2, 0}},
        {"its entry point", [&] { return EntryPoint(0, 1, 2, 1); }, {0, 1, 2, 1}},
        {"the next program's cell", [&] { return Cell(0, 2, 1); }, {0, 2, 1, 0}},
        {"a user-defined PGC's cell", [&] { return Cell(1, 0, 2); }, {1, 0, 2, 0}},
        {"its entry point", [&] { return EntryPoint(1, 0, 2, 1); }, {1, 0, 2, 1}},
        {"the same cell again", [&] { return Cell(1, 0, 2); }, {1, 0, 2, 1}},
        {"back to the Original PGC", [&] { return Cell(0, 2, 1); }, {0, 2, 1, 0}},
    };
    EXPECT_EQ(Held(), (Cursor{-1, 0, 0, 0}));
    for (const Step& step : walk) {
        EXPECT_EQ(step.call(), 0) << step.what;
        EXPECT_EQ(Held(), step.held) << step.what;
    }
}

TEST_F(CursorTest, ARefusedLevelKeepsTheLevelsAboveIt)
{
    ASSERT_EQ(EntryPoint(0, 2, 2, 1), 0);
    EXPECT_EQ(Cell(0, 2, 3), kInvalidParameter);
    // Program 2 and its cell 2 are still selected, down to the entry point.
    EXPECT_EQ(Held(), (Cursor{0, 2, 2, 1}));
    ASSERT_EQ(Cell(0, 2, 1), 0);
    EXPECT_EQ(Held(), (Cursor{0, 2, 1, 0}));
}

TEST_F(CursorTest, ADeletionResetsTheLevelsItNames)
{
    ASSERT_EQ(Cell(0, 2, 2), 0);
    // Removing a cell of program 1 keeps program 1 selected and forgets the cell.
    ASSERT_EQ(RtavDeleteCell(m_handle, 0, 1, 1, &Maker()), 0);
    EXPECT_EQ(Held(), (Cursor{0, 1, 0, 0}));
    // Removing its last cell removes program 1 and forgets the program: the same numbers now
    // name the former program 2.
    ASSERT_EQ(RtavDeleteCell(m_handle, 0, 1, 1, &Maker()), 0);
    EXPECT_EQ(Held(), (Cursor{0, 0, 0, 0}));
    auto record = Blank<RtavCellRecord>();
    ASSERT_EQ(RtavGetCellInfo(m_handle, 0, 1, 1, &record), 0);
    EXPECT_EQ(record.number, 1u);  // VOB 2 is VOB 1 now that VOB 1 went with its cells
    // Deleting a play list forgets the PGC.
    ASSERT_EQ(Cell(2, 0, 1), 0);
    ASSERT_EQ(RtavDeletePlaylist(m_handle, 1, &Maker()), 0);
    EXPECT_EQ(Held(), (Cursor{-1, 0, 0, 0}));
}

}  // namespace
}  // namespace editing

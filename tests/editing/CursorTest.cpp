// The navigation cursor: a repeated call with the same numbers searches no list, and a walk
// searches only the levels whose numbers changed. The handle's search counter shows it.
#include <functional>

#include "api/Brisol.h"
#include "editing/EditingFixture.h"

namespace editing {
namespace {

class CursorTest : public EditingTest {
protected:
    // The handle's counter, read through the library's own class layout. Its type information
    // stays inside the library, so the sanitizer's dynamic type check cannot run here.
    __attribute__((no_sanitize("vptr"))) unsigned Searches() const
    {
        return reinterpret_cast<const CBrisol*>(static_cast<RtavHandle>(m_handle))->m_nCursorSearches;
    }

    // The searches one call makes.
    template <class Call>
    unsigned SearchesOf(Call&& call)
    {
        const unsigned before = Searches();
        EXPECT_EQ(call(), 0);
        return Searches() - before;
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

TEST_F(CursorTest, SearchesOnlyTheLevelsWhoseNumbersChanged)
{
    struct Step {
        const char* what;
        std::function<int()> call;
        unsigned searches;
    };
    const Step walk[] = {
        {"first entry point: program, cell, entry point", [&] { return EntryPoint(0, 1, 1, 1); }, 3},
        {"the same again", [&] { return EntryPoint(0, 1, 1, 1); }, 0},
        {"the next entry point", [&] { return EntryPoint(0, 1, 1, 2); }, 1},
        {"the cell above it", [&] { return Cell(0, 1, 1); }, 0},
        {"the next cell", [&] { return Cell(0, 1, 2); }, 1},
        {"its entry point", [&] { return EntryPoint(0, 1, 2, 1); }, 1},
        {"the next program's cell", [&] { return Cell(0, 2, 1); }, 2},
        {"a user-defined PGC's cell", [&] { return Cell(1, 0, 2); }, 2},
        {"the same again", [&] { return Cell(1, 0, 2); }, 0},
        {"back to the Original PGC", [&] { return Cell(0, 2, 1); }, 2},
    };
    for (const Step& step : walk)
        EXPECT_EQ(SearchesOf(step.call), step.searches) << step.what;
}

TEST_F(CursorTest, ARefusedLevelKeepsTheLevelsAboveIt)
{
    ASSERT_EQ(Cell(0, 2, 2), 0);
    EXPECT_EQ(Cell(0, 2, 3), kInvalidParameter);
    // Program 2 is still selected: going back to one of its cells searches the cell level only.
    EXPECT_EQ(SearchesOf([&] { return Cell(0, 2, 1); }), 1u);
}

TEST_F(CursorTest, ADeletionResetsTheLevelsItNames)
{
    ASSERT_EQ(Cell(0, 2, 2), 0);
    // Removing a cell of program 1 keeps program 1 selected and forgets the cell.
    ASSERT_EQ(RtavDeleteCell(m_handle, 0, 1, 1, &Maker()), 0);
    EXPECT_EQ(SearchesOf([&] { return Cell(0, 1, 1); }), 1u);
    // Removing its last cell removes program 1 and forgets the program: the same numbers now
    // name the former program 2.
    ASSERT_EQ(RtavDeleteCell(m_handle, 0, 1, 1, &Maker()), 0);
    auto record = Blank<RtavCellRecord>();
    EXPECT_EQ(SearchesOf([&] { return RtavGetCellInfo(m_handle, 0, 1, 1, &record); }), 2u);
    EXPECT_EQ(record.number, 1u);  // VOB 2 is VOB 1 now that VOB 1 went with its cells
    // Deleting a play list forgets the PGC.
    ASSERT_EQ(Cell(2, 0, 1), 0);
    ASSERT_EQ(RtavDeletePlaylist(m_handle, 1, &Maker()), 0);
    EXPECT_EQ(SearchesOf([&] { return Cell(1, 0, 1); }), 2u);
}

}  // namespace
}  // namespace editing

// The ITEM arguments of `rtav playlist create` and `add`, as the library receives them.
#include <gtest/gtest.h>

#include "Commands.h"
#include "Reshape.h"

namespace rtavtool {
namespace {

// The two tables fix what ParsePlaylistItem makes of an item's text: the accepted forms are
// compared field by field, the refused ones must throw UsageError. Times are in units of
// 1/27,000,000 second, and a part the text leaves out becomes 0.
constexpr uint64_t kSecond = 27'000'000;

TEST(PlaylistItem, EachFormBecomesItsRecord)
{
    // In the last case 1:02:03.25 is 3723.25 s. Writing it as (3723 * 4 + 1) / 4 seconds keeps the
    // sum in whole numbers: 100,527,750,000 units, more than 32 bits hold.
    const struct {
        const char* text;
        int32_t program, cell;
        uint64_t start, end;
    } cases[] = {
        {"3", 3, 0, 0, 0},
        {"12.4", 12, 4, 0, 0},
        {"3.1@10-20", 3, 1, 10 * kSecond, 20 * kSecond},
        {"3.1@10-", 3, 1, 10 * kSecond, 0},
        {"3.1@-1:20", 3, 1, 0, 80 * kSecond},
        {"3.1@-", 3, 1, 0, 0},
        {"1.2@0:01.5-1:02:03.25", 1, 2, kSecond * 3 / 2, (3723 * 4 + 1) * kSecond / 4},
    };
    for (const auto& c : cases) {
        const RtavPlaylistItem item = ParsePlaylistItem(c.text);
        EXPECT_EQ(item.cbSize, sizeof item) << c.text;
        EXPECT_EQ(item.program, c.program) << c.text;
        EXPECT_EQ(item.cell, c.cell) << c.text;
        EXPECT_EQ(item.startTime, c.start) << c.text;
        EXPECT_EQ(item.endTime, c.end) << c.text;
    }
}

TEST(PlaylistItem, MalformedItemsAreUsageErrors)
{
    // Among these, "1@1-2" gives times without a cell, "1.1@3-3" is a range of no length, and
    // 9999999999 does not fit the 32-bit program field.
    for (const char* text : {"", "x", "0", "1.0", "-1", "1.", ".1", "1.2.3", "1@1-2", "1.1@1", "1.1@2-1", "1.1@3-3",
                             "1.1@a-", "1.1@-b", "+1", "1 .1", "9999999999", "0x10"}) {
        EXPECT_THROW(ParsePlaylistItem(text), UsageError) << "'" << text << "'";
    }
}

}  // namespace
}  // namespace rtavtool

// The tool's words for counts and for what a mistyped command meant.
#include <gtest/gtest.h>

#include "NearestNames.h"
#include "TerminalText.h"

namespace rtavtool {
namespace {

TEST(Counted, PutsTheNounInTheNumberTheCountNeeds)
{
    struct Case {
        uint64_t count;
        const char* noun;
        const char* plural;
        const char* expected;
    } const cases[] = {
        {0, "cell", "", "0 cells"},           {1, "cell", "", "1 cell"},
        {2, "cell", "", "2 cells"},           {1, "play list", "", "1 play list"},
        {11, "VOBU start", "", "11 VOBU starts"}, {1, "entry", "entries", "1 entry"},
        {3, "entry", "entries", "3 entries"}, {18446744073709551615u, "byte", "", "18446744073709551615 bytes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Counted(c.count, c.noun, c.plural), c.expected) << c.expected;
}

TEST(NearestNames, FindsWhatAMistypedCommandMeant)
{
    const std::vector<std::string> commands = {"record", "info", "find", "check", "delete-cell", "delete-program",
                                               "delete-playlist", "remove", "extract", "repair"};
    struct Case {
        const char* word;
        std::vector<std::string> nearest;
    } const cases[] = {
        {"delte-program", {"delete-program"}},              // a letter left out
        {"ifno", {"info"}},                                  // two swapped
        {"chek", {"check"}},                                 // a letter left out of a short word
        {"recrod", {"record"}},                              // two swapped
        {"extracts", {"extract"}},                           // a letter added
        {"repiar", {"repair"}},                              // two swapped
        {"delete-playlists", {"delete-playlist"}},           // the plural
        {"delete", {"delete-cell", "delete-program", "delete-playlist"}},  // the start of several
        {"fnd", {"find"}},
        {"play", {}},  // too far from anything, and the start of none
        {"rm", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestNames(c.word, commands), c.nearest) << c.word;
}

TEST(NearestNames, PrefersTheNearestOfSeveralNearOnes)
{
    EXPECT_EQ(NearestNames("delete-cel", {"delete-cell", "delete-call", "delete-cells"}),
              (std::vector<std::string>{"delete-cell"}));
}

}  // namespace
}  // namespace rtavtool

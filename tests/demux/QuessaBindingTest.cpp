// The parser component is bound once: a function found is not looked up again.
#include <gtest/gtest.h>

#include "demux/Demux.h"
#include "module/Quessa.h"

namespace {

TEST(QuessaBindingTest, EachFunctionIsLookedUpOnce)
{
    const auto openAndClose = [] {
        for (int i = 0; i < 3; ++i) {
            CDemux demux;
            ASSERT_TRUE(demux.Open());
            const uint8_t end[] = {0x00, 0x00, 0x01, 0xB9};
            EXPECT_EQ(demux.Demux(end, sizeof end), 1);
        }
    };
    openAndClose();
    const unsigned lookups = Quessa::Library().LookupCount();
    EXPECT_GE(lookups, 3u);  // create, demultiplex, close
    openAndClose();
    EXPECT_EQ(Quessa::Library().LookupCount(), lookups);
}

}  // namespace

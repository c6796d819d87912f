// The parser component is bound once: a function found is not looked up again.
#include <gtest/gtest.h>

#include "demux/Demux.h"
#include "module/Quessa.h"
#include "platform/DynamicLibrary.h"
#include "platform/Text.h"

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
    // Let go of the binding while the test's own reference keeps the component in memory: any
    // lookup would bind it again, so a binding still let go after more passes shows none was made.
    uint32_t error = 0;
    void* kept = DynamicLibrary::Load(Utf8ToWide(Quessa::Library().FileName()), error);
    ASSERT_NE(kept, nullptr);
    Quessa::Library().Unload();
    openAndClose();
    EXPECT_FALSE(Quessa::Library().IsLoaded());
    // The functions found point into the component: the binding holds it again before the test's
    // reference goes.
    Quessa::Library().Module();
    DynamicLibrary::Free(kept);
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestFolder.h"
#include "mux/MuxDll.h"
#include "platform/Win32Exception.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFakes = MUX_FAKES_DIR;
constexpr const wchar_t* kFake = L"libfake_tolvane.so";

uint32_t LoadError(CMuxDll& dll)
{
    try {
        dll.Load();
    } catch (const CWin32Exception& e) {
        return e.m_dwError;
    }
    return 0;
}

// Gives -1 when Initialize returns no context, so an unbound library is never mistaken for copy 1
// or 2.
intptr_t LoadedId(CMuxDll& dll)
{
    _tagMuxConfig config{};
    _tagMuxContext* context = dll.Initialize(&config);
    return context ? reinterpret_cast<intptr_t>(context->reserved8) : -1;
}

TEST(MuxDll, PrefersTheCopyBesideTheModule)
{
    // Another copy is on the search path (the child's library path): the one beside wins.
    if (!std::getenv("RTAV_MUX_SEARCH_CHILD")) {
        // The dynamic loader reads LD_LIBRARY_PATH when a process starts, so the test runs its own
        // executable again with the path set. The other variable marks that child and keeps it
        // from starting a further one.
        const std::string command = "RTAV_MUX_SEARCH_CHILD=1 LD_LIBRARY_PATH=" + (kFakes / "search").string() + " " +
                                    fs::read_symlink("/proc/self/exe").string() +
                                    " --gtest_filter=MuxDll.PrefersTheCopyBesideTheModule >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return;
    }
    CMuxDll beside(kFake, (kFakes / "beside").wstring() + L"/");
    EXPECT_EQ(LoadError(beside), 0u);
    EXPECT_EQ(LoadedId(beside), 1);

    // Nothing in the module's folder: the search order finds the other copy.
    CMuxDll searched(kFake, L"/nonexistent/");
    EXPECT_EQ(LoadError(searched), 0u);
    EXPECT_EQ(LoadedId(searched), 2);
}

TEST(MuxDll, UnboundFunctionsDoNothing)
{
    CMuxDll dll(L"libno-such-multiplexer.so", L"/nonexistent/");
    _tagMuxConfig config{};
    EXPECT_EQ(dll.Initialize(&config), nullptr);
    EXPECT_EQ(dll.Encode(nullptr), MUX_E_CONTEXT);
    dll.Deinitialize(nullptr);
    // 126 is the Win32 code for a module that cannot be found; 127, expected below, is the one for
    // a missing function.
    EXPECT_EQ(LoadError(dll), 126u);
    EXPECT_FALSE(dll.IsLoaded());
}

TEST(MuxDll, AMissingFunctionIs127AndTheNextLoadTriesAgain)
{
    TestFolder folder;
    const fs::path file = folder.path() / "libfake_tolvane.so";
    // A copy in a temporary folder, so that the file can be exchanged under the same path between
    // two loads of one CMuxDll.
    fs::copy_file(kFakes / "partial" / "libfake_tolvane.so", file);
    CMuxDll dll(kFake, folder.path().wstring());
    EXPECT_EQ(LoadError(dll), 127u);
    EXPECT_FALSE(dll.IsLoaded());
    _tagMuxConfig config{};
    EXPECT_EQ(dll.Initialize(&config), nullptr);

    // A complete library in its place is bound by the next pass.
    fs::remove(file);
    // copy_file fails on an existing target by default, hence the removal first.
    fs::copy_file(kFakes / "beside" / "libfake_tolvane.so", file);
    EXPECT_EQ(LoadError(dll), 0u);
    EXPECT_TRUE(dll.IsLoaded());
    EXPECT_EQ(LoadedId(dll), 1);
}

}  // namespace

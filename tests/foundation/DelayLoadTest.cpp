#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestFolder.h"
#include "module/DelayLoad.h"
#include "module/DllException.h"
#include "platform/DynamicLibrary.h"

namespace {

namespace fs = std::filesystem;
using AnswerFn = int (*)();

uint32_t BindingError(CDelayLoadLibrary& library, const char* name)
{
    try {
        library.Resolve(name);
    } catch (const CDllException& e) {
        return e.m_dwError;
    }
    return 0;
}

// Points the shared-components setting at a folder for one test.
class SharedFolderScope {
public:
    explicit SharedFolderScope(const fs::path& common) { setenv("RTAV_COMMON_FILES_DIR", common.c_str(), 1); }
    ~SharedFolderScope() { unsetenv("RTAV_COMMON_FILES_DIR"); }
};

// A copy of a fake component under the name `name` in <dir>/Nestrel Shared/.
void InstallShared(const TestFolder& dir, const char* fake, const std::string& name)
{
    fs::create_directories(dir / "Nestrel Shared");
    fs::copy_file(fs::path(FAKES_DIR) / fake, dir / "Nestrel Shared" / name);
}

TEST(DelayLoad, MissingLibraryIs126AndIsTriedAgain)
{
    unsetenv("RTAV_COMMON_FILES_DIR");
    CDelayLoadLibrary library("librtav-no-such-component.so");
    EXPECT_EQ(BindingError(library, "fake_answer"), 126u);
    EXPECT_EQ(BindingError(library, "fake_answer"), 126u);

    // Once the library appears in the shared-components folder, the next call finds it.
    TestFolder dir;
    InstallShared(dir, "libfake_component.so", "librtav-no-such-component.so");
    SharedFolderScope scope(dir.path());
    auto answer = reinterpret_cast<AnswerFn>(library.Resolve("fake_answer"));
    EXPECT_EQ(answer(), 42);
}

TEST(DelayLoad, SharedFolderWithoutTheLibraryStill126)
{
    TestFolder dir;
    SharedFolderScope scope(dir.path());
    CDelayLoadLibrary library("librtav-fake-elsewhere.so");
    EXPECT_EQ(BindingError(library, "fake_answer"), 126u);
}

TEST(DelayLoad, MissingFunctionIs127AndIsLookedUpAgain)
{
    TestFolder dir;
    InstallShared(dir, "libfake_partial.so", "librtav-fake-partial.so");
    SharedFolderScope scope(dir.path());
    CDelayLoadLibrary library("librtav-fake-partial.so");
    CDelayLoadFunction<AnswerFn> other(library, "fake_other");
    EXPECT_THROW(other.Get(), CDllException);
    EXPECT_EQ(BindingError(library, "fake_other"), 127u);
    // Nothing was kept of the failure: the next call looks the function up again and fails again.
    EXPECT_THROW(other.Get(), CDllException);
    CDelayLoadFunction<AnswerFn> answer(library, "fake_answer");
    EXPECT_EQ(answer.Get()(), 1);
}

TEST(DelayLoad, FunctionIsLookedUpOnce)
{
    TestFolder dir;
    InstallShared(dir, "libfake_component.so", "librtav-fake-once.so");
    SharedFolderScope scope(dir.path());
    CDelayLoadLibrary library("librtav-fake-once.so");
    CDelayLoadFunction<AnswerFn> answer(library, "fake_answer");
    EXPECT_EQ(answer.Get()(), 42);
    // With the binding let go (the test's own reference keeps the code in memory), a lookup
    // would bind the library again: the function found before answers without one.
    uint32_t error = 0;
    void* kept = DynamicLibrary::Load((dir / "Nestrel Shared" / "librtav-fake-once.so").wstring(), error);
    ASSERT_NE(kept, nullptr);
    library.Unload();
    EXPECT_EQ(answer.Get()(), 42);
    EXPECT_FALSE(library.IsLoaded());
    DynamicLibrary::Free(kept);
}

TEST(DelayLoad, SearchOrderComesFirst)
{
    // A full path is what the search order resolves directly; the shared folder is not needed.
    unsetenv("RTAV_COMMON_FILES_DIR");
    const std::string path = (fs::path(FAKES_DIR) / "libfake_component.so").string();
    CDelayLoadLibrary library(path.c_str());
    CDelayLoadFunction<AnswerFn> answer(library, "fake_answer");
    EXPECT_EQ(answer.Get()(), 42);
}

}  // namespace

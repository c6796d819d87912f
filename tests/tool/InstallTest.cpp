// `cmake --install` into a temporary prefix, then the example host built against what was
// installed, once through pkg-config and once through the CMake package, and run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "ToolProcess.h"

namespace tooltest {
namespace {

using ::testing::HasSubstr;

namespace fs = std::filesystem;

const char* const kMissingDestination = "RtavWrite failed: the destination is not an existing folder (code 0xA0000003)";

std::vector<std::string> Split(const std::string& list)
{
    std::vector<std::string> items;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty())
            items.push_back(item);
    return items;
}

class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_scratch = new TestFolder;
        s_installed = InstallInto(Prefix());
    }
    static void TearDownTestSuite()
    {
        delete s_scratch;
        s_scratch = nullptr;
    }

    void SetUp() override { ASSERT_EQ(s_installed.status, 0) << s_installed.out << s_installed.err; }

    static fs::path Prefix() { return s_scratch->path() / "prefix"; }
    static fs::path LibDir() { return Prefix() / RTAV_INSTALL_LIBDIR; }

    // The host's usage, the library's refusal of a destination that does not exist, and a
    // recording of a fixture (the installed library loading its installed components) read back
    // and checked.
    static void ExpectHostRuns(const std::string& host)
    {
        const ProcessResult usage = RunProcess({host});
        EXPECT_EQ(usage.status, 2);
        EXPECT_THAT(usage.err, HasSubstr("usage:"));
        const ProcessResult refused = RunProcess({host, (s_scratch->path() / "missing").string()});
        EXPECT_EQ(refused.status, 1);
        EXPECT_THAT(refused.err, HasSubstr(kMissingDestination));
        const fs::path destination = s_scratch->path() / ("recorded-by-" + fs::path(host).filename().string());
        fs::create_directories(destination);
        const ProcessResult recorded = RunProcess({host, destination.string(), Fixture("ntsc_mp2.mpg")});
        EXPECT_EQ(recorded.status, 0) << recorded.err;
        EXPECT_EQ(recorded.out, "1 programs, 1 cells\nprogram 1: ntsc_mp2.mpg\n  cell 1: VOB 1, 2.002 s\n");
        ExpectCheckerClean(destination);
    }

    static TestFolder* s_scratch;
    static ProcessResult s_installed;
};

TestFolder* Install::s_scratch = nullptr;
ProcessResult Install::s_installed;

TEST_F(Install, PutsLibraryComponentsHeaderToolAndPackageFilesInThePrefix)
{
    std::vector<fs::path> expected = {LibDir() / "librtav.so",
                                      LibDir() / "librtav.so.0",
                                      Prefix() / "include/rtav/rtav.h",
                                      Prefix() / "bin/rtav",
                                      LibDir() / "pkgconfig/rtav.pc",
                                      LibDir() / "cmake/rtav/rtavConfig.cmake",
                                      LibDir() / "cmake/rtav/rtavConfigVersion.cmake"};
    for (const std::string& component : Split(RTAV_COMPONENT_FILES))
        expected.push_back(LibDir() / component);
    for (const fs::path& file : expected)
        EXPECT_TRUE(fs::exists(file)) << file;
}

TEST_F(Install, PutsTheManualPageAndTheCompletionWhereManAndBashLookForThem)
{
    EXPECT_EQ(ReadText(Prefix() / "share/man/man1/rtav.1"), ReadText(RTAV_SOURCE_DIR "/docs/rtav.1"));
    EXPECT_EQ(ReadText(Prefix() / "share/bash-completion/completions/rtav"),
              ReadText(RTAV_SOURCE_DIR "/scripts/rtav-completion.bash"));
    if (RunProcess({"/bin/sh", "-c", "command -v man"}).status != 0)
        return;  // no man to ask where it finds the page
    const ProcessResult page =
        RunProcess({"/usr/bin/env", "MANPATH=" + (Prefix() / "share/man").string(), "man", "-w", "rtav"});
    EXPECT_EQ(page.out, (Prefix() / "share/man/man1/rtav.1").string() + "\n") << page.err;
}

TEST_F(Install, InstalledToolFindsItsLibrary)
{
    const ProcessResult result = RunProcess({(Prefix() / "bin/rtav").string(), "--version"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "rtav " RTAV_VERSION "\n");
}

TEST_F(Install, ExampleHostBuildsWithPkgConfig)
{
    const std::string host = (s_scratch->path() / "host-pkg-config").string();
    const std::string pkgConfig = "PKG_CONFIG_PATH='" + (LibDir() / "pkgconfig").string() + "' pkg-config";
    const std::string command = std::string(RTAV_C_COMPILER) + " " RTAV_HOST_FLAGS " -o '" + host + "' '" +
                                RTAV_SOURCE_DIR "/examples/host.c' $(" + pkgConfig + " --cflags --libs rtav)" +
                                " -Wl,-rpath,$(" + pkgConfig + " --variable=libdir rtav)";
    const ProcessResult built = RunProcess({"/bin/sh", "-c", command});
    ASSERT_EQ(built.status, 0) << command << "\n" << built.out << built.err;
    ExpectHostRuns(host);
}

TEST_F(Install, ExampleHostBuildsWithTheCMakePackage)
{
    const fs::path build = s_scratch->path() / "example-build";
    const ProcessResult configured =
        RunProcess({RTAV_CMAKE, "-S", RTAV_SOURCE_DIR "/examples", "-B", build.string(), "-G", RTAV_CMAKE_GENERATOR,
                    "-DCMAKE_PREFIX_PATH=" + Prefix().string(), std::string("-DCMAKE_C_COMPILER=") + RTAV_C_COMPILER,
                    "-DCMAKE_C_FLAGS=" RTAV_HOST_FLAGS, "-DCMAKE_EXE_LINKER_FLAGS=" RTAV_HOST_FLAGS});
    ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
    const ProcessResult built = RunProcess({RTAV_CMAKE, "--build", build.string()});
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    ExpectHostRuns((build / "rtav-example").string());
}

TEST(ExampleHost, BuiltInTreeAnswersThroughTheLibrary)
{
    TestFolder scratch;
    const ProcessResult refused = RunProcess({RTAV_EXAMPLE_PATH, scratch / "missing"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr(kMissingDestination));
}

}  // namespace
}  // namespace tooltest

#include <gtest/gtest.h>

#include "TestFolder.h"
#include "io/OutputStream.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/Win32Exception.h"
#include "rtav/rtav.h"

namespace {

constexpr uint32_t kMovieFlags = FileOpen::FlagNoBuffering | FileOpen::AttributeNormal;

// A file in a folder that does not exist: Windows says the path is not found (3), POSIX says
// no such file (ENOENT, 2).
#if defined(_WIN32)
constexpr uint32_t kMissingFolder = 3;
#else
constexpr uint32_t kMissingFolder = 2;
#endif

uint32_t CodeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CWin32Exception& e) {
        return e.m_dwError;
    }
    return 0;
}

TEST(FileOutputStream, AppendsToWhatIsThere)
{
    TestFolder dir;
    const std::wstring movie = (dir / "VR_MOVIE.VRO").wstring();
    {
        CBrisolFileOutputStream out(movie, FileOpen::OpenAlways, kMovieFlags);
        EXPECT_EQ(out.Write("abc", 3), 3u);
    }
    {
        CBrisolFileOutputStream out(movie, FileOpen::OpenAlways, kMovieFlags);
        EXPECT_EQ(out.Write("def", 3), 3u);
        out.Flush();
        EXPECT_TRUE(out.Close());
        EXPECT_EQ(out.Write("ghi", 3), 0u);  // closed: nothing written
        EXPECT_NO_THROW(out.Flush());
    }
    EXPECT_EQ(ReadBytes(dir / "VR_MOVIE.VRO"), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e', 'f'}));
}

TEST(File, TruncateCutsAndKeepsThePosition)
{
    TestFolder dir;
    WriteBytes(dir / "f", {1, 2, 3, 4, 5, 6});
    {
        File file((dir / "f").wstring(), File::Mode::ReadWrite);
        file.Seek(5, File::Origin::Begin);
        file.Truncate(2);
        EXPECT_EQ(file.Size(), 2u);
        EXPECT_EQ(file.Seek(0, File::Origin::Current), 5u);
        file.Truncate(4);  // a longer length extends with zeros
    }
    EXPECT_EQ(ReadBytes(dir / "f"), (std::vector<uint8_t>{1, 2, 0, 0}));
    File readOnly((dir / "f").wstring(), File::Mode::Read);
    EXPECT_NE(CodeOf([&] { readOnly.Truncate(0); }), 0u);
}

TEST(FileOutputStream, CreateAlwaysTruncates)
{
    TestFolder dir;
    WriteBytes(dir / "f", {1, 2, 3});
    CBrisolFileOutputStream out((dir / "f").wstring(), FileOpen::CreateAlways, FileOpen::AttributeNormal);
    out.Write("x", 1);
    out.Flush();
    out.Close();
    EXPECT_EQ(ReadBytes(dir / "f"), (std::vector<uint8_t>{'x'}));
}

TEST(FileOutputStream, OpenFailuresRaiseTheirCode)
{
    TestFolder dir;
    EXPECT_EQ(CodeOf([&] { CBrisolFileOutputStream((dir / "no/such/f").wstring(), FileOpen::OpenAlways, 0); }),
              kMissingFolder);
    EXPECT_EQ(CodeOf([&] { CBrisolFileOutputStream(dir.wide(), FileOpen::OpenAlways, 0); }), 5u);
}

TEST(File, ReadsSeeksAndReportsTheEnd)
{
    TestFolder dir;
    WriteBytes(dir / "f", {1, 2, 3, 4, 5});
    File f((dir / "f").wstring(), File::Mode::Read);
    EXPECT_EQ(f.Size(), 5u);
    uint8_t buffer[8] = {};
    EXPECT_EQ(f.Seek(3, File::Origin::Begin), 3u);
    EXPECT_EQ(f.Read(buffer, 8), 2u);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(f.Read(buffer, 8), 0u);
    EXPECT_EQ(CodeOf([&] { File((dir / "missing").wstring(), File::Mode::Read); }), 2u);
}

}  // namespace

namespace {

TEST(FileSystem, CopyReplacesTheTargetWhole)
{
    TestFolder dir;
    WriteBytes(dir / "a", {1, 2, 3});
    WriteBytes(dir / "b", {9, 9, 9, 9, 9});
    CopyFileReplacing((dir / "a").wstring(), (dir / "b").wstring());
    EXPECT_EQ(ReadBytes(dir / "b"), (std::vector<uint8_t>{1, 2, 3}));
    // no temporary left
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);
}

TEST(FileSystem, TemporariesAreNewFilesThatNeverReplaceOne)
{
    TestFolder dir;
    const std::wstring target = (dir / "f").wstring();
    std::wstring first, second;
    File a = CreateTemporaryBeside(target, first);
    File b = CreateTemporaryBeside(target, second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind(target + L"." + std::to_wstring(CurrentProcessId()) + L".", 0), 0u) << first.size();
    a.Write("a", 1);
    b.Write("b", 1);
    a.Close();
    b.Close();
    EXPECT_EQ(ReadBytes(first), (std::vector<uint8_t>{'a'}));
    EXPECT_EQ(ReadBytes(second), (std::vector<uint8_t>{'b'}));
    // An exclusive creation refuses a name that is taken, and leaves what has it alone.
    EXPECT_EQ(CodeOf([&] { File(first, File::Mode::CreateNew); }), 183u);
    EXPECT_EQ(ReadBytes(first), (std::vector<uint8_t>{'a'}));
}

#if !defined(_WIN32)
TEST(File, EveryModeThatWritesRefusesALink)
{
    TestFolder dir;
    WriteBytes(dir / "target", {7, 7});
    std::filesystem::create_symlink(dir / "target", dir / "link");
    std::filesystem::create_symlink(dir / "missing", dir / "dangling");
    const std::wstring link = (dir / "link").wstring();
    const std::wstring dangling = (dir / "dangling").wstring();
    for (File::Mode mode : {File::Mode::ReadWrite, File::Mode::CreateAlways, File::Mode::OpenAlways}) {
        EXPECT_EQ(CodeOf([&] { File(link, mode); }), static_cast<uint32_t>(RTAV_E_LINK_REFUSED));
        EXPECT_EQ(CodeOf([&] { File(dangling, mode); }), static_cast<uint32_t>(RTAV_E_LINK_REFUSED));
    }
    EXPECT_EQ(CodeOf([&] { File(link, File::Mode::CreateNew); }), 183u);
    EXPECT_EQ(CodeOf([&] { File(dangling, File::Mode::CreateNew); }), 183u);
    EXPECT_EQ(ReadBytes(dir / "target"), (std::vector<uint8_t>{7, 7}));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    // A source given by a link still reads.
    File source(link, File::Mode::Read);
    EXPECT_EQ(source.Size(), 2u);
}
#endif

TEST(FileSystem, FailedCopyLeavesTheTarget)
{
    TestFolder dir;
    WriteBytes(dir / "b", {9});
    EXPECT_EQ(CodeOf([&] { CopyFileReplacing((dir / "missing").wstring(), (dir / "b").wstring()); }), 2u);
    EXPECT_EQ(ReadBytes(dir / "b"), (std::vector<uint8_t>{9}));
    // A target in a missing folder: the temporary file cannot be made, nothing is left behind.
    EXPECT_EQ(CodeOf([&] { WriteFileReplacing((dir / "no/b").wstring(), "x", 1); }), kMissingFolder);
}

}  // namespace

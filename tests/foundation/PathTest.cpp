#include <gtest/gtest.h>

#include "TestFolder.h"
#include "io/Path.h"
#include "platform/Win32Exception.h"

namespace {

TEST(Path, JoinPathAddsOneSeparator)
{
    EXPECT_EQ(JoinPath(L"/dir", L"X"), L"/dir/X");
    EXPECT_EQ(JoinPath(L"/dir/", L"X"), L"/dir/X");
    EXPECT_EQ(JoinPath(L"", L"X"), L"X");
    EXPECT_EQ(JoinPath(L"dir", L"X"), L"dir/X");
}

TEST(Path, GetFolderPartKeepsTheSeparator)
{
    EXPECT_EQ(GetFolderPart(L"/usr/lib/librtav.so"), L"/usr/lib/");
    EXPECT_EQ(GetFolderPart(L"/librtav.so"), L"/");
    EXPECT_EQ(GetFolderPart(L"librtav.so"), L"");
}

TEST(Path, FileAndFolderTestsTellTheKinds)
{
    TestFolder dir;
    WriteBytes(dir / "file", {1});
    const std::wstring file = (dir / "file").wstring();
    const std::wstring missing = (dir / "missing").wstring();
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FolderExists(file));
    EXPECT_TRUE(FolderExists(dir.wide()));
    EXPECT_FALSE(FileExists(dir.wide()));
    EXPECT_FALSE(FileExists(missing));
    EXPECT_FALSE(FolderExists(missing));
}

TEST(Path, DeleteFileIfExists)
{
    TestFolder dir;
    WriteBytes(dir / "file", {1});
    DeleteFileIfExists((dir / "file").wstring());
    EXPECT_FALSE(std::filesystem::exists(dir / "file"));
    EXPECT_NO_THROW(DeleteFileIfExists((dir / "file").wstring()));  // absent: no error
    EXPECT_NO_THROW(DeleteFileIfExists(dir.wide()));                 // a folder is not a file
    EXPECT_TRUE(std::filesystem::exists(dir.path()));
}

}  // namespace

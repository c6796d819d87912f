// The Windows side of the platform layer, run under Wine: what only Windows has (the registry
// value, 16-bit wide characters, module paths, the system's own error codes).
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "TestFolder.h"
#include "es/SplitFile.h"
#include "platform/DynamicLibrary.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/Time.h"
#include "platform/Win32Exception.h"

namespace {

uint32_t CodeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CWin32Exception& e) {
        return e.m_dwError;
    }
    return 0;
}

// Sets HKLM\...\CurrentVersion "CommonFilesDir" for the test and puts the old value back.
class CommonFilesDirScope {
public:
    CommonFilesDirScope()
    {
        EXPECT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &m_hKey), ERROR_SUCCESS);
        DWORD size = sizeof m_old;
        m_hadValue = ::RegQueryValueExW(m_hKey, kValue, nullptr, &m_oldType, reinterpret_cast<BYTE*>(m_old), &size) ==
                     ERROR_SUCCESS;
        m_oldSize = size;
    }
    ~CommonFilesDirScope()
    {
        if (m_hadValue)
            ::RegSetValueExW(m_hKey, kValue, 0, m_oldType, reinterpret_cast<const BYTE*>(m_old), m_oldSize);
        else
            ::RegDeleteValueW(m_hKey, kValue);
        ::RegCloseKey(m_hKey);
    }
    void Set(DWORD type, const std::wstring& text)
    {
        const DWORD size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
        ASSERT_EQ(::RegSetValueExW(m_hKey, kValue, 0, type, reinterpret_cast<const BYTE*>(text.c_str()), size),
                  ERROR_SUCCESS);
    }
    void Remove() { ::RegDeleteValueW(m_hKey, kValue); }

private:
    static constexpr const wchar_t* kKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    static constexpr const wchar_t* kValue = L"CommonFilesDir";
    HKEY m_hKey = nullptr;
    bool m_hadValue = false;
    DWORD m_oldType = 0;
    DWORD m_oldSize = 0;
    wchar_t m_old[1024] = {};
};

TEST(Registry, CommonFilesFolderIsTheStringValue)
{
    CommonFilesDirScope scope;
    scope.Set(REG_SZ, L"D:\\Shared Files");
    EXPECT_EQ(DynamicLibrary::CommonFilesFolder(), L"D:\\Shared Files");
    scope.Set(REG_SZ, std::wstring(259, L'x'));
    EXPECT_EQ(DynamicLibrary::CommonFilesFolder(), std::wstring(259, L'x'));
    // Longer than a path, another type, or missing: no fallback folder.
    scope.Set(REG_SZ, std::wstring(300, L'x'));
    EXPECT_EQ(DynamicLibrary::CommonFilesFolder(), L"");
    scope.Set(REG_EXPAND_SZ, L"D:\\Shared Files");
    EXPECT_EQ(DynamicLibrary::CommonFilesFolder(), L"");
    scope.Remove();
    EXPECT_EQ(DynamicLibrary::CommonFilesFolder(), L"");
}

TEST(WideText, CharactersBeyondTheBmpAreSurrogatePairs)
{
    const std::wstring face = Utf8ToWide("\xF0\x9F\x98\x80");
    ASSERT_EQ(face.size(), 2u);
    EXPECT_EQ(face[0], 0xD83D);
    EXPECT_EQ(face[1], 0xDE00);
    EXPECT_EQ(WideToUtf8(face), "\xF0\x9F\x98\x80");
    // A lone half of a pair is no character.
    EXPECT_EQ(WideToUtf8(std::wstring(1, wchar_t(0xD83D)) + L"a"), "\xEF\xBF\xBD" "a");
    EXPECT_EQ(WideToUtf8(std::wstring(1, wchar_t(0xDE00))), "\xEF\xBF\xBD");
}

TEST(WindowsFiles, FailuresCarryTheSystemsCodes)
{
    TestFolder dir;
    EXPECT_EQ(CodeOf([&] { File((dir / "missing").wstring(), File::Mode::Read); }), 2u);
    EXPECT_EQ(CodeOf([&] { File((dir / "no\\such\\f").wstring(), File::Mode::Read); }), 3u);
    EXPECT_EQ(CodeOf([&] { File(dir.wide(), File::Mode::ReadWrite); }), 5u);
    EXPECT_EQ(CodeOf([&] { CreateFolder(dir.wide()); }), 183u);
    EXPECT_EQ(CodeOf([&] { RemoveFile((dir / "missing").wstring()); }), 2u);
}

TEST(WindowsFiles, SeeksAndSizesBeyondFourGigabytes)
{
    TestFolder dir;
    File file((dir / "big").wstring(), File::Mode::OpenAlways);
    const uint64_t beyond = (uint64_t{1} << 32) + 10;
    EXPECT_EQ(file.Seek(static_cast<int64_t>(beyond), File::Origin::Begin), beyond);
    file.Write("x", 1);
    EXPECT_EQ(file.Size(), beyond + 1);
    EXPECT_EQ(file.Seek(-1, File::Origin::End), beyond);
}

TEST(WindowsFiles, SplitFilesAreNamedWithinThePathLimit)
{
    TestFolder dir;
    WriteBytes(dir / "a.mpg", {1, 2, 3});
    WriteBytes(dir / "a.mpg.000", {4, 5});
    CSplitFile set;
    ASSERT_TRUE(set.Open((dir / "a.mpg").wstring()));
    EXPECT_EQ(set.GetSize(), 5u);
    set.Close();
    // A file whose path has 257 characters opens, but its continuations' names would not fit
    // MAX_PATH: the set is refused rather than read short.
    const std::wstring folder = dir.wide() + L"\\";
    ASSERT_LT(folder.size(), 200u);
    const std::wstring longest = folder + std::wstring(257 - folder.size(), L'n');
    { File create(longest, File::Mode::CreateAlways); }
    EXPECT_FALSE(set.Open(longest));
    EXPECT_EQ(set.GetLastError(), 206u);
}

TEST(Modules, LoadingAndLookupReportTheSystemsCodes)
{
    uint32_t error = 0;
    EXPECT_EQ(DynamicLibrary::Load(L"no-such-library.dll", error), nullptr);
    EXPECT_EQ(error, 126u);
    void* kernel = DynamicLibrary::Load(L"kernel32.dll", error);
    ASSERT_NE(kernel, nullptr);
    EXPECT_NE(DynamicLibrary::Symbol(kernel, "GetTickCount", error), nullptr);
    EXPECT_EQ(DynamicLibrary::Symbol(kernel, "NoSuchFunction", error), nullptr);
    EXPECT_EQ(error, 127u);
    DynamicLibrary::Free(kernel);
}

TEST(Modules, PathOfTheModuleHoldingAnAddress)
{
    const std::wstring path = DynamicLibrary::PathOfModuleContaining(reinterpret_cast<const void*>(&CodeOf));
    const std::wstring name = L"\\platform_tests.exe";
    ASSERT_GT(path.size(), name.size());
    EXPECT_EQ(path.substr(path.size() - name.size()), name);
}

TEST(WindowsTime, ClocksAndZoneAgree)
{
    RtavSystemTime converted{};
    ASSERT_TRUE(UtcToLocalSystemTime(GetUtcSystemTime(), converted));
    const RtavSystemTime local = GetLocalSystemTime();
    auto secondOfDay = [](const RtavSystemTime& t) { return t.wHour * 3600 + t.wMinute * 60 + t.wSecond; };
    EXPECT_LE((secondOfDay(local) - secondOfDay(converted) + 86400) % 86400, 2);
    RtavSystemTime untouched{1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_FALSE(UtcToLocalSystemTime(RtavSystemTime{2012, 13, 0, 1, 0, 0, 0, 0}, untouched));
    EXPECT_EQ(untouched.wYear, 1);
    EXPECT_EQ(GetLocalUtcOffsetMinutes(), 0);  // the tests run Wine in UTC
}

}  // namespace

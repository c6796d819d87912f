// The 32-bit Windows build under Wine: rtav.dll exports ordinals only, a host binding them by
// number records, queries and edits a recording, and the files it writes are the ones the Linux
// build writes from the same inputs, recording times apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "VroCheck.h"
#include "ifo/Avfit.h"
#include "ifo/Mnfit.h"
#include "ifo/PlSrpt.h"
#include "ifo/RtrVmg.h"

namespace fs = std::filesystem;

namespace {

const fs::path kWin32Bin = RTAV_WIN32_BIN;
const std::string kPrefix = RTAV_WINE_PREFIX;

std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

// The Windows form of a Linux path: Wine's drive Z: is the Linux root.
std::string WindowsPath(const fs::path& path)
{
    std::string text = "Z:" + fs::absolute(path).lexically_normal().string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// A Windows program under Wine, in the build's own prefix.
CommandResult RunWine(const std::string& arguments, const fs::path& workingFolder)
{
    return RunCommand("cd " + Quote(workingFolder) + " && " RTAV_WINE_RUN " '" + kPrefix + "' " + arguments +
                      " 2>/dev/null");
}

void SetCommonFilesDir(const std::string& value)
{
    const CommandResult set = RunWine("reg add 'HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion' /v CommonFilesDir "
                                   "/t REG_SZ /d '" + value + "' /f", fs::temp_directory_path());
    ASSERT_EQ(set.status, 0) << set.output;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// What the host printed, without the lines that carry recording times.
std::vector<std::string> WithoutTimeLines(const std::string& output)
{
    std::vector<std::string> lines = Lines(output);
    std::erase_if(lines, [](const std::string& line) { return line.rfind("time ", 0) == 0; });
    return lines;
}

bool HasLine(const std::string& output, const std::string& line)
{
    const auto lines = Lines(output);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// VR_MANGR.IFO with every recording time set to one value.
std::vector<uint8_t> IfoWithoutTimes(const fs::path& path)
{
    CRtrVmg vmg;
    vmg.ReadFromFile(path.wstring());
    const RecordTime fixed{2000, 1, 1, 0, 0, 0};
    if (vmg.m_pMAvfit && vmg.m_pMAvfit->m_pMAvfi)
        for (auto& vobi : vmg.m_pMAvfit->m_pMAvfi->m_listVobi)
            vobi->m_pMVobGi->m_recTime = fixed;
    if (vmg.m_pMnfit)
        for (auto& mnfi : vmg.m_pMnfit->m_listMnfi)
            mnfi->m_recTime = fixed;
    if (vmg.m_pRtrVmgi && vmg.m_pRtrVmgi->m_pPlSrpt)
        for (auto& playlist : vmg.m_pRtrVmgi->m_pPlSrpt->m_listPlSrp)
            playlist->m_recTime = fixed;
    return vmg.ToBytes();
}

// VR_MOVIE.VRO with the recording time of every RDI pack cleared. The RDI packet follows the
// system header: 00 00 01 BF, its length, sub-stream 0x50, then RDI_GI, whose bytes 11 to 15
// are VOBU_REC_TM.
std::vector<uint8_t> MovieWithoutTimes(const fs::path& path, size_t& rdiPacks)
{
    std::vector<uint8_t> bytes = ReadBytes(path);
    rdiPacks = 0;
    for (size_t pack = 0; pack + 2048 <= bytes.size(); pack += 2048) {
        for (size_t at = pack + 14; at + 23 <= pack + 2048 && at < pack + 64; ++at) {
            if (bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1 && bytes[at + 3] == 0xBF &&
                bytes[at + 6] == 0x50) {
                std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 7 + 11), 5, uint8_t{0});
                ++rdiPacks;
                break;
            }
        }
    }
    return bytes;
}

class Wine : public ::testing::Test {
protected:
    // The layout that shows how the module finds its components: the host in a folder of its
    // own, rtav.dll with tolvane.dll beside it, quessa.dll only in "<CommonFilesDir>\Nestrel
    // Shared\", and the programs started from yet another folder.
    void SetUp() override
    {
        for (const char* folder : {"host", "module", "common/Nestrel Shared", "work", "wine-out", "linux-out"})
            fs::create_directories(m_folder / folder);
        fs::copy_file(kWin32Bin / "rtav-host.exe", m_folder / "host/rtav-host.exe");
        fs::copy_file(kWin32Bin / "rtav.dll", m_folder / "module/rtav.dll");
        fs::copy_file(kWin32Bin / "tolvane.dll", m_folder / "module/tolvane.dll");
        fs::copy_file(kWin32Bin / "quessa.dll", m_folder / "common/Nestrel Shared/quessa.dll");
        SetCommonFilesDir(WindowsPath(m_folder / "common"));
    }

    CommandResult WineHost(const std::string& job, const fs::path& destination, const std::vector<fs::path>& files)
    {
        std::string arguments = Quote(m_folder / "host/rtav-host.exe") + " " + job + " '" +
                                WindowsPath(m_folder / "module/rtav.dll") + "' '" + WindowsPath(destination) + "'";
        for (const auto& file : files)
            arguments += " '" + WindowsPath(file) + "'";
        return RunWine(arguments, m_folder / "work");
    }

    CommandResult LinuxHost(const std::string& job, const fs::path& destination, const std::vector<fs::path>& files)
    {
        std::string command = "cd " + Quote(m_folder / "work") + " && TZ=UTC " RTAV_LINUX_HOST " " + job + " " +
                              RTAV_LINUX_LIBRARY " " + Quote(destination);
        for (const auto& file : files)
            command += " " + Quote(file);
        return RunCommand(command + " 2>&1");
    }

    static std::vector<fs::path> Sources()
    {
        return {TestData("ntsc_mp2.mpg"), TestData("ntsc.m2v"), TestData("tone.ac3")};
    }

    // Both systems' files after a step: the movie and the management information equal apart
    // from recording times, and each backup equal to its management file.
    void ExpectSameFiles()
    {
        const fs::path wine = m_folder / "wine-out/DVD_RTAV";
        const fs::path linux = m_folder / "linux-out/DVD_RTAV";
        size_t wineRdi = 0, linuxRdi = 0;
        const auto wineMovie = MovieWithoutTimes(wine / "VR_MOVIE.VRO", wineRdi);
        const auto linuxMovie = MovieWithoutTimes(linux / "VR_MOVIE.VRO", linuxRdi);
        EXPECT_GT(linuxRdi, 4u);
        EXPECT_EQ(wineRdi, linuxRdi);
        EXPECT_EQ(wineMovie.size(), linuxMovie.size());
        EXPECT_TRUE(wineMovie == linuxMovie) << "VR_MOVIE.VRO differs";
        EXPECT_EQ(IfoWithoutTimes(wine / "VR_MANGR.IFO"), IfoWithoutTimes(linux / "VR_MANGR.IFO"));
        EXPECT_EQ(ReadBytes(wine / "VR_MANGR.IFO"), ReadBytes(wine / "VR_MANGR.BUP"));
        EXPECT_EQ(ReadBytes(linux / "VR_MANGR.IFO"), ReadBytes(linux / "VR_MANGR.BUP"));
    }

    TestFolder m_folder;
};

// objdump's export listing: "[Ordinal/Name Pointer] Table" rows name exports, and the export
// address table has one "+base[ n]" row per ordinal.
struct Exports {
    std::set<int> ordinals;
    std::vector<std::string> names;
};

Exports ReadExports(const fs::path& dll)
{
    const CommandResult dump = RunCommand(RTAV_MINGW_OBJDUMP " -p " + Quote(dll));
    EXPECT_EQ(dump.status, 0);
    Exports exports;
    const std::regex ordinal(R"(^\s*\[\s*\d+\] \+base\[\s*(\d+)\])");
    const std::regex name(R"(^\s*\[\s*\d+\] (\S+)$)");
    bool inNames = false;
    for (const std::string& line : Lines(dump.output)) {
        std::smatch m;
        if (line.find("[Ordinal/Name Pointer] Table") != std::string::npos)
            inNames = true;
        else if (line.empty())
            inNames = false;
        else if (std::regex_search(line, m, ordinal))
            exports.ordinals.insert(std::stoi(m[1]));
        else if (inNames && std::regex_search(line, m, name))
            exports.names.push_back(m[1]);
    }
    return exports;
}

TEST(WineDlls, ExportTablesAreTheBindingsOnes)
{
    const Exports rtav = ReadExports(kWin32Bin / "rtav.dll");
    std::set<int> expected;
    for (int n = 1; n <= 24; ++n)
        if (n < 6 || n > 10)
            expected.insert(n);
    EXPECT_EQ(rtav.ordinals, expected);
    EXPECT_TRUE(rtav.names.empty()) << rtav.names.front();

    std::vector<std::string> tolvane = ReadExports(kWin32Bin / "tolvane.dll").names;
    std::sort(tolvane.begin(), tolvane.end());
    EXPECT_EQ(tolvane, (std::vector<std::string>{"_mux_deinitialize@4", "_mux_encode@4", "_mux_initialize@4"}));

    std::vector<std::string> quessa = ReadExports(kWin32Bin / "quessa.dll").names;
    std::sort(quessa.begin(), quessa.end());
    EXPECT_EQ(quessa, (std::vector<std::string>{"MpsCloseDemux", "MpsCloseParser", "MpsCreateDemux",
                                                "MpsCreateParserHandle", "MpsDemux", "MpsGetAudioInfo",
                                                "MpsGetStreamInfo", "MpsGetVideoInfo", "MpsGetVideoSequenceHeader",
                                                "MpsParseStream"}));
}

TEST_F(Wine, RecordingAndEditingWriteWhatLinuxWrites)
{
    const CommandResult wine = WineHost("record", m_folder / "wine-out", Sources());
    const CommandResult linux = LinuxHost("record", m_folder / "linux-out", Sources());
    // A Wine without its 32-bit part runs nothing and still exits 0: the output tells.
    ASSERT_TRUE(HasLine(wine.output, "done")) << wine.output;
    ASSERT_TRUE(HasLine(linux.output, "done")) << linux.output;
    EXPECT_EQ(wine.status, 0);  // the process also ends cleanly, the modules unloaded
    EXPECT_EQ(linux.status, 0);
    EXPECT_TRUE(HasLine(wine.output, "bound 19 of 19")) << wine.output;
    EXPECT_EQ(wine.output.find("found by name"), std::string::npos) << wine.output;
    for (const char* line : {"frame: create(null) 87", "frame: destroy(null) 6", "frame: counts(null) 6",
                             "frame: destroy again 6", "add program 1: 0", "add program 2: 0", "add program 3: 0", "open: 0", "host stream: read to its end",
                             "write: 0 progress calls many phases 5 value handed back",
                             "pgc counts: code 0 programs 3 cells 3", "recorded time valid 1"})
        EXPECT_TRUE(HasLine(wine.output, line)) << line << "\n" << wine.output;
    EXPECT_EQ(WithoutTimeLines(wine.output), WithoutTimeLines(linux.output));
    ExpectSameFiles();
    const VroCheck::Report report = VroCheck::CheckRecording(m_folder / "wine-out/DVD_RTAV");
    EXPECT_TRUE(report.ok()) << report.Describe();

    // The library's deletion leaves VR_MOVIE.VRO to the host (the tool compacts it), so the
    // edited recording is compared, not checked against its movie file.
    const CommandResult wineEdit = WineHost("edit", m_folder / "wine-out", {});
    const CommandResult linuxEdit = LinuxHost("edit", m_folder / "linux-out", {});
    ASSERT_TRUE(HasLine(wineEdit.output, "done")) << wineEdit.output;
    EXPECT_EQ(wineEdit.status, 0);
    for (const char* line : {"delete program 1: 0", "delete program 9: 87", "close: 0", "open again: 0",
                             "pgc counts: code 0 programs 2 cells 2"})
        EXPECT_TRUE(HasLine(wineEdit.output, line)) << line << "\n" << wineEdit.output;
    EXPECT_EQ(WithoutTimeLines(wineEdit.output), WithoutTimeLines(linuxEdit.output));
    ExpectSameFiles();

    const CommandResult wineRemove = WineHost("remove", m_folder / "wine-out", {});
    for (const char* line : {"open: 0", "delete recording: 0", "open after deleting: 87", "done"})
        EXPECT_TRUE(HasLine(wineRemove.output, line)) << line << "\n" << wineRemove.output;
    EXPECT_FALSE(fs::exists(m_folder / "wine-out/DVD_RTAV"));
    EXPECT_TRUE(fs::exists(m_folder / "wine-out"));
}

TEST_F(Wine, ParserIsFoundOnlyThroughCommonFilesDir)
{
    SetCommonFilesDir(WindowsPath(m_folder / "work"));
    const CommandResult missing = WineHost("record", m_folder / "wine-out", Sources());
    EXPECT_TRUE(HasLine(missing.output, "add program 1: 126")) << missing.output;
    EXPECT_TRUE(HasLine(missing.output, "done")) << missing.output;
}

TEST_F(Wine, MultiplexerIsFoundBesideTheModule)
{
    fs::remove(m_folder / "module/tolvane.dll");
    const CommandResult missing = WineHost("record", m_folder / "wine-out", Sources());
    EXPECT_TRUE(HasLine(missing.output, "add program 1: 0")) << missing.output;
    EXPECT_NE(missing.output.find("write: 126 "), std::string::npos) << missing.output;
    EXPECT_TRUE(HasLine(missing.output, "done")) << missing.output;
}

TEST_F(Wine, ConversionWithoutTheDecoderLibraryFails126)
{
    const CommandResult convert =
        WineHost("convert", m_folder / "wine-out", {TestData("ntsc.m2v"), TestData("tone.mp2")});
    EXPECT_TRUE(HasLine(convert.output, "convert: 126")) << convert.output;
    EXPECT_TRUE(HasLine(convert.output, "done")) << convert.output;
}

}  // namespace

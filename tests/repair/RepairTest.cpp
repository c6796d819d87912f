// RtavRepair through the public interface: the handle holds the rebuilt recording, whose time
// maps answer as the original's did; refusals change nothing; a backup that cannot be written
// takes the new VR_MANGR.IFO back; and the movie file dates its VOBs as the management file does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ScopedTimeZone.h"
#include "TestFolder.h"
#include "TestHandle.h"
#include "VroCheck.h"
#include "ifo/RtrVmg.h"
#include "repair/MoviePack.h"
#include "rtav/rtav.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kPack = 2048;
const RtavManufacturerInfo kMaker{sizeof(RtavManufacturerInfo), "RTAVTEST", 8, "made by the tests", 17};
const RtavManufacturerInfo kRepairer{sizeof(RtavManufacturerInfo), "REPAIRER", 8, nullptr, 0};

fs::path Files(const TestFolder& dir) { return dir / "DVD_RTAV"; }

// Records the program-stream fixtures, one program each, the first with entry points.
void Record(const TestFolder& dir, const std::vector<const char*>& fixtures)
{
    Handle h;
    for (size_t i = 0; i < fixtures.size(); ++i) {
        const std::wstring path = TestData(fixtures[i]).wstring();
        RtavPsFileSource file{path.c_str()};
        const int64_t entries[] = {27000000, 40500000};
        const RtavSourceInfo source{sizeof source, RTAV_SOURCE_PS_FILE, &file, 0, i == 0 ? 2 : 0, entries};
        const RtavProgramInfo program{sizeof program, fixtures[i], nullptr};
        ASSERT_EQ(RtavAddProgram(h, &program, &source), 0) << fixtures[i];
    }
    ASSERT_EQ(RtavWrite(h, &kMaker, dir.wide().c_str(), nullptr, 0), 0);
}

std::vector<RtavVobRecord> Vobs(RtavHandle h)
{
    std::vector<RtavVobRecord> vobs;
    for (int n = 1;; ++n) {
        RtavVobRecord record{};
        record.cbSize = sizeof record;
        if (RtavGetVobInfo(h, n, &record) != 0)
            return vobs;
        vobs.push_back(record);
    }
}

// What the time map of each VOB answers every tenth of a second.
std::vector<std::vector<uint8_t>> TimeMapAnswers(RtavHandle h, const std::vector<RtavVobRecord>& vobs)
{
    std::vector<std::vector<uint8_t>> answers;
    for (size_t v = 0; v < vobs.size(); ++v)
        for (uint64_t time = 0; time <= vobs[v].endPtm - vobs[v].startPtm; time += 2700000) {
            uint64_t at = time;
            RtavVobuRecord record{};
            record.cbSize = sizeof record;
            EXPECT_EQ(RtavFindVobu(h, static_cast<int>(v + 1), &at, &record), 0) << v << " " << time;
            const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
            answers.emplace_back(bytes, bytes + sizeof record);
            answers.back().push_back(static_cast<uint8_t>(at / 450450));
        }
    return answers;
}

bool SameVob(const RtavVobRecord& a, const RtavVobRecord& b)
{
    return a.recorded.wYear == b.recorded.wYear && a.recorded.wMonth == b.recorded.wMonth &&
           a.recorded.wDay == b.recorded.wDay && a.recorded.wHour == b.recorded.wHour &&
           a.recorded.wMinute == b.recorded.wMinute && a.recorded.wSecond == b.recorded.wSecond &&
           a.streamInfoNumber == b.streamInfoNumber && a.startPtm == b.startPtm && a.endPtm == b.endPtm &&
           a.startSector == b.startSector && a.sectorCount == b.sectorCount;
}

RtavRepairReport NewReport()
{
    RtavRepairReport report{};
    report.cbSize = sizeof report;
    return report;
}

TEST(Repair, TheHandleHoldsTheRebuiltRecording)
{
    TestFolder dir;
    Record(dir, {"ntsc_mp2.mpg", "pal_ac3.mpg", "ntsc_lpcm.mpg"});
    std::vector<RtavVobRecord> original;
    std::vector<std::vector<uint8_t>> answers;
    {
        Handle h;
        ASSERT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
        original = Vobs(h);
        answers = TimeMapAnswers(h, original);
    }
    ASSERT_EQ(original.size(), 3u);
    fs::remove(Files(dir) / "VR_MANGR.IFO");
    fs::remove(Files(dir) / "VR_MANGR.BUP");

    Handle h;
    RtavRepairReport report = NewReport();
    ASSERT_EQ(RtavRepair(h, dir.wide().c_str(), 0, &kRepairer, &report), 0);
    EXPECT_EQ(report.vobCount, 3u);
    uint64_t duration = 0;
    for (const RtavVobRecord& vob : original)
        duration += vob.endPtm - vob.startPtm;
    EXPECT_EQ(report.duration, duration);
    EXPECT_EQ(report.recoveredBytes, fs::file_size(Files(dir) / "VR_MOVIE.VRO"));
    EXPECT_EQ(report.droppedBytes, 0u);
    EXPECT_EQ(report.droppedVobus, 0u);

    const std::vector<RtavVobRecord> vobs = Vobs(h);
    ASSERT_EQ(vobs.size(), original.size());
    for (size_t i = 0; i < vobs.size(); ++i)
        EXPECT_TRUE(SameVob(vobs[i], original[i])) << i;
    EXPECT_EQ(TimeMapAnswers(h, vobs), answers);
    int programs = 0, cells = 0;
    ASSERT_EQ(RtavGetPgcCounts(h, 0, &programs, &cells), 0);
    EXPECT_EQ(programs, 3);
    EXPECT_EQ(cells, 3);
    RtavCellRecord cell{};
    cell.cbSize = sizeof cell;
    ASSERT_EQ(RtavGetCellInfo(h, 0, 1, 1, &cell), 0);
    EXPECT_EQ(cell.number, 1u);
    EXPECT_EQ(cell.entryPointCount, 1u) << "the entry points at 1 and 1.5 s are lost";
    char title[RTAV_WHOLE_TEXT_SIZE] = "x", subtitle[RTAV_WHOLE_TEXT_SIZE] = "x";
    ASSERT_EQ(RtavGetProgramTexts(h, 0, 1, title, sizeof title, subtitle, sizeof subtitle), 0);
    EXPECT_STREQ(title, "");

    const std::vector<uint8_t> ifo = ReadBytes(Files(dir) / "VR_MANGR.IFO");
    EXPECT_EQ(ifo, ReadBytes(Files(dir) / "VR_MANGR.BUP"));
    const std::string repairer = "REPAIRER";
    EXPECT_NE(std::search(ifo.begin(), ifo.end(), repairer.begin(), repairer.end()), ifo.end());
    const VroCheck::Report check = VroCheck::CheckRecording(Files(dir));
    EXPECT_TRUE(check.ok()) << check.Describe();
    // The handle is one like any other: a deletion on it is saved.
    ASSERT_EQ(RtavDeleteProgram(h, 0, 3, &kRepairer), 0);
    ASSERT_EQ(RtavCloseCompacting(h), 0);
    Handle reopened;
    ASSERT_EQ(RtavOpen(reopened, dir.wide().c_str()), 0);
    EXPECT_EQ(Vobs(reopened).size(), 2u);
}

// A recording is named for a repair as for every other call: its folder, the DVD_RTAV folder or
// a file of it, with the names in any case; the new management files take the case of the
// names there, so that no second spelling appears beside the movie file.
TEST(Repair, EveryPathFormAndAnyCaseOfTheNames)
{
    TestFolder recorded;
    Record(recorded, {"ntsc_mp2.mpg"});
    struct Case {
        const char* name;
        bool lowerCase;
        std::string given;  // under the test's folder
    };
    const Case cases[] = {
        {"the folder holding DVD_RTAV", false, ""},
        {"the DVD_RTAV folder", false, "DVD_RTAV"},
        {"its movie file", false, "DVD_RTAV/VR_MOVIE.VRO"},
        {"a disc's lower-case folder", true, ""},
        {"a disc's lower-case DVD_RTAV folder", true, "dvd_rtav"},
        {"a disc's lower-case movie file", true, "dvd_rtav/vr_movie.vro"},
    };
    for (const Case& c : cases) {
        TestFolder dir;
        fs::copy(recorded.path(), dir.path(), fs::copy_options::recursive);
        fs::remove(Files(dir) / "VR_MANGR.IFO");
        fs::remove(Files(dir) / "VR_MANGR.BUP");
        fs::path files = Files(dir);
        if (c.lowerCase) {
            fs::rename(files / "VR_MOVIE.VRO", files / "vr_movie.vro");
            fs::rename(files, dir / "dvd_rtav");
            files = dir / "dvd_rtav";
        }
        Handle h;
        RtavRepairReport report = NewReport();
        const std::wstring given = (dir / c.given).wstring();
        ASSERT_EQ(RtavRepair(h, given.c_str(), 0, &kRepairer, &report), 0) << c.name;
        EXPECT_EQ(report.vobCount, 1u) << c.name;
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(files))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        const std::vector<std::string> expected =
            c.lowerCase ? std::vector<std::string>{"vr_mangr.bup", "vr_mangr.ifo", "vr_movie.vro"}
                        : std::vector<std::string>{"VR_MANGR.BUP", "VR_MANGR.IFO", "VR_MOVIE.VRO"};
        EXPECT_EQ(names, expected) << c.name;
        Handle reopened;
        ASSERT_EQ(RtavOpen(reopened, given.c_str()), 0) << c.name;
        EXPECT_EQ(Vobs(reopened).size(), 1u) << c.name;
        const VroCheck::Report check = VroCheck::CheckRecording(files / expected[1], files / expected[2]);
        EXPECT_TRUE(check.ok()) << c.name << ": " << check.Describe();
    }
}

// Every file of the recording, for "nothing was changed".
std::vector<std::vector<uint8_t>> Snapshot(const TestFolder& dir)
{
    std::vector<std::vector<uint8_t>> files;
    for (const char* name : {"VR_MANGR.IFO", "VR_MANGR.BUP", "VR_MOVIE.VRO"})
        files.push_back(fs::exists(Files(dir) / name) ? ReadBytes(Files(dir) / name) : std::vector<uint8_t>{1, 2, 3});
    return files;
}

TEST(Repair, RefusalsChangeNothing)
{
    TestFolder recorded;
    Record(recorded, {"ntsc_mp2.mpg"});
    struct Case {
        const char* name;
        std::function<void(const TestFolder&)> prepare;
        std::string folder;  // under the test's folder; "" is the folder itself
        uint32_t flags;
        const RtavManufacturerInfo* maker;
        uint32_t reportSize;
        int expected;
    };
    auto removeBoth = [](const TestFolder& dir) {
        fs::remove(Files(dir) / "VR_MANGR.IFO");
        fs::remove(Files(dir) / "VR_MANGR.BUP");
    };
    const Case cases[] = {
        {"the management information reads", [](const TestFolder&) {}, "", 0, &kMaker, sizeof(RtavRepairReport),
         RTAV_E_REPAIR_NOT_NEEDED},
        {"its backup reads",
         [](const TestFolder& dir) { WriteBytes(Files(dir) / "VR_MANGR.IFO", Pattern(4000)); }, "", 0, &kMaker,
         sizeof(RtavRepairReport), RTAV_E_REPAIR_NOT_NEEDED},
        {"no movie file",
         [&](const TestFolder& dir) {
             removeBoth(dir);
             fs::remove(Files(dir) / "VR_MOVIE.VRO");
         },
         "", 0, &kMaker, sizeof(RtavRepairReport), 2},
        {"a movie file without a VOB",
         [&](const TestFolder& dir) {
             removeBoth(dir);
             WriteBytes(Files(dir) / "VR_MOVIE.VRO", Pattern(100 * kPack));
         },
         "", 0, &kMaker, sizeof(RtavRepairReport), RTAV_E_NOTHING_RECOVERED},
        {"an empty movie file",
         [&](const TestFolder& dir) {
             removeBoth(dir);
             WriteBytes(Files(dir) / "VR_MOVIE.VRO", {});
         },
         "", 0, &kMaker, sizeof(RtavRepairReport), RTAV_E_NOTHING_RECOVERED},
        {"a linked VR_MANGR.IFO",
         [&](const TestFolder& dir) {
             removeBoth(dir);
             WriteBytes(dir / "elsewhere", Pattern(10));
             fs::create_symlink(dir / "elsewhere", Files(dir) / "VR_MANGR.IFO");
         },
         "", 0, &kMaker, sizeof(RtavRepairReport), RTAV_E_LINK_REFUSED},
        {"no folder", removeBoth, "missing", 0, &kMaker, sizeof(RtavRepairReport), 87},
        {"a folder without DVD_RTAV",
         [&](const TestFolder& dir) {
             removeBoth(dir);
             fs::create_directory(dir / "empty");
         },
         "empty", 0, &kMaker, sizeof(RtavRepairReport), 87},
        {"a file of no recording",
         [&](const TestFolder& dir) {
             removeBoth(dir);
             WriteBytes(dir / "notes.txt", Pattern(10));
         },
         "notes.txt", 0, &kMaker, sizeof(RtavRepairReport), 87},
        {"an unknown flag", removeBoth, "", 2, &kMaker, sizeof(RtavRepairReport), 87},
        {"no manufacturer record", removeBoth, "", 0, nullptr, sizeof(RtavRepairReport), 87},
        {"a report of another size", removeBoth, "", 0, &kMaker, sizeof(RtavRepairReport) - 4, 87},
    };
    for (const Case& c : cases) {
        TestFolder dir;
        fs::copy(recorded.path(), dir.path(), fs::copy_options::recursive);
        c.prepare(dir);
        const auto before = Snapshot(dir);
        Handle h;
        RtavRepairReport report = NewReport();
        report.cbSize = c.reportSize;
        const std::wstring folder = c.folder.empty() ? dir.wide() : (dir / c.folder).wstring();
        EXPECT_EQ(RtavRepair(h, folder.c_str(), c.flags, c.maker, &report), c.expected) << c.name;
        EXPECT_EQ(Snapshot(dir), before) << c.name;
        EXPECT_FALSE(fs::exists(dir / "elsewhere") && ReadBytes(dir / "elsewhere") != Pattern(10)) << c.name;
    }
}

TEST(Repair, TheHandleIsCheckedFirst)
{
    TestFolder dir;
    RtavRepairReport report = NewReport();
    EXPECT_EQ(RtavRepair(nullptr, dir.wide().c_str(), 0, &kMaker, &report), 6);
    EXPECT_EQ(RtavRepair(nullptr, nullptr, 2, nullptr, nullptr), 6);
    Handle h;
    EXPECT_EQ(RtavRepair(h, nullptr, 0, &kMaker, &report), 87);
}

TEST(Repair, ARecordingAnotherHandleHoldsIsLeftAlone)
{
    TestFolder dir;
    Record(dir, {"ntsc_mp2.mpg", "pal_ac3.mpg"});
    Handle editor;
    ASSERT_EQ(RtavOpen(editor, dir.wide().c_str()), 0);
    ASSERT_EQ(RtavDeleteProgram(editor, 0, 2, &kMaker), 0);  // holds the recording until saved
    WriteBytes(Files(dir) / "VR_MANGR.IFO", Pattern(4000));
    WriteBytes(Files(dir) / "VR_MANGR.BUP", Pattern(4000));
    const auto before = Snapshot(dir);
    Handle h;
    EXPECT_EQ(RtavRepair(h, dir.wide().c_str(), 0, &kMaker, nullptr), RTAV_E_RECORDING_LOCKED);
    EXPECT_EQ(Snapshot(dir), before);
}

TEST(Repair, ABackupThatCannotBeWrittenTakesTheNewManagementFileBack)
{
    TestFolder dir;
    Record(dir, {"ntsc_mp2.mpg"});
    const std::vector<uint8_t> garbage = Pattern(4000);
    WriteBytes(Files(dir) / "VR_MANGR.IFO", garbage);
    fs::remove(Files(dir) / "VR_MANGR.BUP");
    fs::create_directory(Files(dir) / "VR_MANGR.BUP");  // a folder no file can replace
    WriteBytes(Files(dir) / "VR_MANGR.BUP" / "inside", {1});
    const std::vector<uint8_t> movie = ReadBytes(Files(dir) / "VR_MOVIE.VRO");
    Handle h;
    EXPECT_NE(RtavRepair(h, dir.wide().c_str(), 0, &kMaker, nullptr), 0);
    EXPECT_EQ(ReadBytes(Files(dir) / "VR_MANGR.IFO"), garbage);
    EXPECT_EQ(ReadBytes(Files(dir) / "VR_MOVIE.VRO"), movie);
    int programs = -1, cells = -1;
    ASSERT_EQ(RtavGetPgcCounts(h, 0, &programs, &cells), 0);
    EXPECT_EQ(programs, 0) << "the handle holds nothing of a repair that failed";
}

// The recording time every RDI pack carries is the one VR_MANGR.IFO stores for its VOB, in the
// file's zone, also when the machine is in another: a repair dates the VOBs from the movie file.
TEST(RecordedTimes, TheMovieFileDatesItsVobsAsTheManagementFileDoes)
{
    TestFolder dir;
    {
        ScopedTimeZone utc("UTC0");
        Record(dir, {"ntsc_mp2.mpg"});
    }
    for (const char* name : {"VR_MANGR.IFO", "VR_MANGR.BUP"}) {
        std::vector<uint8_t> file = ReadBytes(Files(dir) / name);
        file.at(64) = 0x12;  // UTC+9:00
        file.at(65) = 0x1C;
        WriteBytes(Files(dir) / name, file);
    }
    {
        ScopedTimeZone machine("America/New_York");
        Record(dir, {"pal_ac3.mpg"});
    }
    CRtrVmg vmg;
    vmg.Initialize();
    vmg.ReadFromFile((Files(dir) / "VR_MANGR.IFO").wstring());
    const std::vector<uint8_t> movie = ReadBytes(Files(dir) / "VR_MOVIE.VRO");
    const auto& vobs = vmg.m_pMAvfit->m_pMAvfi->m_listVobi;
    ASSERT_EQ(vobs.size(), 2u);
    for (const auto& vobi : vobs) {
        const size_t at = size_t{vobi->m_pTmapi->m_pTmapGi->m_nAddressOffset} * kPack;
        MoviePack::Content pack;
        ASSERT_TRUE(MoviePack::Read(std::span<const uint8_t>(movie).subspan(at, kPack), pack));
        ASSERT_TRUE(pack.rdi);
        EXPECT_EQ(pack.rdi->recorded, vobi->m_pMVobGi->m_recTime) << at;
    }
}

}  // namespace

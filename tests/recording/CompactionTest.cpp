// RtavCloseCompacting on real recordings: the removed VOBs' sectors leave VR_MOVIE.VRO and
// nothing else does, whichever VOB goes (the first, a middle one, the last, the only one, one of
// two identical ones); a file system too small for it leaves all three files as they were; the
// journal of an interrupted edit is completed or undone when the recording is opened.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AlteredStream.h"
#include "FileLayout.h"
#include "TestHandle.h"
#include "TestFolder.h"
#include "VroCheck.h"
#include "ifo/RtrVmg.h"
#include "rtav/rtav.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kSector = 2048;
constexpr int kDiskFull = 112;
constexpr int kInvalidData = 13;
const RtavManufacturerInfo kMaker{sizeof(RtavManufacturerInfo), "RTAVTEST", 8, "compaction", 10};


fs::path RecordingFolder(const TestFolder& dir) { return dir / "DVD_RTAV"; }
fs::path Movie(const TestFolder& dir) { return RecordingFolder(dir) / "VR_MOVIE.VRO"; }

// A copy of a fixture with one byte of its audio changed (see AlteredStream.h).
fs::path AlteredCopy(const TestFolder& dir, const std::string& fixture)
{
    const std::vector<uint8_t> altered = AlteredAudioByte(ReadBytes(TestData(fixture)));
    EXPECT_FALSE(altered.empty()) << "no audio packet to alter in " << fixture;
    const fs::path copy = dir / ("altered-" + fixture);
    WriteBytes(copy, altered);
    return copy;
}

// Records the program-stream files, one program each titled "1", "2", ... in one write.
void Record(const TestFolder& dir, const std::vector<fs::path>& sources)
{
    Handle h;
    std::vector<std::wstring> paths;
    std::vector<RtavPsFileSource> files(sources.size());
    std::vector<std::string> titles;
    for (size_t i = 0; i < sources.size(); ++i) {
        paths.push_back(sources[i].wstring());
        titles.push_back(std::to_string(i + 1));
    }
    for (size_t i = 0; i < sources.size(); ++i) {
        files[i].path = paths[i].c_str();
        const RtavSourceInfo source{sizeof(RtavSourceInfo), RTAV_SOURCE_PS_FILE, &files[i], 0, 0, nullptr};
        const RtavProgramInfo program{sizeof(RtavProgramInfo), titles[i].c_str(), nullptr};
        ASSERT_EQ(RtavAddProgram(h, &program, &source), 0) << sources[i];
    }
    ASSERT_EQ(RtavWrite(h, &kMaker, dir.wide().c_str(), nullptr, 0), 0);
}

// Each program's title with the VOB its first cell plays.
std::map<std::string, RtavVobRecord> ProgramVobs(const TestFolder& dir)
{
    Handle h;
    EXPECT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    int programs = 0, cells = 0;
    EXPECT_EQ(RtavGetPgcCounts(h, 0, &programs, &cells), 0);
    std::map<std::string, RtavVobRecord> result;
    for (int p = 1; p <= programs; ++p) {
        RtavProgramRecord program{sizeof program, 0, 0, {}, {}, {}};
        RtavCellRecord cell{sizeof cell, 0, 0, 0, 0, 0};
        RtavVobRecord vob{sizeof vob, {}, 0, 0, 0, 0, 0};
        EXPECT_EQ(RtavGetProgramInfo(h, 0, p, &program), 0);
        EXPECT_EQ(RtavGetCellInfo(h, 0, p, 1, &cell), 0);
        EXPECT_EQ(RtavGetVobInfo(h, static_cast<int>(cell.number), &vob), 0);
        result[program.primaryText] = vob;
    }
    return result;
}

// Each program's title with the bytes of the VOB its first cell plays, read where the
// management information places it.
std::map<std::string, std::vector<uint8_t>> ProgramBytes(const TestFolder& dir)
{
    const std::vector<uint8_t> movie = ReadBytes(Movie(dir));
    std::map<std::string, std::vector<uint8_t>> result;
    for (const auto& [title, vob] : ProgramVobs(dir)) {
        const uint64_t first = vob.startSector * kSector, end = first + vob.sectorCount * kSector;
        EXPECT_LE(end, movie.size()) << "program " << title;
        if (end <= movie.size())
            result[title] = std::vector<uint8_t>(movie.begin() + static_cast<std::ptrdiff_t>(first),
                                                 movie.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return result;
}

std::set<std::string> FilesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

const std::set<std::string> kRecordingFiles = {"VR_MANGR.BUP", "VR_MANGR.IFO", "VR_MOVIE.VRO"};

// The recording passes the structural checker, its movie file ends with its last VOB, its
// backup equals its management file, and no temporary or journal is left.
void ExpectSound(const TestFolder& dir)
{
    const VroCheck::Report report = VroCheck::CheckRecording(RecordingFolder(dir));
    EXPECT_TRUE(report.ok()) << report.Describe();
    EXPECT_EQ(FilesIn(RecordingFolder(dir)), kRecordingFiles);
    EXPECT_EQ(ReadBytes(RecordingFolder(dir) / "VR_MANGR.IFO"), ReadBytes(RecordingFolder(dir) / "VR_MANGR.BUP"));
    Handle h;
    ASSERT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    uint64_t end = 0;
    RtavVobRecord vob{sizeof vob, {}, 0, 0, 0, 0, 0};
    for (int v = 1; RtavGetVobInfo(h, v, &vob) == 0; ++v) {
        EXPECT_EQ(vob.startSector * kSector, end) << "VOB " << v;
        end = (uint64_t{vob.startSector} + vob.sectorCount) * kSector;
    }
    EXPECT_EQ(fs::file_size(Movie(dir)), end);
}

struct CompactionCase {
    const char* name;
    std::vector<std::string> fixtures;  // "*" before a name: the altered copy
    std::vector<int> deleted;           // program numbers, each at the time of its deletion
};
void PrintTo(const CompactionCase& c, std::ostream* os) { *os << c.name; }

class Compaction : public ::testing::TestWithParam<CompactionCase> {};

TEST_P(Compaction, OnlyTheRemovedVobsLeaveTheMovieFile)
{
    const CompactionCase& c = GetParam();
    TestFolder dir;
    std::vector<fs::path> sources;
    for (const std::string& fixture : c.fixtures)
        sources.push_back(fixture[0] == '*' ? AlteredCopy(dir, fixture.substr(1)) : TestData(fixture));
    Record(dir, sources);
    std::map<std::string, std::vector<uint8_t>> expected = ProgramBytes(dir);
    ASSERT_EQ(expected.size(), c.fixtures.size());

    Handle h;
    ASSERT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    for (int program : c.deleted) {
        RtavProgramRecord record{sizeof record, 0, 0, {}, {}, {}};
        ASSERT_EQ(RtavGetProgramInfo(h, 0, program, &record), 0);
        expected.erase(record.primaryText);
        ASSERT_EQ(RtavDeleteProgram(h, 0, program, &kMaker), 0);
    }
    uint64_t space = 0;
    ASSERT_EQ(RtavGetCompactionSpace(h, &space), 0);
    EXPECT_GT(space, 0u);
    ASSERT_EQ(RtavCloseCompacting(h), 0);

    EXPECT_EQ(ProgramBytes(dir), expected);
    ExpectSound(dir);
}

std::vector<CompactionCase> Cases()
{
    const std::vector<std::string> three = {"ntsc_mp2.mpg", "pal_ac3.mpg", "mpeg1_352x240.mpg"};
    return {
        {"TheLast", three, {3}},
        {"AMiddleOne", three, {2}},
        {"TheFirst", three, {1}},
        {"TheOnlyOne", {"ntsc_mp2.mpg"}, {1}},
        {"TheFirstAndTheLast", three, {1, 2}},
        {"TheFirstOfTwoIdentical", {"ntsc_mp2.mpg", "ntsc_mp2.mpg", "pal_ac3.mpg"}, {1}},
        {"TheSecondOfTwoIdentical", {"ntsc_mp2.mpg", "ntsc_mp2.mpg", "pal_ac3.mpg"}, {2}},
        // Same size, times and recording second; only the bytes tell the two VOBs apart.
        {"TheFirstOfTwoAlike", {"ntsc_mp2.mpg", "*ntsc_mp2.mpg"}, {1}},
        {"TheSecondOfTwoAlike", {"*ntsc_mp2.mpg", "ntsc_mp2.mpg", "pal_ac3.mpg"}, {2}},
    };
}

INSTANTIATE_TEST_SUITE_P(Deleting, Compaction, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompactionSave, RtavCloseLeavesTheMovieFileToTheHost)
{
    TestFolder dir;
    Record(dir, {TestData("ntsc_mp2.mpg"), TestData("pal_ac3.mpg")});
    const std::vector<uint8_t> movie = ReadBytes(Movie(dir));
    Handle h;
    ASSERT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    ASSERT_EQ(RtavDeleteProgram(h, 0, 1, &kMaker), 0);
    ASSERT_EQ(RtavClose(h), 0);
    EXPECT_EQ(ReadBytes(Movie(dir)), movie);
    // The save made the lowered start sectors the handle's picture of the file: nothing is left
    // for a compacting save to cut.
    EXPECT_EQ(RtavCloseCompacting(h), 0);
    EXPECT_EQ(ReadBytes(Movie(dir)), movie);
}

TEST(CompactionSave, NothingToSaveNeedsNoSpace)
{
    TestFolder dir;
    Record(dir, {TestData("ntsc_mp2.mpg")});
    Handle h;
    ASSERT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    uint64_t space = 1;
    EXPECT_EQ(RtavGetCompactionSpace(h, &space), 0);
    EXPECT_EQ(space, 0u);
    EXPECT_EQ(RtavGetCompactionSpace(h, nullptr), 87);
    EXPECT_EQ(RtavCloseCompacting(nullptr), 6);
}

TEST(CompactionSave, AMovieFileShorterThanTheRemovedVobIsRefused)
{
    TestFolder dir;
    Record(dir, {TestData("ntsc_mp2.mpg"), TestData("pal_ac3.mpg")});
    fs::resize_file(Movie(dir), fs::file_size(Movie(dir)) - 10 * kSector);
    const std::vector<uint8_t> movie = ReadBytes(Movie(dir));
    const std::vector<uint8_t> ifo = ReadBytes(RecordingFolder(dir) / "VR_MANGR.IFO");
    Handle h;
    ASSERT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    ASSERT_EQ(RtavDeleteProgram(h, 0, 2, &kMaker), 0);
    EXPECT_EQ(RtavCloseCompacting(h), kInvalidData);
    EXPECT_EQ(ReadBytes(Movie(dir)), movie);
    EXPECT_EQ(ReadBytes(RecordingFolder(dir) / "VR_MANGR.IFO"), ifo);
    EXPECT_EQ(FilesIn(RecordingFolder(dir)), kRecordingFiles);
}

// A file of another recorder whose second VOB overlaps the first: taking the first one's sectors
// out would cut into the second, so nothing is written.
TEST(CompactionSave, VobsThatOverlapAreRefused)
{
    TestFolder dir;
    Record(dir, {TestData("ntsc_mp2.mpg"), TestData("pal_ac3.mpg")});
    const fs::path ifoPath = RecordingFolder(dir) / "VR_MANGR.IFO";
    {
        CRtrVmg vmg;
        vmg.Initialize();
        vmg.ReadFromFile(ifoPath.wstring());
        vmg.m_pMAvfit->m_pMAvfi->GetVobi(2)->m_pTmapi->m_pTmapGi->m_nAddressOffset -= 10;
        vmg.WriteToFile(ifoPath.wstring());
    }
    const std::vector<uint8_t> movie = ReadBytes(Movie(dir));
    const std::vector<uint8_t> ifo = ReadBytes(ifoPath);
    Handle h;
    ASSERT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    ASSERT_EQ(RtavDeleteProgram(h, 0, 1, &kMaker), 0);
    uint64_t space = 0;
    EXPECT_EQ(RtavGetCompactionSpace(h, &space), kInvalidData);
    EXPECT_EQ(RtavCloseCompacting(h), kInvalidData);
    EXPECT_EQ(ReadBytes(Movie(dir)), movie);
    EXPECT_EQ(ReadBytes(ifoPath), ifo);
    EXPECT_EQ(FilesIn(RecordingFolder(dir)), kRecordingFiles);
}

// A recording file that the save may not write or replace (the movie file read-only; any of the
// three immutable, which binds the superuser too) refuses the save before its commit point,
// whichever way the data would move: all three files stay as they were and the recording opens,
// rather than a journal being left that no opening could complete.
TEST(CompactionSave, AFileThatMayNotBeWrittenChangesNothing)
{
    const bool root = ::geteuid() == 0;
    for (const std::string locked : {"VR_MOVIE.VRO", "VR_MANGR.IFO", "VR_MANGR.BUP"}) {
        for (const int program : {1, 3}) {  // all the kept data copied; the last VOB cut off
            SCOPED_TRACE(locked + ", program " + std::to_string(program));
            TestFolder dir;
            Record(dir, {TestData("ntsc_mp2.mpg"), TestData("pal_ac3.mpg"), TestData("mpeg1_352x240.mpg")});
            std::map<fs::path, std::vector<uint8_t>> before;
            for (const std::string& name : kRecordingFiles)
                before[name] = ReadBytes(RecordingFolder(dir) / name);
            const std::string path = (RecordingFolder(dir) / locked).string();
            // Whatever the test's end, the folder must stay removable.
            struct Unlock {
                std::string path;
                bool root;
                ~Unlock()
                {
                    if (root) {
                        [[maybe_unused]] const int ignored = std::system(("chattr -i '" + path + "' 2>/dev/null").c_str());
                    }
                    std::error_code error;
                    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, error);
                }
            } const unlock{path, root};
            if (!root && locked != "VR_MOVIE.VRO") {
                continue;  // a read-only management file is replaced by a rename, as every save does
            } else if (!root) {
                fs::permissions(path, fs::perms::owner_read);
            } else if (std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) != 0) {
                GTEST_SKIP() << "the file system keeps no immutable files";
            }
            int code = 0;
            {
                Handle h;
                ASSERT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
                ASSERT_EQ(RtavDeleteProgram(h, 0, program, &kMaker), 0);
                code = RtavCloseCompacting(h);
            }
            EXPECT_EQ(code, 5);
            for (const auto& [name, bytes] : before)
                EXPECT_EQ(ReadBytes(RecordingFolder(dir) / name), bytes) << name;
            EXPECT_EQ(FilesIn(RecordingFolder(dir)), kRecordingFiles);
            Handle reopened;
            EXPECT_EQ(RtavOpen(reopened, dir.wide().c_str()), 0);
        }
    }
}

// In a child process under a file-size limit (`ulimit -f`) smaller than the data to move, the
// save fails with 112 and changes nothing.
TEST(CompactionSave, AFileSizeLimitTooSmallChangesNothing)
{
    TestFolder dir;
    Record(dir, {TestData("ntsc_mp2.mpg"), TestData("ntsc_mp2.mpg"), TestData("pal_ac3.mpg")});
    std::map<fs::path, std::vector<uint8_t>> before;
    for (const std::string& name : kRecordingFiles)
        before[name] = ReadBytes(RecordingFolder(dir) / name);
    const int code = CodeUnderFileSizeLimit(256 * 1024, [&] {
        RtavHandle h = nullptr;
        int code = RtavCreate(&h);
        if (code == 0)
            code = RtavOpen(h, dir.wide().c_str());
        if (code == 0)
            code = RtavDeleteProgram(h, 0, 1, &kMaker);
        if (code == 0)
            code = RtavCloseCompacting(h);
        return code;
    });
    EXPECT_EQ(code, kDiskFull) << "the save did not fail with 112";
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(ReadBytes(RecordingFolder(dir) / name), bytes) << name;
    EXPECT_EQ(FilesIn(RecordingFolder(dir)), kRecordingFiles);
}

// ---- in place ----

// A program stream of an odd number of packs (the first 195 of ntsc_mp2.mpg): its VOB takes
// 195 sectors, which no file-system block of 4096 bytes or more divides.
fs::path OddCopy(const TestFolder& dir)
{
    const std::vector<uint8_t> bytes = ReadBytes(TestData("ntsc_mp2.mpg"));
    const fs::path copy = dir / "odd.mpg";
    WriteBytes(copy, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 195 * kSector));
    return copy;
}

// How a save moves the data kept behind the first removed sector.
enum class Moved {
    WholeCopy,   // no more data in front than behind: all the kept data copied into a new file
    InPlace,     // the removed spans, whole blocks, taken out of the file (where it can)
    TailCopied,  // the data behind copied aside and written back over the file
};

struct InPlaceCase {
    const char* name;
    std::vector<std::string> fixtures;  // "odd": OddCopy
    std::vector<int> deleted;           // program numbers, each at the time of its deletion
    std::string behind;                 // the title of the first program kept behind the first removed
    Moved moved;
};
void PrintTo(const InPlaceCase& c, std::ostream* os) { *os << c.name; }

class InPlace : public ::testing::TestWithParam<InPlaceCase> {};

uint64_t FileIdentity(const fs::path& file)
{
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return st.st_ino;
}

// Each deletion moves its data the cheapest way its layout allows, with the same result: a
// whole copy is a new file; a removal in place leaves the data behind where it lies on the
// device; a tail written back keeps the file but not the data's place.
TEST_P(InPlace, TheDataMovesTheCheapestWay)
{
    const InPlaceCase& c = GetParam();
    TestFolder dir;
    std::vector<fs::path> sources;
    for (const std::string& fixture : c.fixtures)
        sources.push_back(fixture == "odd" ? OddCopy(dir) : TestData(fixture));
    Record(dir, sources);
    const auto vobs = ProgramVobs(dir);
    for (size_t i = 0; i < c.fixtures.size(); ++i) {
        if (c.fixtures[i] == "odd") {
            ASSERT_EQ(vobs.at(std::to_string(i + 1)).sectorCount % 2, 1u) << "the odd source makes an even VOB";
        }
    }
    std::map<std::string, std::vector<uint8_t>> expected = ProgramBytes(dir);
    const auto before = DeviceOffset(Movie(dir), uint64_t{vobs.at(c.behind).startSector} * kSector);
    const uint64_t identity = FileIdentity(Movie(dir));

    Handle h;
    ASSERT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    for (int program : c.deleted) {
        RtavProgramRecord record{sizeof record, 0, 0, {}, {}, {}};
        ASSERT_EQ(RtavGetProgramInfo(h, 0, program, &record), 0);
        expected.erase(record.primaryText);
        ASSERT_EQ(RtavDeleteProgram(h, 0, program, &kMaker), 0);
    }
    ASSERT_EQ(RtavCloseCompacting(h), 0);
    EXPECT_EQ(ProgramBytes(dir), expected);
    ExpectSound(dir);
    EXPECT_EQ(FileIdentity(Movie(dir)) != identity, c.moved == Moved::WholeCopy);

    const auto after = DeviceOffset(Movie(dir), uint64_t{ProgramVobs(dir).at(c.behind).startSector} * kSector);
    if (!before || !after)
        GTEST_SKIP() << "the file system does not tell where a file's bytes lie";
    EXPECT_EQ(*after == *before, c.moved == Moved::InPlace && FileSystemCollapses(dir.path()))
        << "before " << *before << ", after " << *after;
}

// Sizes: ntsc_lpcm 940 KB, pal_ac3 741 KB, ntsc_mp2 598 KB, odd 390 KB, mpeg1_352x240 350 KB.
INSTANTIATE_TEST_SUITE_P(
    Deleting, InPlace,
    ::testing::Values(
        InPlaceCase{"TheFirst", {"ntsc_mp2.mpg", "pal_ac3.mpg", "mpeg1_352x240.mpg"}, {1}, "2", Moved::WholeCopy},
        InPlaceCase{"OneWithLessInFrontThanBehind", {"mpeg1_352x240.mpg", "pal_ac3.mpg", "ntsc_mp2.mpg"}, {2}, "3",
                    Moved::WholeCopy},
        InPlaceCase{"AMiddleOne", {"ntsc_mp2.mpg", "pal_ac3.mpg", "mpeg1_352x240.mpg"}, {2}, "3", Moved::InPlace},
        InPlaceCase{"TwoApart",
                    {"ntsc_lpcm.mpg", "ntsc_mp2.mpg", "mpeg1_352x240.mpg", "pal_ac3.mpg", "mpeg1_352x240.mpg"},
                    {2, 3}, "3", Moved::InPlace},
        InPlaceCase{"OneOfOddSize", {"odd", "ntsc_mp2.mpg", "pal_ac3.mpg"}, {1}, "2", Moved::WholeCopy},
        InPlaceCase{"OneBehindOneOfOddSize", {"ntsc_mp2.mpg", "odd", "pal_ac3.mpg", "mpeg1_352x240.mpg"}, {3}, "4",
                    Moved::TailCopied},
        InPlaceCase{"TwoTogetherTheSecondOfOddSize", {"ntsc_lpcm.mpg", "ntsc_mp2.mpg", "odd", "mpeg1_352x240.mpg"},
                    {2, 2}, "4", Moved::TailCopied}),
    [](const auto& info) { return std::string(info.param.name); });

// A whole copy takes the old movie file's place with its permissions.
TEST(InPlaceSave, ReplacedFilesKeepTheirPermissions)
{
    TestFolder dir;
    Record(dir, {TestData("ntsc_mp2.mpg"), TestData("pal_ac3.mpg")});
    using enum fs::perms;
    const std::pair<fs::path, fs::perms> chosen[] = {{Movie(dir), owner_read | owner_write | others_read},
                                                     {dir / "DVD_RTAV" / "VR_MANGR.IFO", owner_read | owner_write | group_write},
                                                     {dir / "DVD_RTAV" / "VR_MANGR.BUP", owner_read | owner_write | group_read}};
    for (const auto& [file, perms] : chosen)
        fs::permissions(file, perms);
    Handle h;
    ASSERT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    ASSERT_EQ(RtavDeleteProgram(h, 0, 1, &kMaker), 0);  // the whole movie file copied
    ASSERT_EQ(RtavCloseCompacting(h), 0);
    ExpectSound(dir);
    for (const auto& [file, perms] : chosen)
        EXPECT_EQ(fs::status(file).permissions(), perms) << file;
}

// A file system that takes nothing out in place (tmpfs) gets the copy of the data behind.
TEST(InPlaceSave, AFileSystemThatCannotCollapseGetsTheCopy)
{
    const fs::path memory = "/dev/shm";
    std::error_code error;
    if (!fs::is_directory(memory, error) || FileSystemCollapses(memory))
        GTEST_SKIP() << "no file system without collapsing at " << memory;
    const char* previous = std::getenv("TMPDIR");
    const std::string kept = previous ? previous : "";
    ::setenv("TMPDIR", memory.c_str(), 1);
    TestFolder dir;
    previous ? ::setenv("TMPDIR", kept.c_str(), 1) : ::unsetenv("TMPDIR");
    ASSERT_EQ(dir.path().parent_path(), memory);
    Record(dir, {TestData("ntsc_mp2.mpg"), TestData("pal_ac3.mpg"), TestData("mpeg1_352x240.mpg")});
    std::map<std::string, std::vector<uint8_t>> expected = ProgramBytes(dir);
    expected.erase("1");
    Handle h;
    ASSERT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    ASSERT_EQ(RtavDeleteProgram(h, 0, 1, &kMaker), 0);
    ASSERT_EQ(RtavCloseCompacting(h), 0);
    EXPECT_EQ(ProgramBytes(dir), expected);
    ExpectSound(dir);
}

// ---- the journal ----

fs::path Journal(const TestFolder& dir) { return RecordingFolder(dir) / "RTAV_EDIT.JNL"; }

TEST(EditJournal, AJournalThatDoesNotReadIsReportedAndLeftAlone)
{
    TestFolder dir;
    Record(dir, {TestData("ntsc_mp2.mpg")});
    const std::vector<uint8_t> movie = ReadBytes(Movie(dir));
    // Damaged, and one that names a file outside the recording's own temporaries.
    std::vector<uint8_t> outside = {'R', 'T', 'A', 'V', 'E', 'D', 'I', 'T', 1, 2};
    outside.resize(10 + 24, 0);
    for (const std::string& name : {std::string("../VR_MOVIE.VRO.1.tmp"), std::string("VR_MANGR.IFO.1.tmp")}) {
        outside.push_back(0);
        outside.push_back(static_cast<uint8_t>(name.size()));
        outside.insert(outside.end(), name.begin(), name.end());
    }
    for (const auto& journal : {std::vector<uint8_t>{'R', 'T', 'A', 'V'}, outside}) {
        WriteBytes(Journal(dir), journal);
        Handle h;
        EXPECT_EQ(RtavOpen(h, dir.wide().c_str()), RTAV_E_INCOMPLETE_EDIT);
        EXPECT_EQ(ReadBytes(Journal(dir)), journal);
        EXPECT_EQ(ReadBytes(Movie(dir)), movie);
    }
}

TEST(EditJournal, RemovingARecordingRemovesWhatAnInterruptedEditLeft)
{
    TestFolder dir;
    Record(dir, {TestData("ntsc_mp2.mpg")});
    for (const char* name : {"RTAV_EDIT.JNL", "RTAV_EDIT.JNL.7.0.tmp", "VR_MOVIE.VRO.7.0.tmp", "VR_MANGR.IFO.7.1.tmp",
                             "VR_MANGR.BUP.tmp", "VR_MANGR.IFO.tmp"})
        WriteBytes(RecordingFolder(dir) / name, {1, 2, 3});
    Handle h;
    ASSERT_EQ(RtavWrite(h, &kMaker, dir.wide().c_str(), nullptr, 0), RTAV_E_INCOMPLETE_EDIT);
    EXPECT_EQ(RtavDeleteRecording(h), 0);
    EXPECT_FALSE(fs::exists(RecordingFolder(dir)));
}

TEST(EditJournal, FilesOfOthersStopTheRemoval)
{
    TestFolder dir;
    Record(dir, {TestData("ntsc_mp2.mpg")});
    WriteBytes(RecordingFolder(dir) / "notes.txt", {1});
    Handle h;
    ASSERT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    EXPECT_NE(RtavDeleteRecording(h), 0);
    EXPECT_EQ(ReadBytes(RecordingFolder(dir) / "notes.txt"), std::vector<uint8_t>{1});
}

}  // namespace

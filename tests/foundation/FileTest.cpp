#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <thread>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif
#if defined(__linux__)
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "FileLayout.h"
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

#if defined(__linux__)
// The pages of [offset, offset + length) of the file at fd that wait to be written back, as the
// system's page-cache statistics count them; -1 where the system keeps none.
int64_t DirtyPages(int fd, uint64_t offset, uint64_t length)
{
    constexpr long kCachestat = 451;  // the same number on every Linux architecture
    struct {
        uint64_t offset, length;
    } range{offset, length};
    struct {
        uint64_t cached, dirty, writeback, evicted, recentlyEvicted;
    } stat{};
    if (::syscall(kCachestat, fd, &range, &stat, 0) != 0)
        return -1;
    return static_cast<int64_t>(stat.dirty);
}

// The movie file's bytes go on their way to the disk as they are written, so that the flush
// before the management information has little left to wait for: no more than a batch of them.
TEST(FileOutputStream, AWriteThroughStreamStartsItsBytesOnTheirWayBeforeAnyFlush)
{
    TestFolder dir;
    const std::vector<uint8_t> run(1 << 20, 0x5a);
    const uint64_t length = 3 * CWriteBackStarter::kBatch;
    CBrisolFileOutputStream out((dir / "VR_MOVIE.VRO").wstring(), FileOpen::OpenAlways, kMovieFlags);
    for (uint64_t written = 0; written < length; written += run.size())
        ASSERT_EQ(out.Write(run.data(), run.size()), run.size());
    const int fd = ::open((dir / "VR_MOVIE.VRO").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::unique_ptr<const int, void (*)(const int*)> closer(&fd, [](const int* f) { ::close(*f); });
    if (DirtyPages(fd, 0, 0) < 0)
        GTEST_SKIP() << "the system counts no dirty pages of a file";
    // The system's own write-back waits far longer than this for pages this young.
    const auto page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const auto waiting = [&] { return static_cast<uint64_t>(DirtyPages(fd, 0, length)) * page; };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waiting() >= CWriteBackStarter::kBatch && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_LT(waiting(), CWriteBackStarter::kBatch);
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(ReadBytes(dir / "VR_MOVIE.VRO").size(), length);
}
#endif

#if !defined(_WIN32)
// The bytes of disk space the file at `path` holds.
uint64_t SpaceHeld(const std::filesystem::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return static_cast<uint64_t>(st.st_blocks) * 512;
}

TEST(File, SpaceSetAsideKeepsTheLengthAndATruncateToItGivesItBack)
{
    TestFolder dir;
    const std::vector<uint8_t> bytes = std::vector<uint8_t>(5000, 3);
    WriteBytes(dir / "f", bytes);
    File file((dir / "f").wstring(), File::Mode::ReadWrite);
    const uint64_t reserve = 8 << 20;
    file.Reserve(bytes.size(), reserve);
    EXPECT_EQ(file.Size(), bytes.size());
    if (SpaceHeld(dir / "f") < reserve)
        GTEST_SKIP() << "the file system sets no space aside";
    file.Truncate(file.Size());
    EXPECT_LT(SpaceHeld(dir / "f"), reserve / 8);
    file.Close();
    EXPECT_EQ(ReadBytes(dir / "f"), bytes);
}

// A movie file's space is set aside ahead of its writes; whichever way the stream ends, the
// file then holds no more than its bytes, and a failed write leaves what it wrote for the
// recording's own rollback to cut.
TEST(FileOutputStream, AWriteThroughStreamLeavesNoSpaceSetAsidePastItsBytes)
{
    // A stream's first kReserve bytes set nothing aside; the run behind them does.
    const std::vector<uint8_t> lead(CBrisolFileOutputStream::kReserve, 0x33);
    const std::vector<uint8_t> run(1 << 20, 0x33);
    const uint64_t limit = lead.size() + 5 * run.size() / 2;
    for (const bool failing : {false, true}) {
        TestFolder dir;
        const std::filesystem::path movie = dir / "VR_MOVIE.VRO";
        {
            CBrisolFileOutputStream out(movie.wstring(), FileOpen::OpenAlways, kMovieFlags);
            ASSERT_EQ(out.Write(run.data(), run.size()), run.size());
            EXPECT_LT(SpaceHeld(movie), 2 * run.size()) << "a short stream set space aside";
            ASSERT_EQ(out.Write(lead.data(), lead.size() - run.size()), lead.size() - run.size());
            ASSERT_EQ(out.Write(run.data(), run.size()), run.size());
            if (SpaceHeld(movie) < lead.size() + CBrisolFileOutputStream::kReserve)
                GTEST_SKIP() << "the file system sets no space aside";
            if (failing) {
                const ScopedFileSizeLimit small(limit);
                ASSERT_EQ(out.Write(run.data(), run.size()), run.size());
                EXPECT_EQ(CodeOf([&] { out.Write(run.data(), run.size()); }), 112u);
            } else {
                EXPECT_TRUE(out.Close());
            }
        }
        const uint64_t length = failing ? limit : lead.size() + run.size();
        EXPECT_EQ(std::filesystem::file_size(movie), length) << failing;
        EXPECT_LT(SpaceHeld(movie), length + (1 << 20)) << failing;
    }
}

// Under a file-size limit (`ulimit -f`) and with SIGXFSZ left to end the process, a movie file
// that stays under the limit is written whole: no space is set aside past the limit, where
// some file systems (tmpfs) take it for a write past the limit.
TEST(FileOutputStream, SpaceIsNeverSetAsidePastTheSizeTheProcessMayWrite)
{
    TestFolder dir;
    std::vector<std::filesystem::path> movies = {dir / "VR_MOVIE.VRO"};
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error))
        movies.push_back("/dev/shm/rtav-limit-" + std::to_string(CurrentProcessId()) + ".VRO");
    // Past the first kReserve bytes, where space is set aside.
    const std::vector<uint8_t> lead(CBrisolFileOutputStream::kReserve, 0x44);
    const std::vector<uint8_t> run(1 << 20, 0x44);
    for (const std::filesystem::path& movie : movies) {
        const int code = CodeUnderFileSizeLimit(lead.size() + 3 * run.size(), [&] {
            std::signal(SIGXFSZ, SIG_DFL);
            CBrisolFileOutputStream out(movie.wstring(), FileOpen::OpenAlways, kMovieFlags);
            if (out.Write(lead.data(), lead.size()) != lead.size())
                return 1;
            for (int i = 0; i < 2; ++i)
                if (out.Write(run.data(), run.size()) != run.size())
                    return 1;
            return out.Close() ? 0 : 2;
        });
        EXPECT_EQ(code, 0) << movie;
        EXPECT_EQ(std::filesystem::file_size(movie, error), lead.size() + 2 * run.size()) << movie;
        std::filesystem::remove(movie, error);
    }
}
#endif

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

// Bytes that tell every offset apart.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
}

// From each file's position on, inside the system or through reads and writes (between two file
// systems, where the system copies nothing itself), and no further than the source's end.
TEST(FileSystem, CopyBytesCopiesFromThePositionsToTheEndAtMost)
{
    TestFolder dir;
    std::vector<std::filesystem::path> targets = {dir / "copy"};
    std::error_code error;
    const std::filesystem::path memory = "/dev/shm";
    if (std::filesystem::is_directory(memory, error))
        targets.push_back(memory / ("rtav-copy-" + std::to_string(CurrentProcessId())));
    const std::vector<uint8_t> source = Pattern(3 * 1024 * 1024 + 5);
    WriteBytes(dir / "source", source);
    for (const std::filesystem::path& target : targets) {
        {
            File from((dir / "source").wstring(), File::Mode::Read);
            File to(target.wstring(), File::Mode::CreateAlways);
            to.Write("xy", 2);
            from.Seek(7, File::Origin::Begin);
            EXPECT_EQ(CopyBytes(from, to, 2 * 1024 * 1024), 2u * 1024 * 1024) << target;
            EXPECT_EQ(from.Seek(0, File::Origin::Current), 7u + 2 * 1024 * 1024) << target;
            EXPECT_EQ(CopyBytes(from, to, 10 * 1024 * 1024), source.size() - 7 - 2 * 1024 * 1024) << target;
            EXPECT_EQ(CopyBytes(from, to, 1), 0u) << target;
        }
        std::vector<uint8_t> expected = {'x', 'y'};
        expected.insert(expected.end(), source.begin() + 7, source.end());
        EXPECT_TRUE(ReadBytes(target) == expected) << target;
        std::filesystem::remove(target, error);
    }
}

// Whole units in the middle come out, and what follows moves down; anything else is refused with
// the file as it was.
TEST(File, CollapseRangeTakesWholeUnitsOutOfTheMiddle)
{
    TestFolder dir;
    const std::wstring path = (dir / "f").wstring();
    File file(path, File::Mode::CreateAlways);
    const uint64_t unit = file.CollapseUnit();
    file.Close();
    const size_t block = unit != 0 ? static_cast<size_t>(unit) : 4096;
    const std::vector<uint8_t> bytes = Pattern(4 * block + 100);
    WriteBytes(dir / "f", bytes);
    file.Open(path, File::Mode::ReadWrite);
    struct Refused {
        uint64_t offset, length;
    };
    for (const Refused& r : {Refused{100, block}, Refused{block, 100}, Refused{2 * block, 2 * block + 100},
                             Refused{3 * block, 2 * block}}) {
        EXPECT_FALSE(file.CollapseRange(r.offset, r.length)) << r.offset << " " << r.length;
        EXPECT_EQ(file.Size(), bytes.size());
    }
    EXPECT_TRUE(ReadBytes(dir / "f") == bytes);

    const bool collapsed = file.CollapseRange(block, 2 * block);
    EXPECT_EQ(collapsed, unit != 0 && FileSystemCollapses(dir.path()));
    std::vector<uint8_t> expected = bytes;
    if (collapsed)
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(block),
                       expected.begin() + static_cast<std::ptrdiff_t>(3 * block));
    EXPECT_EQ(file.Size(), expected.size());
    file.Close();
    EXPECT_TRUE(ReadBytes(dir / "f") == expected);
}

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

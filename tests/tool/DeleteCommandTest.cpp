// `rtav delete-...` on real recordings: whichever program goes, the others extract byte-identical
// and the recording checks; a file system or a file-size limit too small for the deletion leaves
// all three files as they were; the tool killed at any step of a deletion leaves a recording that
// opens as before or as after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "AlteredStream.h"
#include "FileLayout.h"
#include "ToolProcess.h"

namespace tooltest {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

const std::set<std::string> kRecordingFiles = {"VR_MANGR.BUP", "VR_MANGR.IFO", "VR_MOVIE.VRO"};

ProcessResult Shell(const std::string& command) { return RunProcess({"/bin/sh", "-c", command}); }

std::map<std::string, std::string> FilesIn(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadText(entry.path());
    return files;
}

std::set<std::string> NamesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& [name, bytes] : FilesIn(folder))
        names.insert(name);
    return names;
}

// Every program of the recording as `rtav extract` writes it, in program order.
std::vector<std::string> Extracted(const TestFolder& scratch, const std::string& folder)
{
    std::vector<std::string> programs;
    for (int p = 1;; ++p) {
        const std::string file = scratch / "extracted.mpg";
        fs::remove(file);
        const ProcessResult result = RunRtav({"extract", folder, "--program", std::to_string(p), "-o", file});
        if (result.status != 0) {
            EXPECT_THAT(result.err, HasSubstr("there is no program " + std::to_string(p))) << folder;
            return programs;
        }
        programs.push_back(ReadText(file));
    }
}

void ExpectChecks(const std::string& folder)
{
    const ProcessResult checked = RunRtav({"check", folder});
    EXPECT_EQ(checked.status, 0) << folder << ": " << checked.out << checked.err;
}

// Records `sources` (fixture names or absolute paths; "*" before a fixture's name: a copy with
// one audio byte changed) as one write into `folder`.
void Record(const TestFolder& scratch, const std::string& folder, const std::vector<std::string>& sources)
{
    std::vector<std::string> args = {"record", folder, "-q"};
    for (const std::string& source : sources) {
        if (source[0] != '*') {
            args.push_back(source[0] == '/' ? source : Fixture(source));
            continue;
        }
        const std::string copy = scratch / ("altered-" + source.substr(1));
        const std::string altered = ReadText(Fixture(source.substr(1)));
        const std::vector<uint8_t> bytes = AlteredAudioByte({altered.begin(), altered.end()});
        ASSERT_FALSE(bytes.empty());
        std::ofstream(copy, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        args.push_back(copy);
    }
    const ProcessResult recorded = RunRtav(args);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
}

struct DeletionCase {
    const char* name;
    std::vector<std::string> sources;
    std::vector<std::string> command;  // after "rtav" and before the folder: the deletion and its numbers
    size_t removed;                    // the program it removes, from 0
};
void PrintTo(const DeletionCase& c, std::ostream* os) { *os << c.name; }

class Deletion : public ::testing::TestWithParam<DeletionCase> {};

TEST_P(Deletion, TheOtherProgramsExtractAsBefore)
{
    const DeletionCase& c = GetParam();
    TestFolder scratch;
    const std::string folder = scratch / "recording";
    Record(scratch, folder, c.sources);
    std::vector<std::string> expected = Extracted(scratch, folder);
    ASSERT_EQ(expected.size(), c.sources.size());
    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(c.removed));

    std::vector<std::string> args = {c.command[0], folder};
    args.insert(args.end(), c.command.begin() + 1, c.command.end());
    const ProcessResult deleted = RunRtav(args);
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_THAT(deleted.out, HasSubstr("Deleted "));
    EXPECT_TRUE(Extracted(scratch, folder) == expected) << "the programs left differ from before";
    ExpectChecks(folder);
    EXPECT_EQ(NamesIn(fs::path(folder) / "DVD_RTAV"), kRecordingFiles);
}

const std::vector<std::string> kThree = {"ntsc_mp2.mpg", "pal_ac3.mpg", "mpeg1_352x240.mpg"};

INSTANTIATE_TEST_SUITE_P(
    Programs, Deletion,
    ::testing::Values(DeletionCase{"TheLast", kThree, {"delete-program", "3"}, 2},
                      DeletionCase{"AMiddleOne", kThree, {"delete-program", "2"}, 1},
                      DeletionCase{"TheOnlyOne", {"ntsc_mp2.mpg"}, {"delete-program", "1"}, 0},
                      DeletionCase{"TheLastByItsCell", kThree, {"delete-cell", "0", "3", "1"}, 2},
                      DeletionCase{"TheFirstOfTwoIdentical", {"ntsc_mp2.mpg", "ntsc_mp2.mpg"}, {"delete-program", "1"}, 0},
                      DeletionCase{"TheFirstOfTwoAlike", {"ntsc_mp2.mpg", "*ntsc_mp2.mpg", "pal_ac3.mpg"},
                                   {"delete-program", "1"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- too little room ----

class TooLittleRoom : public ::testing::Test {
protected:
    void SetUp() override
    {
        Record(m_scratch, m_folder, {"ntsc_mp2.mpg", "ntsc_mp2.mpg", "pal_ac3.mpg"});
        m_before = FilesIn(Recording());
        m_programs = Extracted(m_scratch, m_folder);
    }
    fs::path Recording() const { return fs::path(m_folder) / "DVD_RTAV"; }
    // The free space the failure message names.
    static uint64_t Needed(const std::string& message)
    {
        const std::string before = "needs ";
        const size_t at = message.find(before);
        const size_t end = message.find(" bytes of free space", at);
        if (at == std::string::npos || end == std::string::npos)
            return 0;
        const std::string digits = message.substr(at + before.size(), end - at - before.size());
        return digits.find_first_not_of("0123456789") == std::string::npos ? std::stoull(digits) : 0;
    }

    TestFolder m_scratch;
    const std::string m_folder = m_scratch / "recording";
    std::map<std::string, std::string> m_before;
    std::vector<std::string> m_programs;
};

TEST_F(TooLittleRoom, AFileSizeLimitFailsTheDeletionWithNothingChanged)
{
    const ProcessResult result = Shell("ulimit -f 600 && exec '" + RtavPath() + "' delete-program '" + m_folder + "' 1");
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr("nothing was changed"));
    EXPECT_GT(Needed(result.err), 0u) << result.err;
    EXPECT_TRUE(FilesIn(Recording()) == m_before) << "the recording's files changed";
}

// A file system just too small, and then one as large as the message asked for (a tmpfs in a
// mount namespace of its own: root only). The message names the least the deletion needs: for
// the second program, which has less data in front of it than behind, that is less than the copy
// of all the kept data that a roomier file system gets, and the deletion then takes the other way.
TEST_F(TooLittleRoom, TheSpaceTheMessageAsksForIsEnough)
{
    if (::geteuid() != 0 || Shell("unshare -m true").status != 0)
        GTEST_SKIP() << "mounting a small file system needs root and unshare";
    uint64_t used = 0;
    for (const auto& [name, bytes] : m_before)
        used += (bytes.size() + 4095) / 4096 * 4096;
    const std::string mount = m_scratch / "mount";
    const std::string out = m_scratch / "out";
    auto deleteOn = [&](uint64_t size, int program) {
        fs::remove_all(out);
        fs::create_directories(mount);
        fs::create_directories(out);
        // The deletion's result is copied out before the file system goes with the namespace.
        return Shell("unshare -m sh -c \"mount -t tmpfs -o size=" + std::to_string(size) + " none '" + mount +
                     "' && cp -r '" + Recording().string() + "' '" + mount + "/' && '" + RtavPath() +
                     "' delete-program '" + mount + "' " + std::to_string(program) + "; status=\\$?; cp -r '" +
                     mount + "/DVD_RTAV' '" + out + "/'; exit \\$status\"");
    };
    for (const int program : {1, 2}) {
        SCOPED_TRACE("program " + std::to_string(program));
        const ProcessResult small = deleteOn(used + 64 * 1024, program);
        EXPECT_EQ(small.status, 1) << small.err;
        EXPECT_THAT(small.err, HasSubstr("(code 0x00000070)"));
        EXPECT_TRUE(FilesIn(fs::path(out) / "DVD_RTAV") == m_before) << "the files changed on the small file system";
        const uint64_t needed = Needed(small.err);
        ASSERT_GT(needed, 0u) << small.err;

        const ProcessResult enough = deleteOn(used + needed, program);
        ASSERT_EQ(enough.status, 0) << enough.err;
        std::vector<std::string> expected = m_programs;
        expected.erase(expected.begin() + (program - 1));
        EXPECT_TRUE(Extracted(m_scratch, out) == expected);
        ExpectChecks(out);
    }
}

// A movie file that may not be written (read-only, or immutable for the superuser) is named,
// and the deletion changes nothing.
TEST_F(TooLittleRoom, AMovieFileThatMayNotBeWrittenIsNamed)
{
    const std::string movie = (Recording() / "VR_MOVIE.VRO").string();
    const bool root = ::geteuid() == 0;
    if (root && Shell("chattr +i '" + movie + "'").status != 0)
        GTEST_SKIP() << "the file system keeps no immutable files";
    if (!root)
        fs::permissions(movie, fs::perms::owner_read);
    const ProcessResult result = RunRtav({"delete-program", m_folder, "1"});
    if (root)
        Shell("chattr -i '" + movie + "'");
    fs::permissions(movie, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr("VR_MANGR.BUP or their folder may not be written"));
    EXPECT_THAT(result.err, HasSubstr("nothing was changed"));
    EXPECT_TRUE(FilesIn(Recording()) == m_before) << "the recording's files changed";
}

// A management file that no one may replace (immutable, which binds the superuser too) refuses
// every change before it writes anything: a write, an edit, a deletion.
TEST_F(TooLittleRoom, AnImmutableManagementFileRefusesEveryChange)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a file immutable needs root";
    const std::vector<std::vector<std::string>> changes = {
        {"record", m_folder, Fixture("pal_ac3.mpg")},
        {"rename", m_folder, "--program", "1", "--title", "X"},
        {"playlist", "create", m_folder, "1"},
        {"delete-program", m_folder, "1"},
        {"repair", m_folder, "--force"},
    };
    for (const std::string locked : {"VR_MANGR.IFO", "VR_MANGR.BUP"}) {
        const std::string path = (Recording() / locked).string();
        if (Shell("chattr +i '" + path + "'").status != 0)
            GTEST_SKIP() << "the file system keeps no immutable files";
        for (const std::vector<std::string>& change : changes) {
            const ProcessResult result = RunRtav(change);
            EXPECT_EQ(result.status, 1) << locked << ", " << change[0] << ": " << result.err;
            EXPECT_THAT(result.err, HasSubstr("VR_MANGR.BUP or their folder may not be written (read-only or immutable"))
                << locked << ", " << change[0];
            EXPECT_THAT(result.err, HasSubstr("nothing was changed: access denied (code 0x00000005)"))
                << locked << ", " << change[0];
        }
        Shell("chattr -i '" + path + "'");
        EXPECT_TRUE(FilesIn(Recording()) == m_before) << locked << ": the recording's files changed";
    }
}

// ---- killed ----

// What a killed deletion may leave once the recording was opened again: the recording as before
// or as after, checking, with every program extracting as one of the two says; besides the three
// files only empty temporaries (of the instant before the journal names them). The deletion takes
// program 2 out; where the file system can, a VOB on whole blocks goes without the data behind it
// being copied over the movie file, a VOB behind one of an odd number of sectors never does.
// Which program goes decides how the data moves: with no more data in front of it than behind
// it, all the kept data is copied and renamed into place; otherwise the data behind it is copied
// aside and then taken out in place (whole blocks) or written back over the movie file.
struct InterruptedCase {
    const char* name;
    bool oddFirst;  // the first program: the first 195 packs of ntsc_mp2.mpg
    int program;    // the one deleted
};
void PrintTo(const InterruptedCase& c, std::ostream* os) { *os << c.name; }

class InterruptedDeletion : public ::testing::TestWithParam<InterruptedCase> {
protected:
    void SetUp() override
    {
        std::string first = Fixture("ntsc_mp2.mpg");
        if (GetParam().oddFirst) {
            const std::string bytes = ReadText(first);
            first = m_scratch / "odd.mpg";
            std::ofstream(first, std::ios::binary) << bytes.substr(0, 195 * 2048);
        }
        Record(m_scratch, m_pristine, {first, "pal_ac3.mpg", "ntsc_mp2.mpg", "mpeg1_352x240.mpg"});
        m_before = Extracted(m_scratch, m_pristine);
        m_after = m_before;
        m_after.erase(m_after.begin() + (GetParam().program - 1));
    }
    void Fresh()
    {
        fs::remove_all(m_work);
        fs::create_directories(m_work);
        fs::copy(fs::path(m_pristine) / "DVD_RTAV", fs::path(m_work) / "DVD_RTAV", fs::copy_options::recursive);
    }
    std::vector<std::string> Deletion() const
    {
        return {RtavPath(), "delete-program", m_work, std::to_string(GetParam().program)};
    }
    // Returns true when the recording is as after the deletion. `rtav check` comes first: it
    // completes or undoes the deletion as every command that opens the recording does.
    bool ExpectBeforeOrAfter(const std::string& when)
    {
        ExpectChecks(m_work);
        const ProcessResult info = RunRtav({"info", m_work});
        EXPECT_EQ(info.status, 0) << when << ": " << info.err;
        for (const auto& [name, bytes] : FilesIn(fs::path(m_work) / "DVD_RTAV"))
            EXPECT_TRUE(kRecordingFiles.count(name) || (bytes.empty() && name.ends_with(".tmp")))
                << when << ": " << name << " was left";
        const std::vector<std::string> programs = Extracted(m_scratch, m_work);
        EXPECT_TRUE(programs == m_before || programs == m_after) << when << ": " << programs.size() << " programs";
        return programs == m_after;
    }

    // The deletion under strace, with `fault` (e.g. "signal=KILL") injected at the n-th `call`.
    ProcessResult RunInjected(const std::string& call, const std::string& fault, int n) const
    {
        // LeakSanitizer cannot work under ptrace; a sanitized tool would fail at its exit.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string options = "ASAN_OPTIONS=" + std::string(asan ? asan : "") + (asan ? ":" : "") + "detect_leaks=0";
        std::vector<std::string> argv = {"/usr/bin/env", options, "strace", "-f", "-o", m_trace, "-e",
                                         "trace=" + call, "-e", "inject=" + call + ":" + fault + ":when=" + std::to_string(n)};
        const std::vector<std::string> deletion = Deletion();
        argv.insert(argv.end(), deletion.begin(), deletion.end());
        return RunProcess(argv);
    }
    static bool CanTrace() { return Shell("strace -o /dev/null true").status == 0; }
    // Whether the last RunInjected made a call fail (the deletion had that many of the call).
    bool Injected() const { return ReadText(m_trace).find("(INJECTED)") != std::string::npos; }

    TestFolder m_scratch;
    const std::string m_pristine = m_scratch / "pristine";
    const std::string m_work = m_scratch / "work";
    const std::string m_trace = m_scratch / "trace.log";
    std::vector<std::string> m_before, m_after;
};

const char* const kChangingCalls[] = {"write", "ioctl", "fallocate", "fsync", "ftruncate", "rename", "unlink"};

// The tool killed at each call that changes a file, one after the other (strace stops it there).
TEST_P(InterruptedDeletion, AtEveryStep)
{
    if (!CanTrace())
        GTEST_SKIP() << "strace is not available or may not trace";
    int kills = 0;
    for (const char* call : kChangingCalls) {
        for (int n = 1;; ++n) {
            Fresh();
            const ProcessResult run = RunInjected(call, "signal=KILL", n);
            const std::string when = std::string("killed at ") + call + " " + std::to_string(n);
            const bool completed = run.status == 0;
            const bool after = ExpectBeforeOrAfter(completed ? std::string("not killed") : when);
            if (completed) {
                EXPECT_TRUE(after) << "a deletion that reported success left the recording as before";
                break;
            }
            ++kills;
            ASSERT_LT(n, 200) << call << " never completed";
        }
    }
    EXPECT_GT(kills, 10);
}

// Each call that changes a file failing in turn (a full disk, a failing device): the deletion
// fails and leaves the three files as they were, or, once committed, reports the edit incomplete
// and the next opening completes it, or it does the work another way and succeeds.
TEST_P(InterruptedDeletion, EveryFailedCallIsReported)
{
    if (!CanTrace())
        GTEST_SKIP() << "strace is not available or may not trace";
    const std::map<std::string, std::string> pristine = FilesIn(fs::path(m_pristine) / "DVD_RTAV");
    int failures = 0;
    for (const std::string call : kChangingCalls) {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's runtime probes memory with writes of its own and exits at once, with
        // status 0, when one fails.
        if (call == "write")
            continue;
#endif
        for (int n = 1;; ++n) {
            ASSERT_LT(n, 200) << call << " never completed";
            Fresh();
            const ProcessResult run = RunInjected(call, std::string("error=") + (n % 2 ? "ENOSPC" : "EIO"), n);
            const std::string when = "failed " + call + " " + std::to_string(n);
            if (run.status == 0) {
                EXPECT_TRUE(ExpectBeforeOrAfter(when)) << when << ": a deletion that reported success left the "
                                                                  "recording as before";
                // A failed in-kernel copy or removal in place has its fallback: the calls behind
                // it are failed in turn too.
                if (!Injected())
                    break;
                ++failures;
                continue;
            }
            ++failures;
            EXPECT_EQ(run.status, 1) << when << ": " << run.err;
            EXPECT_THAT(run.err, HasSubstr("rtav: ")) << when;
            if (fs::exists(fs::path(m_work) / "DVD_RTAV/RTAV_EDIT.JNL")) {
                EXPECT_THAT(run.err, HasSubstr("(code 0x20000107)")) << when;
                EXPECT_TRUE(ExpectBeforeOrAfter(when)) << when << ": the committed deletion was not completed";
            } else {
                EXPECT_TRUE(FilesIn(fs::path(m_work) / "DVD_RTAV") == pristine) << when << ": the files changed";
            }
        }
    }
    EXPECT_GT(failures, 5);
}

// The tool killed with SIGKILL at random moments, for a few seconds.
TEST_P(InterruptedDeletion, AtRandomMoments)
{
    Fresh();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(RunProcess(Deletion()).status, 0);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    std::mt19937 random(20261218);
    std::uniform_int_distribution<long> moment(0, span.count());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    for (int round = 0; round < 200 && std::chrono::steady_clock::now() < until; ++round) {
        Fresh();
        const std::vector<std::string> deletion = Deletion();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            std::vector<char*> args;
            for (const std::string& arg : deletion)
                args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ExpectBeforeOrAfter("round " + std::to_string(round));
    }
}

// The bytes of the movie file that VOB `vob` takes, as `rtav info` shows them ("VOB 2: ...",
// then "from sector S (N sectors, ..."): offset and length.
std::pair<uint64_t, uint64_t> VobBytes(const std::string& folder, int vob)
{
    const std::string info = RunRtav({"info", folder}).out;
    const size_t line = info.find("VOB " + std::to_string(vob) + ": ");
    const size_t from = info.find("from sector ", line);
    if (line == std::string::npos || from == std::string::npos) {
        ADD_FAILURE() << "no VOB " << vob << " in: " << info;
        return {0, 0};
    }
    size_t after = 0;
    const uint64_t start = std::stoull(info.substr(from + 12), &after);
    const uint64_t count = std::stoull(info.substr(from + 12 + after + 2));
    return {start * 2048, count * 2048};
}

// A collapse that a crash stopped may leave the movie file, behind the first removed sector, in
// any mix of before and after; the journal's copy of the data behind is written over it all the
// same. The tool is killed as it is about to collapse, and the movie file is then changed as a
// stopped collapse could leave it.
class CollapseLeftover : public InterruptedDeletion {};

TEST_P(CollapseLeftover, IsOverwrittenByTheRecovery)
{
    if (!CanTrace())
        GTEST_SKIP() << "strace is not available or may not trace";
    if (!FileSystemCollapses(m_scratch.path()))
        GTEST_SKIP() << "the file system takes nothing out of a file in place";
    // Named values rather than a structured binding: the lambdas below capture them.
    const auto vob = VobBytes(m_pristine, GetParam().program);
    const auto cut = vob.first, removed = vob.second;
    ASSERT_GT(removed, 4096u);
    struct Leftover {
        const char* name;
        std::function<bool(const fs::path&)> leave;
    };
    const Leftover leftovers[] = {
        {"as it was", [](const fs::path&) { return true; }},
        {"collapsed whole", [&](const fs::path& movie) { return CollapseFile(movie, cut, removed); }},
        {"collapsed by a block", [&](const fs::path& movie) { return CollapseFile(movie, cut, 4096); }},
        {"zeros behind the cut",
         [&](const fs::path& movie) {
             std::fstream file(movie, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(static_cast<std::streamoff>(cut));
             const std::string zeros(fs::file_size(movie) - cut, '\0');
             return static_cast<bool>(file.write(zeros.data(), static_cast<std::streamsize>(zeros.size())));
         }},
        {"cut at the first removed sector",
         [&](const fs::path& movie) {
             fs::resize_file(movie, cut);
             return true;
         }},
    };
    for (const Leftover& leftover : leftovers) {
        Fresh();
        const ProcessResult run = RunInjected("fallocate", "signal=KILL", 1);
        ASSERT_NE(run.status, 0) << "the deletion was not killed at its collapse";
        ASSERT_TRUE(fs::exists(fs::path(m_work) / "DVD_RTAV/RTAV_EDIT.JNL"));
        ASSERT_TRUE(leftover.leave(fs::path(m_work) / "DVD_RTAV/VR_MOVIE.VRO")) << leftover.name;
        EXPECT_TRUE(ExpectBeforeOrAfter(leftover.name)) << leftover.name << ": the deletion was not completed";
    }
}

const InterruptedCase kOnWholeBlocks{"OneNearTheEndOnWholeBlocks", false, 3};

INSTANTIATE_TEST_SUITE_P(Deleting, InterruptedDeletion,
                         ::testing::Values(InterruptedCase{"TheWholeFileCopied", false, 2}, kOnWholeBlocks,
                                           InterruptedCase{"OneNearTheEndBehindAnOddVob", true, 3}),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Deleting, CollapseLeftover, ::testing::Values(kOnWholeBlocks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tooltest

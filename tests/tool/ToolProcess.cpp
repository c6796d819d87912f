#include "ToolProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>
#include <cerrno>
#include <stdexcept>

#include <gtest/gtest.h>

#include "VroCheck.h"

namespace tooltest {

namespace {

std::vector<char*> ArgumentVector(const std::vector<std::string>& argv)
{
    std::vector<char*> pointers;
    for (const std::string& arg : argv)
        pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

[[noreturn]] void ExecOrDie(const std::vector<std::string>& argv)
{
#ifdef RTAV_TOOL_LIBRARY_PATH
    // Under AddressSanitizer, dlopen is called from the sanitizer's runtime, whose search path
    // lacks the library's own folder, where the components are.
    setenv("LD_LIBRARY_PATH", RTAV_TOOL_LIBRARY_PATH, 1);
#endif
    std::vector<char*> pointers = ArgumentVector(argv);
    execv(pointers[0], pointers.data());
    _exit(127);
}

int WaitStatus(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads the descriptors until every one is at its end (a terminal reports EIO instead).
void Drain(std::vector<std::pair<int, std::string*>> sources)
{
    while (!sources.empty()) {
        std::vector<pollfd> fds;
        for (auto& [fd, text] : sources)
            fds.push_back({fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("poll failed");
        }
        for (size_t i = fds.size(); i-- > 0;) {
            if (fds[i].revents == 0)
                continue;
            std::array<char, 4096> buffer;
            const ssize_t n = read(fds[i].fd, buffer.data(), buffer.size());
            if (n > 0) {
                sources[i].second->append(buffer.data(), static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(sources[i].first);
                sources.erase(sources.begin() + static_cast<long>(i));
            }
        }
    }
}

struct Child {
    pid_t pid = -1;
    int out = -1;  // read ends of the child's standard output and error
    int err = -1;
};

// Starts argv[0] with standard input from /dev/null and both outputs on pipes; prepare gets the
// standard error pipe's two ends before the start, inChild runs in the child before the exec.
Child Start(const std::vector<std::string>& argv, const std::function<void(int, int)>& prepare = {},
            const std::function<void()>& inChild = {})
{
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        throw std::runtime_error("pipe failed");
    if (prepare)
        prepare(err[0], err[1]);
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (inChild)
            inChild();
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        for (int fd : {out[0], out[1], err[0], err[1], null})
            close(fd);
        ExecOrDie(argv);
    }
    close(out[1]);
    close(err[1]);
    return {pid, out[0], err[0]};
}

ProcessResult Finish(const Child& child)
{
    ProcessResult result;
    Drain({{child.out, &result.out}, {child.err, &result.err}});
    result.status = WaitStatus(child.pid);
    return result;
}

// Fills the pipe's buffer but for `room` bytes; returns how many bytes it holds. The buffer is
// made of pages: with one page taken out and put back short by `room`, the writes that fit are
// added to that page, and the first that does not blocks.
size_t FillPipe(int readEnd, int writeEnd, size_t room)
{
    constexpr size_t kPage = 4096;
    const int flags = fcntl(writeEnd, F_GETFL);
    fcntl(writeEnd, F_SETFL, flags | O_NONBLOCK);
    const std::string filler(kPage, '.');
    size_t filled = 0;
    for (ssize_t n; (n = write(writeEnd, filler.data(), filler.size())) > 0;)
        filled += static_cast<size_t>(n);
    if (room > 0 && room < kPage) {
        std::string page(kPage, '\0');
        if (read(readEnd, page.data(), kPage) != static_cast<ssize_t>(kPage) ||
            write(writeEnd, filler.data(), kPage - room) != static_cast<ssize_t>(kPage - room))
            throw std::runtime_error("cannot leave room in the pipe");
        filled -= room;
    }
    fcntl(writeEnd, F_SETFL, flags);
    return filled;
}

// Waits until the process sleeps in a pipe write, as the kernel reports it ("0" while it runs);
// where the kernel does not tell, the time-out is long enough for the child to get there.
void WaitForBlockedWrite(pid_t pid)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(5);
    const std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
    for (std::string where; steady_clock::now() < deadline; std::this_thread::sleep_for(milliseconds(5))) {
        std::ifstream in(wchan);
        if (in >> where && where.find("pipe_write") != std::string::npos)
            return;
    }
}

// The read position of the child's descriptors open on `path` that is furthest in, or -1.
int64_t ReadPosition(pid_t pid, const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code ec;
    int64_t furthest = -1;
    for (const auto& fd : fs::directory_iterator(proc + "/fd", ec)) {
        if (fs::read_symlink(fd.path(), ec) != path)
            continue;
        std::ifstream info(proc + "/fdinfo/" + fd.path().filename().string());
        std::string key;
        int64_t position = -1;
        if (info >> key >> position && key == "pos:")
            furthest = std::max(furthest, position);
    }
    return furthest;
}

}  // namespace

ProcessResult RunAndSignalWhileReading(const std::vector<std::string>& argv, const std::filesystem::path& path,
                                       int64_t from, int64_t to, int signal, std::chrono::seconds limit)
{
    using namespace std::chrono;
    const std::filesystem::path file = std::filesystem::canonical(path);
    const Child child = Start(argv);
    std::atomic<bool> ended{false};
    std::thread watchdog([&] {
        const auto deadline = steady_clock::now() + limit;
        bool signalled = false;
        for (; !ended && steady_clock::now() < deadline; std::this_thread::sleep_for(milliseconds(2))) {
            const int64_t position = signalled ? -1 : ReadPosition(child.pid, file);
            if (position >= from && position <= to) {
                kill(child.pid, signal);
                signalled = true;
            }
        }
        if (!ended)
            kill(child.pid, SIGKILL);
    });
    ProcessResult result;
    Drain({{child.out, &result.out}, {child.err, &result.err}});
    ended = true;
    watchdog.join();
    result.status = WaitStatus(child.pid);
    return result;
}

ProcessResult RunProcess(const std::vector<std::string>& argv) { return Finish(Start(argv)); }

ProcessResult RunOnTerminal(const std::vector<std::string>& argv)
{
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0)
        throw std::runtime_error("forkpty failed");
    if (pid == 0)
        ExecOrDie(argv);
    ProcessResult result;
    Drain({{terminal, &result.out}});
    result.status = WaitStatus(pid);
    return result;
}

namespace {

ProcessResult RunBlockedAtMessage(const std::vector<std::string>& argv, size_t before,
                                  const std::function<void(pid_t)>& whileBlocked)
{
    size_t filled = 0;
    const Child child = Start(argv, [&](int readEnd, int writeEnd) { filled = FillPipe(readEnd, writeEnd, before); });
    WaitForBlockedWrite(child.pid);
    whileBlocked(child.pid);
    ProcessResult result = Finish(child);
    result.err.erase(0, filled);
    return result;
}

}  // namespace

ProcessResult RunBlockedAtFirstMessage(const std::vector<std::string>& argv,
                                       const std::function<void(pid_t)>& whileBlocked)
{
    return RunBlockedAtMessage(argv, 0, whileBlocked);
}

ProcessResult RunAndSignalAtMessage(const std::vector<std::string>& argv, int signal, size_t before)
{
    return RunBlockedAtMessage(argv, before, [signal](pid_t pid) { kill(pid, signal); });
}

ProcessResult RunAndSignalAtFirstMessage(const std::vector<std::string>& argv, int signal)
{
    return RunAndSignalAtMessage(argv, signal, 0);
}

ProcessResult RunWithFileSizeLimit(const std::vector<std::string>& argv, uint64_t bytes)
{
    return Finish(Start(argv, {}, [bytes] {
        const rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(126);
    }));
}

std::string RtavPath() { return RTAV_TOOL_PATH; }

std::string Fixture(const std::string& name) { return std::string(RTAV_TOOL_TEST_DATA) + "/" + name; }

ProcessResult RunRtav(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{RtavPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult result = RunProcess(argv);
    ExpectWrittenRecordingClean(args, result);
    return result;
}

int DecodedFrames(const std::string& path, bool videoOnly)
{
    // The programs are found on the search path, as a shell finds them.
    std::vector<std::string> decode{"/usr/bin/env", "ffmpeg", "-v", "error", "-i", path};
    if (videoOnly)
        decode.insert(decode.end(), {"-map", "0:v:0"});
    decode.insert(decode.end(), {"-f", "null", "-"});
    const ProcessResult decoded = RunProcess(decode);
    if (decoded.status != 0 || !decoded.out.empty() || !decoded.err.empty())
        return -1;
    const ProcessResult counted = RunProcess({"/usr/bin/env", "ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                              "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path});
    return counted.status == 0 && !counted.out.empty() ? std::stoi(counted.out) : -1;
}

ProcessResult InstallInto(const std::filesystem::path& prefix)
{
    return RunProcess({RTAV_CMAKE, "--install", RTAV_BINARY_DIR, "--prefix", prefix.string()});
}

void ExpectCheckerClean(const std::filesystem::path& folder)
{
    const VroCheck::Report report = VroCheck::CheckPath(folder);
    EXPECT_TRUE(report.ok()) << "the checker's findings in " << folder.string() << ":\n" << report.Describe();
}

void ExpectWrittenRecordingClean(const std::vector<std::string>& args, const ProcessResult& result)
{
    static const std::vector<std::string> kWriters{"record", "delete-cell", "delete-program", "delete-playlist",
                                                   "repair", "rename"};
    // Commands in groups name the folder after their subcommand; `playlist show` writes nothing.
    static const std::vector<std::string> kGroups{"playlist", "entry"};
    auto listed = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    const bool grouped = !args.empty() && listed(kGroups, args[0]);
    const size_t at = grouped ? 2 : 1;
    if (result.status != 0 || args.size() <= at || !(grouped ? args[1] != "show" : listed(kWriters, args[0])))
        return;
    // The checker reads the names the tool writes; other path forms are the tool's own tests'.
    const std::filesystem::path folder(args[at]);
    if (std::filesystem::exists(folder / "DVD_RTAV"))
        ExpectCheckerClean(folder);
}

}  // namespace tooltest

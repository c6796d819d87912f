#include "ToolProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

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

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv)
{
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        ExecOrDie(argv);
    }
    close(out[1]);
    close(err[1]);
    ProcessResult result;
    Drain({{out[0], &result.out}, {err[0], &result.err}});
    result.status = WaitStatus(pid);
    return result;
}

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

std::string RtavPath() { return RTAV_TOOL_PATH; }

std::string Fixture(const std::string& name) { return std::string(RTAV_TOOL_TEST_DATA) + "/" + name; }

ProcessResult RunRtav(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{RtavPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv);
}

ScratchFolder::ScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "rtav-tool-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace tooltest

// A fresh temporary folder, removed with everything in it afterwards, and the tests' shared
// helpers for files and commands (commands on POSIX only: the Windows build runs the
// platform tests, which need none).
#pragma once

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <process.h>
#else
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// Named after the running test (or "rtav" outside one, as for a suite's shared folder), the
// process and a count, so that any number of folders, in one test or in several processes, never
// share a path.
class TestFolder {
public:
    TestFolder()
    {
        static std::atomic<unsigned> made{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "rtav";
        for (char& c : name)
            if (c == '/')
                c = '_';
        m_path = std::filesystem::temp_directory_path() /
                 ("rtav-" + name + "-" + std::to_string(ProcessId()) + "-" + std::to_string(made++));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TestFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::wstring wide() const { return m_path.wstring(); }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
#if defined(_WIN32)
    static int ProcessId() { return ::_getpid(); }
#else
    static int ProcessId() { return ::getpid(); }
#endif
    std::filesystem::path m_path;
};

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void AppendBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Bytes 0, 1, 2 ... (mod 251) from `start` on, so that any misplaced byte shows.
inline std::vector<uint8_t> Pattern(size_t size, size_t start = 0)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((start + i) % 251);
    return bytes;
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file's bytes as text (what a tool wrote, say).
inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fixture of tests/data ($RTAV_TEST_DATA, set by the test registration).
inline std::filesystem::path TestData(const std::string& name)
{
    const char* dir = std::getenv("RTAV_TEST_DATA");
    if (!dir)
        throw std::runtime_error("RTAV_TEST_DATA is not set");
    return std::filesystem::path(dir) / name;
}

#if !defined(_WIN32)
// Runs a shell command; its exit status (-1 when it did not exit) and what it printed on stdout
// (add "2>&1" to the command for stderr as well).
struct CommandResult {
    int status = -1;
    std::string output;
};
inline CommandResult RunCommand(const std::string& command)
{
    CommandResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Lets the process write files only up to `bytes` for its lifetime: a write beyond fails with
// EFBIG (SIGXFSZ is ignored meanwhile), as on a file system that has run out of room.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(uint64_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// Runs `call` in a child process under a ScopedFileSizeLimit of `bytes`, so that the limit and
// whatever the call leaves in memory end with the child; the call's code (-1 when the child
// gave none).
inline int CodeUnderFileSizeLimit(uint64_t bytes, const std::function<int()>& call)
{
    int answer[2];
    if (::pipe(answer) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = -1;
        {
            const ScopedFileSizeLimit limit(bytes);
            code = call();
        }
        (void)!::write(answer[1], &code, sizeof code);
        ::_exit(0);
    }
    ::close(answer[1]);
    int code = -1;
    if (pid < 0 || ::read(answer[0], &code, sizeof code) != sizeof code)
        code = -1;
    ::close(answer[0]);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return code;
}

inline bool HaveFfmpeg() { return RunCommand("ffmpeg -version >/dev/null && ffprobe -version >/dev/null").status == 0; }
#endif

// Runs the built rtav (or any program) as a child process and collects what it printed.
#pragma once

#include <chrono>
#include <cstdint>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestFolder.h"

namespace tooltest {

struct ProcessResult {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;  // standard output (on a terminal run: everything the terminal showed)
    std::string err;  // standard error (empty on a terminal run)
};

// Runs argv[0] with standard input from /dev/null.
ProcessResult RunProcess(const std::vector<std::string>& argv);

// Runs with standard output and standard error on one pseudo-terminal.
ProcessResult RunOnTerminal(const std::vector<std::string>& argv);

// Runs with a standard error pipe that is full from the start, so that the child blocks at its
// first message; runs `whileBlocked` with the child's process id there, then collects its output
// as RunProcess does.
ProcessResult RunBlockedAtFirstMessage(const std::vector<std::string>& argv,
                                       const std::function<void(pid_t)>& whileBlocked);

// RunBlockedAtFirstMessage, sending the child the signal where it blocks.
ProcessResult RunAndSignalAtFirstMessage(const std::vector<std::string>& argv, int signal);
// The same, with room in the pipe for the first `before` bytes the child writes to standard
// error: it blocks at the first message that does not fit.
ProcessResult RunAndSignalAtMessage(const std::vector<std::string>& argv, int signal, size_t before);

// Runs as RunProcess does, with no file of the child allowed to grow past `bytes` (RLIMIT_FSIZE,
// as `ulimit -f` sets it).
ProcessResult RunWithFileSizeLimit(const std::vector<std::string>& argv, uint64_t bytes);

// Runs argv[0] as RunProcess does; once the child's descriptor open on `path` reads between
// `from` and `to` (as /proc tells), sends it the signal. A child still running `limit` after its
// start is killed (status 128 + SIGKILL).
ProcessResult RunAndSignalWhileReading(const std::vector<std::string>& argv, const std::filesystem::path& path,
                                       int64_t from, int64_t to, int signal, std::chrono::seconds limit);

// The built tool and a fixture of tests/data, by the paths the build gave.
std::string RtavPath();
std::string Fixture(const std::string& name);

// The built tool with `args`; a recording it writes goes through the structural checker.
ProcessResult RunRtav(const std::vector<std::string>& args);

// Frames ffmpeg decodes from a file's video, or -1 when it reports any error in any stream (in the
// video alone with `videoOnly`).
int DecodedFrames(const std::string& path, bool videoOnly = false);

// `cmake --install` of this build into prefix.
ProcessResult InstallInto(const std::filesystem::path& prefix);

// The structural checker's reading of the recording in `folder` (a DVD_RTAV folder or the one
// holding it), its replay of the decoder buffers included: a failure of the test with the
// checker's report when it finds any violation. Notes (a leftover of an interrupted write) are
// no violation.
void ExpectCheckerClean(const std::filesystem::path& folder);

// ExpectCheckerClean on the folder that `args` (a command of the tool, without the program)
// name, when the command writes a recording and `result` says it succeeded. RunRtav does it
// after every command.
void ExpectWrittenRecordingClean(const std::vector<std::string>& args, const ProcessResult& result);

}  // namespace tooltest

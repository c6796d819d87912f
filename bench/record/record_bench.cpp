// Records one program-stream file into a fresh folder, in a child process, and prints the wall
// time and the child's peak resident memory. Also times `cp` and `ffmpeg -c copy -f dvd` of the
// same source in the same run, so that the three can be compared.
//   record_bench SOURCE WORKDIR
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "rtav/rtav.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int Record(const fs::path& source, const fs::path& destination)
{
    RtavHandle h = nullptr;
    if (int rc = RtavCreate(&h))
        return rc;
    const std::wstring path = source.wstring();
    const RtavPsFileSource record{path.c_str()};
    const RtavProgramInfo program{sizeof program, "bench", nullptr};
    const RtavSourceInfo info{sizeof info, RTAV_SOURCE_PS_FILE, &record, 0, 0, nullptr};
    const RtavManufacturerInfo maker{sizeof maker, "BENCH", 5, nullptr, 0};
    int rc = RtavAddProgram(h, &program, &info);
    if (rc == 0)
        rc = RtavWrite(h, &maker, destination.wstring().c_str(), nullptr, 0);
    RtavDestroy(h);
    return rc;
}

struct Run {
    double seconds = 0;
    long peakKiB = 0;
    int status = 0;
};

// Runs `work` in a child process: its wall time, peak memory and exit status.
template <class Work>
Run InChild(Work work)
{
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0)
        _exit(work());
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

Run Shell(const std::string& command)
{
    return InChild([&] { return std::system(command.c_str()) == 0 ? 0 : 1; });
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: record_bench SOURCE WORKDIR\n");
        return 2;
    }
    const fs::path source = argv[1], work = argv[2];
    fs::remove_all(work);
    fs::create_directories(work / "rtav");
    // Warm the page cache so that every contender reads the source from memory.
    Shell("cat '" + source.string() + "' > /dev/null");

    // Each contender starts with no dirty pages of another one waiting to be written back.
    Shell("sync");
    const Run cp = Shell("cp '" + source.string() + "' '" + (work / "copy.mpg").string() + "'");
    Shell("sync");
    const Run ffmpeg = Shell("ffmpeg -v error -y -i '" + source.string() + "' -map 0:v -map 0:a -c copy -f dvd '" +
                             (work / "ffmpeg.vob").string() + "'");
    Shell("sync");
    const Run rtav = InChild([&] { return Record(source, work / "rtav"); });
    if (rtav.status != 0) {
        std::fprintf(stderr, "recording failed: 0x%X\n", static_cast<unsigned>(rtav.status));
        return 1;
    }
    const double mb = static_cast<double>(fs::file_size(source)) / 1e6;
    std::printf("source %.1f MB\n", mb);
    std::printf("%-8s %9s %10s\n", "", "seconds", "MB/s");
    std::printf("%-8s %9.3f %10.0f\n", "cp", cp.seconds, mb / cp.seconds);
    std::printf("%-8s %9.3f %10.0f\n", "ffmpeg", ffmpeg.seconds, mb / ffmpeg.seconds);
    std::printf("%-8s %9.3f %10.0f   peak memory %.1f MB\n", "rtav", rtav.seconds, mb / rtav.seconds,
                static_cast<double>(rtav.peakKiB) / 1024);
    std::printf("rtav / cp = %.2f (target <= 2), rtav / ffmpeg = %.2f (target <= 0.33)\n", rtav.seconds / cp.seconds,
                rtav.seconds / ffmpeg.seconds);
    fs::remove_all(work);
    return 0;
}

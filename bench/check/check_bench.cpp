// Times `rtav check DIR` against `cat DIR/DVD_RTAV/VR_MOVIE.VRO > /dev/null`, alternating, each
// run in a child process, and prints the medians, their ratio and the check's peak memory.
//   check_bench RTAV DIR [RUNS]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Run {
    double seconds = 0;
    long peakKiB = 0;
    bool ok = false;
};

// Runs `argv` with stdout to /dev/null: wall time, peak resident memory, success.
Run Spawn(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (!std::freopen("/dev/null", "w", stdout))
            _exit(127);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: check_bench RTAV DIR [RUNS]\n");
        return 2;
    }
    const std::string rtav = argv[1], dir = argv[2];
    const int runs = argc == 4 ? std::atoi(argv[3]) : 7;
    const fs::path movie = fs::path(dir) / "DVD_RTAV" / "VR_MOVIE.VRO";
    const std::vector<std::string> cat = {"sh", "-c", "cat \"$0\" > /dev/null", movie.string()};
    const std::vector<std::string> check = {rtav, "check", dir};
    Spawn(cat);  // the page cache holds the file for every run
    std::vector<double> cats, checks;
    long peakKiB = 0;
    for (int i = 0; i < runs; ++i) {
        const Run c = Spawn(cat);
        const Run k = Spawn(check);
        if (!c.ok || !k.ok) {
            std::fprintf(stderr, "%s failed\n", c.ok ? "rtav check" : "cat");
            return 1;
        }
        cats.push_back(c.seconds);
        checks.push_back(k.seconds);
        peakKiB = std::max(peakKiB, k.peakKiB);
    }
    const double mb = static_cast<double>(fs::file_size(movie)) / 1e6;
    const double catMedian = Median(cats), checkMedian = Median(checks);
    std::printf("VR_MOVIE.VRO %.1f MB, %d runs each, alternating\n", mb, runs);
    std::printf("%-12s %9s %10s\n", "", "median s", "MB/s");
    std::printf("%-12s %9.3f %10.0f\n", "cat", catMedian, mb / catMedian);
    std::printf("%-12s %9.3f %10.0f   peak memory %.1f MB\n", "rtav check", checkMedian, mb / checkMedian,
                static_cast<double>(peakKiB) / 1024);
    std::printf("rtav check / cat = %.2f (target <= 2)\n", checkMedian / catMedian);
    return 0;
}

// rtav-vrocheck DIR|FILE: checks a DVD_RTAV folder (or the folder holding one) or a bare movie
// stream, and prints every violation with its pack number. Exit status 0 when there is none.
#include <cstdio>
#include <cstring>

#include "VroCheck.h"

int main(int argc, char** argv)
{
    if (argc != 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        std::fprintf(argc == 2 ? stdout : stderr,
                     "usage: rtav-vrocheck DIR|FILE\n"
                     "  DIR   a DVD_RTAV folder, or a folder holding one: VR_MOVIE.VRO against VR_MANGR.IFO\n"
                     "  FILE  a movie stream (VRO or VOB) on its own\n"
                     "Checks packs, SCR order, RDI packs at VOBU starts and the decoder buffers.\n");
        return argc == 2 ? 0 : 2;
    }
    const VroCheck::Report report = VroCheck::CheckPath(argv[1]);
    std::fputs(report.Describe().c_str(), stdout);
    std::printf("%llu packs, %zu VOBUs: %s\n", static_cast<unsigned long long>(report.packs), report.vobus.size(),
                report.ok() ? "ok" : "violations found");
    return report.ok() ? 0 : 1;
}

#include <csignal>

#include "Commands.h"

int main(int argc, char** argv)
{
    // Past a file-size limit (`ulimit -f`) a write fails and is reported like a full disk,
    // instead of killing the tool in the middle of it.
    std::signal(SIGXFSZ, SIG_IGN);
    return rtavtool::RunTool(argc, argv);
}

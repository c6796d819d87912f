#include "EsTestSupport.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

std::string FixturePath(const std::string& name)
{
    const char* folder = std::getenv("RTAV_TEST_DATA");
    return std::string(folder ? folder : "tests/data") + "/" + name;
}

Bytes ReadFixture(const std::string& name)
{
    std::ifstream in(FixturePath(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string RunCommand(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    if (!pipe)
        return output;
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        output.append(buffer, n);
    return output;
}

bool HaveFfmpeg()
{
    static const bool have = std::system("ffmpeg -version >/dev/null 2>&1 && ffprobe -version >/dev/null 2>&1") == 0;
    return have;
}

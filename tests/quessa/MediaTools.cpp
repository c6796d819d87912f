#include "MediaTools.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "TestFolder.h"

namespace media {
namespace {

std::string RunCapture(const std::string& command)
{
    CommandResult result = RunCommand(command);
    if (result.status != 0)
        throw std::runtime_error("failed: " + command);
    return std::move(result.output);
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

std::string TestDataPath(const std::string& name) { return TestData(name).string(); }

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool HaveTool(const char* name)
{
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

std::map<std::string, std::string> Probe(const std::string& path, const std::string& args)
{
    std::map<std::string, std::string> report;
    std::istringstream lines(RunCapture("ffprobe -v error -of flat -show_format -show_streams " + args + " " + Quoted(path)));
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"')
            value = value.substr(1, value.size() - 2);
        report[line.substr(0, eq)] = value;
    }
    return report;
}

std::vector<uint8_t> FfmpegOutput(const std::string& path, const std::string& command)
{
    const std::string out = RunCapture("ffmpeg -v error -i " + Quoted(path) + " " + command + " -");
    return {out.begin(), out.end()};
}

std::vector<StampedPacket> ProbeStampedPackets(const std::string& path, const std::string& streamSelector)
{
    std::vector<StampedPacket> packets;
    std::istringstream lines(RunCapture("ffprobe -v error -select_streams " + streamSelector +
                                        " -show_entries packet=pts,dts,pos -of csv=p=0 " + Quoted(path)));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string pts, dts, pos;
        std::getline(fields, pts, ',');
        std::getline(fields, dts, ',');
        std::getline(fields, pos, ',');
        if (pos == "N/A" || pos.empty())
            continue;
        packets.push_back({pts == "N/A" ? INT64_MAX : std::stoll(pts), dts == "N/A" ? INT64_MAX : std::stoll(dts)});
    }
    return packets;
}

}  // namespace media

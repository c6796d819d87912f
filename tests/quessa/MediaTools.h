// Test helpers around the fixtures: reading files, and asking ffprobe and ffmpeg about them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace media {

std::string TestDataPath(const std::string& name);
std::vector<uint8_t> ReadWholeFile(const std::string& path);

bool HaveTool(const char* name);

// ffprobe's report on `path` in its "flat" form (streams.stream.0.width=720 ...), with quotes
// removed; `args` are extra options.
std::map<std::string, std::string> Probe(const std::string& path, const std::string& args = "");

// The bytes ffmpeg writes for `command` (everything between "ffmpeg -i path" and the output,
// which goes to standard output).
std::vector<uint8_t> FfmpegOutput(const std::string& path, const std::string& command);

// One PES packet with a time stamp as ffprobe reports it (the parsed packets that kept their
// file position are the ones that started with a PES time stamp).
struct StampedPacket {
    int64_t pts;
    int64_t dts;
    friend bool operator==(const StampedPacket&, const StampedPacket&) = default;
    friend auto operator<=>(const StampedPacket&, const StampedPacket&) = default;
};
std::vector<StampedPacket> ProbeStampedPackets(const std::string& path, const std::string& streamSelector);

}  // namespace media

// The structural checker of written movie streams: pack layout, SCR order, RDI packs at VOBU
// starts, a replay of the decoder-buffer model, and for a DVD_RTAV folder the agreement of the
// stream with the time maps and VOB times of VR_MANGR.IFO. Every violation names its pack.
//
// An independent oracle: the checker keeps its own readers of the elementary-stream headers (MPEG
// audio, AC-3, the sequence header) and their tables on purpose, rather than the ones in
// src/format that the writer and the parser share, so that a fault there is not confirmed here.
// It shares only the program-stream container's layout (pack fields, time-stamp codecs) and the
// byte reader. Its readers also accept more than the writer does (MPEG-2.5 audio, for one).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace VroCheck {

struct Violation {
    uint64_t pack;  // from the first pack of the range checked
    std::string message;
};

// One VOBU as measured in the bytes.
struct VobuInfo {
    uint32_t firstPack = 0;  // from the VOB's first pack
    uint32_t packs = 0;
    int64_t startPts = -1;        // 27 MHz, the smallest picture PTS (-1: no picture)
    int64_t rdiStartPtm = -1;     // VOBU_S_PTM of its RDI pack, 27 MHz
    uint8_t firstIntraEnd = 0;    // packs through the first I picture's last byte, RDI = 1; 255 when more
};

// What one elementary stream carried.
struct StreamInfo {
    uint64_t bytes = 0;
    std::vector<uint64_t> unitSizes;  // video and MPEG audio: bytes per unit; private streams: per stamped group
};

struct Report {
    std::vector<Violation> violations;
    // What breaks no rule but is worth telling: bytes behind the last VOB that an interrupted
    // write left (the next write cuts them).
    std::vector<Violation> notes;
    std::vector<VobuInfo> vobus;
    std::map<uint32_t, StreamInfo> streams;  // key: stream id, or 0xBD00 | sub-stream id
    uint64_t packs = 0;
    int64_t minVideoPts = -1;
    int64_t maxVideoPts = -1;
    std::vector<uint8_t> video;  // the video elementary stream, when asked for

    bool ok() const { return violations.empty(); }
    std::string Describe() const;
};

struct Options {
    // Decoder buffer sizes by stream key; streams not named use the system header's bounds.
    std::map<uint32_t, uint32_t> bufferSizes;
    bool keepVideo = false;
};

constexpr uint32_t PrivateKey(uint8_t subStreamId) { return 0xBD00u | subStreamId; }

// One VOB (or a bare movie file holding one): packs from its first byte.
Report CheckVob(std::span<const uint8_t> bytes, const Options& options = {});

// A DVD_RTAV folder: every VOB of VR_MOVIE.VRO against VR_MANGR.IFO.
Report CheckRecording(const std::filesystem::path& folder, const Options& options = {});
// The same over the two files' bytes.
Report CheckRecording(std::span<const uint8_t> ifo, std::span<const uint8_t> movie, const Options& options = {});

// A folder (DVD_RTAV, or one holding it) or a movie file, as the command takes it.
Report CheckPath(const std::filesystem::path& path, const Options& options = {});

}  // namespace VroCheck

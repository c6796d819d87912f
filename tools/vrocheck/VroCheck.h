// The structural checker of written movie streams: pack layout, SCR order, RDI packs at VOBU
// starts, a replay of the system target decoder (every byte's arrival at the mux rate, every
// access unit's removal at its decoding time, overflow and underflow with their amounts), and
// for a DVD_RTAV folder the agreement of the stream with the time maps and VOB times of
// VR_MANGR.IFO. Every violation names its pack. Scrambled (copy-protected) packs are counted
// and reported as such; their contents are not read.
//
// An independent oracle: the checker keeps its own readers of the elementary-stream headers (MPEG
// audio, AC-3, LPCM, the picture start codes), their tables and its own decoder-buffer model on
// purpose, rather than the ones in src/format and the multiplexer that the writer and the parser
// share, so that a fault there is not confirmed here. It shares only the program-stream
// container's layout (pack fields, time-stamp codecs) and the byte reader. Its readers also
// accept more than the writer does (MPEG-2.5 audio, for one).
//
// It streams: a movie file is read VOB by VOB in pieces of a bounded size, so the memory it needs
// does not grow with the movie file (only with the management file's VOBU entries). Each VOB is
// read twice at once, on threads and through readers of their own: by the format's check and by
// the VOBU policy's, which goes on to the next VOB without waiting for the format's.
#pragma once

#include <cstddef>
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
    std::vector<uint64_t> unitSizes;  // bytes per access unit, when asked for
};

struct Report {
    // The first violations of each kind (kinds differ in their words, not their numbers); the
    // rest are only counted, so that a damaged file of any size gives a report of bounded size.
    static constexpr size_t kKeptPerKind = 50;
    std::vector<Violation> violations;
    uint64_t unlistedViolations = 0;
    // A kind of violation: its first, as listed, and how many there are, listed or not.
    struct Kind {
        size_t first;  // index into violations
        uint64_t count;
    };
    // What breaks no rule but is worth telling: bytes behind the last VOB that an interrupted
    // write left (the next write cuts them).
    std::vector<Violation> notes;
    std::vector<VobuInfo> vobus;
    std::map<uint32_t, StreamInfo> streams;  // key: stream id, or 0xBD00 | sub-stream id
    uint64_t packs = 0;
    size_t vobCount = 0;  // the VOBs the management information describes, for a recording
    int64_t minVideoPts = -1;
    int64_t maxVideoPts = -1;
    std::vector<uint8_t> video;  // the video elementary stream, when asked for
    std::map<uint8_t, uint64_t> scrambledPacks;  // by PES stream id
    size_t largestRead = 0;  // the most bytes of a movie file held at once, by both readings

    bool ok() const { return violations.empty(); }
    uint64_t ViolationCount() const { return violations.size() + unlistedViolations; }
    void Violate(uint64_t pack, std::string message);
    // Takes in the violations of a part checked on its own (a VOB): their packs counted from
    // `firstPack`, their messages behind `prefix`, the counts of the unlisted ones by kind kept.
    void AddViolations(const Report& part, uint64_t firstPack, const std::string& prefix);
    // The kinds, in the order of their first violations.
    std::vector<Kind> Kinds() const;
    std::string Describe() const;

private:
    static std::string KindOf(const std::string& message);

    std::map<std::string, uint64_t> m_kinds;
};

struct Options {
    // Decoder buffer sizes by stream key; streams not named use the P-STD fields of their
    // packets, else the system header's bounds.
    std::map<uint32_t, uint32_t> bufferSizes;
    bool keepVideo = false;
    bool keepUnitSizes = false;  // StreamInfo::unitSizes
    size_t readSize = size_t{1} << 19;  // the most bytes of a movie file one read takes
};

// The readings of a VOB at once, each holding a few pieces of it.
constexpr size_t kReadings = 2;

constexpr uint32_t PrivateKey(uint8_t subStreamId) { return 0xBD00u | subStreamId; }

class IPackReader;

// One VOB (or a bare movie file holding one): packs from its first byte.
Report CheckVob(std::span<const uint8_t> bytes, const Options& options = {});
// The same over `length` bytes of `movie` from `offset`, read in pieces of options.readSize
// (and once more through IPackReader::Another, for the VOBU policy).
Report CheckVob(IPackReader& movie, uint64_t offset, uint64_t length, const Options& options = {});

// A DVD_RTAV folder: every VOB of VR_MOVIE.VRO against VR_MANGR.IFO.
Report CheckRecording(const std::filesystem::path& folder, const Options& options = {});
// The same over the recording's two files, under the names they have (vr_mangr.ifo, say).
Report CheckRecording(const std::filesystem::path& ifo, const std::filesystem::path& movie,
                      const Options& options = {});
// The same over the two files' bytes.
Report CheckRecording(std::span<const uint8_t> ifo, std::span<const uint8_t> movie, const Options& options = {});

// A folder (DVD_RTAV, or one holding it) or a movie file, as the command takes it.
Report CheckPath(const std::filesystem::path& path, const Options& options = {});

}  // namespace VroCheck

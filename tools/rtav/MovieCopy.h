// The sectors of a program or play list copied out of VR_MOVIE.VRO as one program stream. The
// sectors are taken where the recording says they are, and each is checked to be a pack; a
// scrambled program is refused, and damaged sectors end the copy or, with --skip-errors, are
// left out. Unless the recording's own packs are asked for, the pack that opens each VOBU
// becomes a navigation pack, each range's audio is cut to whole frames, and its time stamps
// move by the shift given with it.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "AudioCuts.h"

namespace rtavtool {

struct SectorRange {
    uint64_t first = 0;  // in VR_MOVIE.VRO
    uint64_t count = 0;
};

// The movie file, read in whole sectors.
class MovieFile {
public:
    explicit MovieFile(std::string path);
    ~MovieFile();
    MovieFile(const MovieFile&) = delete;
    MovieFile& operator=(const MovieFile&) = delete;

    const std::string& path() const { return m_path; }

    // Up to `count` sectors from `first` into `buffer`: the number of whole sectors read (fewer at
    // the file's end), or -1 with errno set when the device fails (a damaged disc).
    int64_t Read(uint64_t first, uint64_t count, char* buffer) const;

private:
    std::string m_path;
    int m_fd;
};

// Copies the sectors of one output, every one checked to be a pack. A scrambled pack (a program
// protected against copying) ends the copy, whatever the options: its data cannot be decoded,
// and rtav does not decrypt it. With `skip`, a sector that is no pack or cannot be read is left
// out and one past the file's end is counted, and the copy goes on; without it either ends the
// copy. `what` names the output in messages ("program 2", "play list 1").
class ProgramCopy {
public:
    struct Options {
        bool skipErrors = false;
        bool navigationPacks = true;  // else the recording's packs as they are
        bool wholeAudioFrames = true;  // each range's audio cut to whole frames (AudioCuts)
    };
    ProgramCopy(const MovieFile& movie, std::string what, Options options);

    // Before anything is written: the first sectors of each range, where a protected program's
    // first scrambled pack lies.
    void RefuseScrambled(const std::vector<SectorRange>& ranges) const;

    // `shift`: 27 MHz ticks added to every time stamp of the range's packs.
    void Copy(const SectorRange& range, int64_t shift, std::ostream& out);

    uint64_t copied() const { return m_copied; }  // sectors written

    // What --skip-errors left out, for the warning; empty when nothing was.
    std::string Skipped() const;

private:
    [[noreturn]] void RefuseProtected(uint64_t sector) const;
    std::optional<AudioCuts> PlanAudioCuts(const SectorRange& range) const;
    void CopySector(uint64_t sector, char* bytes, std::ostream& out);
    void CopySectorBySector(uint64_t first, uint64_t count, char* buffer, std::ostream& out);
    void Damaged(uint64_t sector, const std::string& why);
    void PastTheEnd(uint64_t from, uint64_t to);

    const MovieFile& m_movie;
    std::string m_what;
    Options m_options;
    uint64_t m_copied = 0;
    std::vector<SectorRange> m_damaged;
    uint64_t m_damagedCount = 0;
    uint64_t m_pastEnd = 0;
    // Of the range being copied:
    int64_t m_shift = 0;
    uint64_t m_rangeFirst = 0;
    std::optional<AudioCuts> m_audioCuts;
};

}  // namespace rtavtool

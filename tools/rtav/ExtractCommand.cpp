// `rtav extract`: a program's VOBUs copied out of VR_MOVIE.VRO, cell by cell, as one plain
// program stream. The sectors are taken where the recording says they are, and each is checked
// to be a pack; a scrambled program is refused, and damaged sectors end the copy or, with
// --skip-errors, are left out. An output file is written beside its place and renamed into it
// once complete, and never onto a file of the recording, whatever path names it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <iostream>
#include <optional>

#include "Commands.h"
#include "Library.h"
#include "Recording.h"
#include "format/PackInspection.h"

namespace rtavtool {

namespace {

constexpr size_t kCopySectors = 512;

struct SectorRange {
    uint64_t first = 0;  // in VR_MOVIE.VRO
    uint64_t count = 0;
};

// The sector of the VOB (from its first) at which the VOBU holding ptm starts, or ends.
uint64_t VobuBoundary(RtavHandle handle, const Vob& vob, uint64_t ptm, bool end)
{
    uint64_t time = ptm - vob.startPtm;
    RtavVobuRecord vobu{};
    vobu.cbSize = sizeof vobu;
    Check(RtavFindVobu(handle, vob.number, &time, &vobu), "finding the VOBUs of VOB " + std::to_string(vob.number));
    return std::min<uint64_t>(vobu.address + (end ? vobu.size : 0), vob.sectorCount);
}

// The sectors of the VOBUs a movie cell plays: the whole VOB when the cell covers it.
SectorRange CellSectors(RtavHandle handle, const Recording& recording, const Cell& cell)
{
    const Vob* vob = recording.FindVob(cell.vob);
    if (!vob)
        throw ToolError("cell " + std::to_string(cell.number) + " plays VOB " + std::to_string(cell.vob) +
                        ", which the recording does not hold");
    const uint64_t first = cell.startPtm <= vob->startPtm ? 0 : VobuBoundary(handle, *vob, cell.startPtm, false);
    const uint64_t last = cell.endPtm >= vob->endPtm ? vob->sectorCount : VobuBoundary(handle, *vob, cell.endPtm, true);
    return {vob->startSector + first, last > first ? last - first : 0};
}

// The movie file, read in whole sectors.
class MovieFile {
public:
    explicit MovieFile(std::string path) : m_path(std::move(path)), m_fd(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (m_fd < 0)
            throw ToolError("cannot read " + m_path + ": " + std::strerror(errno));
    }
    ~MovieFile() { ::close(m_fd); }
    MovieFile(const MovieFile&) = delete;
    MovieFile& operator=(const MovieFile&) = delete;

    const std::string& path() const { return m_path; }

    // Up to `count` sectors from `first` into `buffer`: the number of whole sectors read (fewer at
    // the file's end), or -1 with errno set when the device fails (a damaged disc).
    int64_t Read(uint64_t first, uint64_t count, char* buffer) const
    {
        const size_t wanted = count * kSectorSize;
        size_t got = 0;
        while (got < wanted) {
            const ssize_t n = ::pread(m_fd, buffer + got, wanted - got, static_cast<off_t>(first * kSectorSize + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            got += static_cast<size_t>(n);
        }
        return static_cast<int64_t>(got / kSectorSize);
    }

private:
    std::string m_path;
    int m_fd;
};

// Copies the sectors of a program from the movie file, every one checked to be a pack. A
// scrambled pack (a program protected against copying) ends the copy, whatever the options: its
// data cannot be decoded, and rtav does not decrypt it. With `skip`, a sector that is no pack or
// cannot be read is left out and one past the file's end is counted, and the copy goes on;
// without it either ends the copy.
class ProgramCopy {
public:
    ProgramCopy(const MovieFile& movie, int program, bool skip) : m_movie(movie), m_program(program), m_skip(skip) {}

    // Before anything is written: the first sectors of each range, where a protected program's
    // first scrambled pack lies.
    void RefuseScrambled(const std::vector<SectorRange>& ranges) const
    {
        constexpr uint64_t kLooked = 64;
        std::vector<char> buffer(kLooked * kSectorSize);
        for (const SectorRange& range : ranges) {
            const int64_t got = m_movie.Read(range.first, std::min(range.count, kLooked), buffer.data());
            for (int64_t i = 0; i < got; ++i)
                if (Inspect(buffer.data() + i * kSectorSize) == Ps::PackState::Scrambled)
                    RefuseProtected(range.first + static_cast<uint64_t>(i));
        }
    }

    void Copy(const SectorRange& range, std::ostream& out)
    {
        std::vector<char> buffer(kCopySectors * kSectorSize);
        for (uint64_t done = 0; done < range.count;) {
            const uint64_t first = range.first + done;
            const uint64_t sectors = std::min<uint64_t>(kCopySectors, range.count - done);
            int64_t got = m_movie.Read(first, sectors, buffer.data());
            if (got < 0) {
                CopySectorBySector(first, sectors, buffer.data(), out);
                done += sectors;
                continue;
            }
            for (int64_t i = 0; i < got; ++i)
                CopySector(first + static_cast<uint64_t>(i), buffer.data() + i * kSectorSize, out);
            if (static_cast<uint64_t>(got) < sectors) {
                PastTheEnd(first + static_cast<uint64_t>(got), range.first + range.count);
                return;
            }
            done += sectors;
        }
    }

    uint64_t copied() const { return m_copied; }

    // What --skip-errors left out, for the warning; empty when nothing was.
    std::string Skipped() const
    {
        std::string text;
        if (!m_damaged.empty()) {
            text = std::to_string(m_damagedCount) + (m_damagedCount == 1 ? " damaged sector" : " damaged sectors") +
                   " left out (sectors";
            for (size_t i = 0; i < m_damaged.size(); ++i) {
                const SectorRange& run = m_damaged[i];
                text += (i == 0 ? " " : ", ") + std::to_string(run.first) +
                        (run.count > 1 ? "-" + std::to_string(run.first + run.count - 1) : "");
            }
            text += " of " + m_movie.path() + ")";
        }
        if (m_pastEnd > 0)
            text += std::string(text.empty() ? "" : "; ") + std::to_string(m_pastEnd) + " sectors past the end of " +
                    m_movie.path() + " missing (the file is cut)";
        return text;
    }

private:
    static Ps::PackState Inspect(const char* sector)
    {
        return Ps::InspectPack({reinterpret_cast<const uint8_t*>(sector), kSectorSize});
    }

    [[noreturn]] void RefuseProtected(uint64_t sector) const
    {
        throw ToolError("program " + std::to_string(m_program) + " is protected against copying: its packs are "
                        "scrambled (the first at sector " + std::to_string(sector) + " of " + m_movie.path() +
                        "), and rtav does not decrypt them; nothing was extracted");
    }

    void CopySector(uint64_t sector, const char* bytes, std::ostream& out)
    {
        switch (Inspect(bytes)) {
        case Ps::PackState::Scrambled: RefuseProtected(sector);
        case Ps::PackState::NotAPack: Damaged(sector, "holds no pack"); return;
        case Ps::PackState::Clear: break;
        }
        if (!out.write(bytes, static_cast<std::streamsize>(kSectorSize)))
            throw ToolError("cannot write the program stream");
        ++m_copied;
    }

    // A piece the device could not read: each sector on its own, so that only the damaged ones
    // are lost.
    void CopySectorBySector(uint64_t first, uint64_t count, char* buffer, std::ostream& out)
    {
        for (uint64_t sector = first; sector < first + count; ++sector) {
            const int64_t got = m_movie.Read(sector, 1, buffer);
            if (got < 0)
                Damaged(sector, std::string("cannot be read: ") + std::strerror(errno));
            else if (got == 0)
                return PastTheEnd(sector, first + count);
            else
                CopySector(sector, buffer, out);
        }
    }

    void Damaged(uint64_t sector, const std::string& why)
    {
        if (!m_skip)
            throw ToolError("sector " + std::to_string(sector) + " of " + m_movie.path() + ", where the recording "
                            "places program " + std::to_string(m_program) + ", " + why +
                            "; give --skip-errors to extract what can be read");
        if (!m_damaged.empty() && m_damaged.back().first + m_damaged.back().count == sector)
            ++m_damaged.back().count;
        else
            m_damaged.push_back({sector, 1});
        ++m_damagedCount;
    }

    void PastTheEnd(uint64_t from, uint64_t to)
    {
        if (!m_skip)
            throw ToolError(m_movie.path() + " ends before sector " + std::to_string(to) +
                            "; give --skip-errors to extract what it holds");
        m_pastEnd += to - from;
    }

    const MovieFile& m_movie;
    int m_program;
    bool m_skip;
    uint64_t m_copied = 0;
    std::vector<SectorRange> m_damaged;
    uint64_t m_damagedCount = 0;
    uint64_t m_pastEnd = 0;
};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Refuses an output that is a file of the recording (through links, hard links or any spelling
// of its path), a folder, or an existing file that --force does not allow to be replaced.
void CheckOutput(const ExtractOptions& options, const RecordingPath& path)
{
    struct stat output {};
    if (::stat(options.output.c_str(), &output) != 0)
        return;  // nothing there yet
    if (S_ISDIR(output.st_mode))
        throw UsageError(options.output + " is a folder; name a file with -o");
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path.folder(), error)) {
        struct stat file {};
        if (::stat(entry.path().c_str(), &file) == 0 && SameFile(file, output))
            throw UsageError("refusing to write onto " + options.output + ": it is " + entry.path().string() +
                             ", a file of the recording");
    }
    if (!options.force)
        throw UsageError(options.output + " exists; give --force to replace it");
}

// A file written under a temporary name beside `path` and renamed over it by Commit; removed
// when it is destroyed uncommitted.
class ReplacingFile {
public:
    explicit ReplacingFile(const std::string& path) : m_path(path), m_temporary(path + ".XXXXXX")
    {
        const int fd = ::mkstemp(m_temporary.data());
        if (fd < 0)
            throw ToolError("cannot create " + m_temporary + ": " + std::strerror(errno));
        // mkstemp makes the file private; the output gets the mode a new file would get.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        const bool moded = ::fchmod(fd, 0666 & ~mask) == 0;
        ::close(fd);
        m_stream.open(m_temporary, std::ios::binary | std::ios::trunc);
        if (!moded || !m_stream)
            throw ToolError("cannot create " + m_temporary);
    }
    ~ReplacingFile()
    {
        if (!m_committed) {
            m_stream.close();
            ::unlink(m_temporary.c_str());
        }
    }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    std::ostream& stream() { return m_stream; }

    // The whole file on the disk first, then under its name.
    void Commit()
    {
        m_stream.close();
        const int fd = ::open(m_temporary.c_str(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!m_stream || !synced || ::rename(m_temporary.c_str(), m_path.c_str()) != 0)
            throw ToolError("cannot write " + m_path + ": " + std::strerror(errno));
        m_committed = true;
    }

private:
    std::string m_path;
    std::string m_temporary;
    std::ofstream m_stream;
    bool m_committed = false;
};

const Program& FindProgram(const Recording& recording, int number)
{
    if (number < 1 || static_cast<size_t>(number) > recording.programs.size())
        throw ToolError("the recording has " + std::to_string(recording.programs.size()) +
                         " programs; there is no program " + std::to_string(number));
    return recording.programs[static_cast<size_t>(number) - 1];
}

}  // namespace

void RunExtract(const ExtractOptions& options)
{
    const bool toStdout = options.output.empty() || options.output == "-";
    if (toStdout && isatty(STDOUT_FILENO))
        throw UsageError("standard output is a terminal; name a file with -o");
    const RecordingPath path(options.folder);
    if (!toStdout)
        CheckOutput(options, path);
    OpenRecording handle(path);
    const std::string moviePath = RecordingFile(handle.get(), RTAV_FILE_MOVIE);
    const Recording recording = ReadRecording(handle.get(), path);
    const Program& program = FindProgram(recording, options.program);

    std::vector<SectorRange> ranges;
    for (const Cell& cell : program.cells)
        if (!cell.still)
            ranges.push_back(CellSectors(handle.get(), recording, cell));

    const MovieFile movie(moviePath);
    ProgramCopy copy(movie, options.program, options.skipErrors);
    copy.RefuseScrambled(ranges);
    // A half-written file would pass for the program: the output gets its name only when whole.
    std::optional<ReplacingFile> file;
    if (!toStdout)
        file.emplace(options.output);
    std::ostream& out = toStdout ? std::cout : file->stream();
    for (const SectorRange& range : ranges)
        copy.Copy(range, out);
    if (!out.flush())
        throw ToolError("cannot write the program stream");
    if (file)
        file->Commit();
    if (const std::string skipped = copy.Skipped(); !skipped.empty())
        std::cerr << "rtav: warning: " << skipped << "; the program stream lacks them\n";
    (toStdout ? std::cerr : std::cout) << "Extracted program " << options.program << ": " << ranges.size()
                                       << (ranges.size() == 1 ? " cell, " : " cells, ") << copy.copied() * kSectorSize
                                       << " bytes" << (toStdout ? "" : " to " + options.output) << "\n";
}

}  // namespace rtavtool

// `rtav extract`: a program's VOBUs copied out of VR_MOVIE.VRO, cell by cell, as one plain
// program stream. The sectors are taken where the recording says they are, and each range is
// checked to start with a pack. An output file is written beside its place and renamed into it
// once complete, and never onto a file of the recording, whatever path names it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include "Commands.h"
#include "Library.h"
#include "Recording.h"

namespace rtavtool {

namespace {

constexpr std::array<uint8_t, 4> kPackStart = {0x00, 0x00, 0x01, 0xBA};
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

void CopySectors(std::ifstream& movie, const SectorRange& range, std::ostream& out)
{
    std::vector<char> buffer(kCopySectors * kSectorSize);
    movie.seekg(static_cast<std::streamoff>(range.first * kSectorSize));
    for (uint64_t done = 0; done < range.count;) {
        const uint64_t sectors = std::min<uint64_t>(kCopySectors, range.count - done);
        const auto bytes = static_cast<std::streamsize>(sectors * kSectorSize);
        if (!movie.read(buffer.data(), bytes))
            throw ToolError("VR_MOVIE.VRO ends before sector " + std::to_string(range.first + range.count));
        if (done == 0 && !std::equal(kPackStart.begin(), kPackStart.end(), reinterpret_cast<uint8_t*>(buffer.data())))
            throw ToolError("VR_MOVIE.VRO holds no pack at sector " + std::to_string(range.first) +
                            ", where the recording places a VOB");
        if (!out.write(buffer.data(), bytes))
            throw ToolError("cannot write the program stream");
        done += sectors;
    }
}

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
    const Recording recording = ReadRecording(handle.get(), path);
    const Program& program = FindProgram(recording, options.program);

    std::vector<SectorRange> ranges;
    for (const Cell& cell : program.cells)
        if (!cell.still)
            ranges.push_back(CellSectors(handle.get(), recording, cell));

    const std::filesystem::path moviePath = path.File("VR_MOVIE.VRO");
    std::ifstream movie(moviePath, std::ios::binary);
    if (!movie)
        throw ToolError("cannot read " + moviePath.string());
    // A half-written file would pass for the program: the output gets its name only when whole.
    std::optional<ReplacingFile> file;
    if (!toStdout)
        file.emplace(options.output);
    std::ostream& out = toStdout ? std::cout : file->stream();
    uint64_t sectors = 0;
    for (const SectorRange& range : ranges) {
        CopySectors(movie, range, out);
        sectors += range.count;
    }
    if (!out.flush())
        throw ToolError("cannot write the program stream");
    if (file)
        file->Commit();
    (toStdout ? std::cerr : std::cout) << "Extracted program " << options.program << ": " << ranges.size()
                                       << (ranges.size() == 1 ? " cell, " : " cells, ") << sectors * kSectorSize
                                       << " bytes" << (toStdout ? "" : " to " + options.output) << "\n";
}

}  // namespace rtavtool

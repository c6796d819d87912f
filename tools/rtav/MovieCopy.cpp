/*
 * Copies sector ranges of a movie file to a stream, one pack at a time, adjusting packs in memory
 * on the way. RefuseScrambled can sample the ranges before any output is written. Copy sets up the
 * state for one range, reads it in large pieces through MovieFile and hands each sector to
 * CopySector; a piece that fails to read goes through CopySectorBySector instead. Losses end in
 * Damaged or PastTheEnd, which throw unless errors are to be skipped, and otherwise add up over
 * all ranges for Skipped to describe.
 */
#include "MovieCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

#include "Library.h"
#include "NavigationPack.h"
#include "PackTimeShift.h"
#include "Recording.h"
#include "format/PackInspection.h"

namespace rtavtool {

namespace {

constexpr size_t kCopySectors = 512;
// CopySector views one sector as one pack of NavigationPack::kSize bytes, which holds only while
// the two sizes are equal.
static_assert(NavigationPack::kSize == kSectorSize);

Ps::PackState Inspect(const char* sector)
{
    return Ps::InspectPack({reinterpret_cast<const uint8_t*>(sector), kSectorSize});
}

}  // namespace

// m_fd is opened from m_path, so m_path has to be declared before m_fd in the class: members are
// initialized in the order of declaration.
MovieFile::MovieFile(std::string path) : m_path(std::move(path)), m_fd(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC))
{
    if (m_fd < 0)
        throw ToolError("cannot read " + m_path + ": " + std::strerror(errno));
}

MovieFile::~MovieFile() { ::close(m_fd); }

// Returns the number of whole sectors read, fewer than `count` only at the end of the file, or -1
// with errno set. A failure after some bytes also gives -1, so the caller cannot tell how much of
// the buffer is good and has to read again.
int64_t MovieFile::Read(uint64_t first, uint64_t count, char* buffer) const
{
    const size_t wanted = count * kSectorSize;
    size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::pread(m_fd, buffer + got, wanted - got, static_cast<off_t>(first * kSectorSize + got));
        // A signal that interrupts the call is no read error; the same position is simply tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    // The division drops a partial last sector: three and a half sectors read count as 3.
    return static_cast<int64_t>(got / kSectorSize);
}

ProgramCopy::ProgramCopy(const MovieFile& movie, std::string what, Options options)
    : m_movie(movie), m_what(std::move(what)), m_options(options)
{
}

void ProgramCopy::RefuseScrambled(const std::vector<SectorRange>& ranges) const
{
    constexpr uint64_t kLooked = 64;
    std::vector<char> buffer(kLooked * kSectorSize);
    for (const SectorRange& range : ranges) {
        // Only the start of each range is sampled. A read that fails gives -1, so the loop below
        // does not run and the damage is left for Copy to meet; CopySector checks each pack again
        // in any case.
        const int64_t got = m_movie.Read(range.first, std::min(range.count, kLooked), buffer.data());
        for (int64_t i = 0; i < got; ++i)
            if (Inspect(buffer.data() + i * kSectorSize) == Ps::PackState::Scrambled)
                RefuseProtected(range.first + static_cast<uint64_t>(i));
    }
}

void ProgramCopy::Copy(const SectorRange& range, int64_t shift, std::ostream& out)
{
    // These three members belong to the current range and must be set before the first CopySector.
    // Without navigationPacks the shift is held at 0, whatever the caller passed.
    m_shift = m_options.navigationPacks ? shift : 0;
    m_rangeFirst = range.first;
    m_audioCuts = m_options.wholeAudioFrames ? PlanAudioCuts(range) : std::nullopt;
    std::vector<char> buffer(kCopySectors * kSectorSize);
    // A range of 1200 sectors is read as 512, 512 and 176.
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
        // A short count means the file has ended, so the whole rest of the range is missing. If
        // the range is 1000 to 2199 and the piece at 1512 yields 100 sectors, 1612 to 2199 are
        // lost, 588 in all.
        if (static_cast<uint64_t>(got) < sectors) {
            PastTheEnd(first + static_cast<uint64_t>(got), range.first + range.count);
            return;
        }
        done += sectors;
    }
}

// Damaged sectors 10, 11, 12 and 20 read as "4 damaged sectors left out (sectors 10-12, 20 of
// ...)". The result is empty when nothing was lost.
std::string ProgramCopy::Skipped() const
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

void ProgramCopy::RefuseProtected(uint64_t sector) const
{
    throw ToolError(m_what + " is protected against copying: its packs are scrambled (the first at sector " +
                    std::to_string(sector) + " of " + m_movie.path() +
                    "), and rtav does not decrypt them; nothing was extracted");
}

// None where the ends of the range cannot be read whole (a damaged or cut movie file): the copy
// then meets the damage itself, and what it writes is the recording's.
std::optional<AudioCuts> ProgramCopy::PlanAudioCuts(const SectorRange& range) const
{
    // In a range shorter than kLookedPacks, head and tail are the same packs and tailAt is 0.
    const uint64_t looked = std::min(range.count, AudioCuts::kLookedPacks);
    const uint64_t tailAt = range.count - looked;
    std::vector<char> head(looked * kSectorSize), tail(looked * kSectorSize);
    const int64_t headRead = m_movie.Read(range.first, looked, head.data());
    const int64_t tailRead = m_movie.Read(range.first + tailAt, looked, tail.data());
    if (headRead != static_cast<int64_t>(looked) || tailRead != static_cast<int64_t>(looked))
        return std::nullopt;
    auto packs = [](const std::vector<char>& bytes) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    };
    return AudioCuts(packs(head), packs(tail), tailAt);
}

void ProgramCopy::CopySector(uint64_t sector, char* bytes, std::ostream& out)
{
    switch (Inspect(bytes)) {
    // There is no break because RefuseProtected always throws. Skipping errors does not help here:
    // a scrambled pack ends the copy either way.
    case Ps::PackState::Scrambled: RefuseProtected(sector);
    case Ps::PackState::NotAPack: Damaged(sector, "holds no pack"); return;
    case Ps::PackState::Clear: break;
    }
    const std::span<uint8_t, NavigationPack::kSize> pack(reinterpret_cast<uint8_t*>(bytes), NavigationPack::kSize);
    if (m_options.navigationPacks && NavigationPack::OpensVobu(pack))
        NavigationPack::Replace(pack);
    // The cuts were planned with positions counted from the start of the range, hence the
    // subtraction. The time shift comes last and so works on the bytes that the replacement and
    // the cuts leave behind.
    if (m_audioCuts)
        m_audioCuts->Apply(sector - m_rangeFirst, pack);
    PackTimeShift::Shift(pack, m_shift);
    if (!out.write(bytes, static_cast<std::streamsize>(kSectorSize)))
        throw ToolError("cannot write the program stream");
    ++m_copied;
}

// A piece the device could not read: each sector on its own, so that only the damaged ones are
// lost.
void ProgramCopy::CopySectorBySector(uint64_t first, uint64_t count, char* buffer, std::ostream& out)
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

void ProgramCopy::Damaged(uint64_t sector, const std::string& why)
{
    if (!m_options.skipErrors)
        throw ToolError("sector " + std::to_string(sector) + " of " + m_movie.path() + ", where the recording places " +
                        m_what + ", " + why + "; give --skip-errors to extract what can be read");
    // Neighbouring sectors grow the last run, so 7 and then 8 are kept as {7, 2}. Only the last
    // run is compared, which is enough because a range is copied in ascending order.
    if (!m_damaged.empty() && m_damaged.back().first + m_damaged.back().count == sector)
        ++m_damaged.back().count;
    else
        m_damaged.push_back({sector, 1});
    ++m_damagedCount;
}

void ProgramCopy::PastTheEnd(uint64_t from, uint64_t to)
{
    if (!m_options.skipErrors)
        throw ToolError(m_movie.path() + " ends before sector " + std::to_string(to) +
                        "; give --skip-errors to extract what it holds");
    // `to` is the first sector after the missing ones, so the difference is their number.
    m_pastEnd += to - from;
}

}  // namespace rtavtool

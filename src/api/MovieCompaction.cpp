#include "api/MovieCompaction.h"

#include <algorithm>

#include "api/EditJournal.h"
#include "api/RecordingFiles.h"
#include "ifo/RtrVmg.h"
#include "io/Path.h"
#include "platform/Errors.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/Win32Exception.h"

namespace {

constexpr uint64_t kSectorSize = 2048;
// More than any file system in use allocates to a file at once, so that the space asked for is
// never less than the files take.
constexpr uint64_t kAllocationUnit = 64 * 1024;

uint64_t Allocated(uint64_t bytes) { return (bytes + kAllocationUnit - 1) / kAllocationUnit * kAllocationUnit; }

std::wstring NameOf(const std::wstring& path) { return path.substr(GetFolderPart(path).size()); }

void CloseWritten(File& file)
{
    file.Flush();
    if (!file.Close())
        RaiseLastError();
}

}  // namespace

CMovieCompaction::CMovieCompaction(const RecordingFiles::Paths& files, const CRtrVmg& vmg,
                                   std::vector<SectorSpan> removed)
    : m_files(files), m_ifo(vmg.ToBytes()), m_removed(std::move(removed))
{
    if (m_removed.empty())
        return;  // the management files alone
    m_movieLength = File(m_files.Movie(), File::Mode::Read).Size();
    uint64_t removedBytes = 0;
    for (const SectorSpan& span : m_removed) {
        if ((span.first + span.count) * kSectorSize > m_movieLength)
            RaiseError(Win32Error::InvalidData);
        removedBytes += span.count * kSectorSize;
    }
    m_cutFrom = m_removed.empty() ? m_movieLength : m_removed.front().first * kSectorSize;
    m_tailLength = m_movieLength - m_cutFrom - removedBytes;
}

uint64_t CMovieCompaction::SpaceNeeded() const
{
    return Allocated(m_tailLength) + 2 * Allocated(m_ifo.size()) + 2 * kAllocationUnit;
}

// Copying the data in front too costs no more than writing the tail back over the movie file,
// which the whole copy's rename saves; a collapse in place, which could save more, is slower than
// either where it was measured (the file system shifts every extent behind the cut).
bool CMovieCompaction::CopiesWholeFile() const
{
    return m_cutFrom <= m_tailLength && FreeSpace(m_files.folder) >= SpaceNeeded() + Allocated(m_cutFrom);
}

// Everything but the removed spans stays, in its order: gaps between VOBs and whatever lies
// behind the last one move down with the VOBs, as the lowered start sectors expect.
void CMovieCompaction::CopyKept(uint64_t from, File& tail) const
{
    File movie(m_files.Movie(), File::Mode::Read);
    auto copy = [&](uint64_t from, uint64_t to) {
        movie.Seek(static_cast<int64_t>(from), File::Origin::Begin);
        // The movie file shrank under the edit: another program changed it.
        if (CopyBytes(movie, tail, to - from) != to - from)
            RaiseError(Win32Error::InvalidData);
    };
    uint64_t at = from;
    for (const SectorSpan& span : m_removed) {
        copy(at, span.first * kSectorSize);
        at = (span.first + span.count) * kSectorSize;
    }
    copy(at, m_movieLength);
}

// Takes the removed spans out of the movie file in place where its file system can, so that
// the tail need not be written over it: from the last span to the first (the offsets of those
// before stay as they are), a span at the end of the file by cutting it. Only once the result
// is on the disk does the tail go; until then it is there for Complete, and for the recovery of a
// crash, to write over the movie file, which gives the same bytes whatever state an interrupted
// collapse left behind the first removed sector (it never changes a byte before it).
void CMovieCompaction::CollapseInPlace(const std::wstring& tailPath) const
{
    try {
        File movie(m_files.Movie(), File::Mode::ReadWrite);
        const uint64_t unit = movie.CollapseUnit();
        const bool aligned = unit != 0 && std::all_of(m_removed.begin(), m_removed.end(), [&](const SectorSpan& span) {
            return span.first * kSectorSize % unit == 0 && span.count * kSectorSize % unit == 0;
        });
        if (!aligned || movie.Size() != m_movieLength)
            return;
        for (auto span = m_removed.rbegin(); span != m_removed.rend(); ++span) {
            const uint64_t from = span->first * kSectorSize, length = span->count * kSectorSize;
            if (from + length == movie.Size())
                movie.Truncate(from);
            else if (!movie.CollapseRange(from, length))
                return;
        }
        if (movie.Size() != m_cutFrom + m_tailLength)
            return;
        CloseWritten(movie);
        RemoveFile(tailPath);
        SyncFolder(m_files.folder);
    } catch (const CWin32Exception&) {
        // the tail's copy does it
    }
}

void CMovieCompaction::Save() const
{
    // The movie file is written up to the tail's end in place, so the size limit counts from 0.
    if (FreeSpace(m_files.folder) < SpaceNeeded() || FileSizeLimit() < m_cutFrom + m_tailLength)
        RaiseError(Win32Error::DiskFull);
    if (EditJournal::Read(m_files))
        RaiseError(RTAV_E_INCOMPLETE_EDIT);
    // Past the commit point the movie file is written or replaced (and the management files
    // replaced, which the caller made sure of), which must not find it closed to us (read-only,
    // immutable): such a file refuses the save while nothing is changed, rather than leave an
    // edit that no opening can complete.
    File(m_files.Movie(), File::Mode::ReadWrite).Close();
    // The journal's tail then starts at byte 0, which Complete renames over the movie file.
    const bool whole = CopiesWholeFile();
    EditJournal journal;
    journal.movieLength = m_movieLength;
    journal.cutFrom = whole ? 0 : m_cutFrom;
    journal.tailLength = m_cutFrom + m_tailLength - journal.cutFrom;
    std::wstring tailPath, ifoPath;
    File tail = CreateTemporaryBeside(m_files.Movie(), tailPath);
    journal.tailName = NameOf(tailPath);
    try {
        File ifo = CreateTemporaryBeside(m_files.Ifo(), ifoPath);
        journal.ifoName = NameOf(ifoPath);
        journal.Write(m_files);
        CopyKept(journal.cutFrom, tail);
        CloseWritten(tail);
        ifo.Write(m_ifo.data(), m_ifo.size());
        CloseWritten(ifo);
        journal.state = EditJournal::State::Committed;
        journal.Write(m_files);
    } catch (...) {
        tail.Close();
        journal.Discard(m_files);
        throw;
    }
    try {
        if (!whole)
            CollapseInPlace(tailPath);
        journal.Complete(m_files);
    } catch (const CWin32Exception&) {
        RaiseError(RTAV_E_INCOMPLETE_EDIT);
    }
}

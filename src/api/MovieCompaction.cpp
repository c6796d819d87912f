#include "api/MovieCompaction.h"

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

// Everything but the removed spans stays, in its order: gaps between VOBs and whatever lies
// behind the last one move down with the VOBs, as the lowered start sectors expect.
void CMovieCompaction::CopyTail(File& tail) const
{
    File movie(m_files.Movie(), File::Mode::Read);
    auto copy = [&](uint64_t from, uint64_t to) {
        movie.Seek(static_cast<int64_t>(from), File::Origin::Begin);
        // The movie file shrank under the edit: another program changed it.
        if (CopyBytes(movie, tail, to - from) != to - from)
            RaiseError(Win32Error::InvalidData);
    };
    uint64_t at = m_cutFrom;
    for (const SectorSpan& span : m_removed) {
        copy(at, span.first * kSectorSize);
        at = (span.first + span.count) * kSectorSize;
    }
    copy(at, m_movieLength);
}

void CMovieCompaction::Save() const
{
    // The movie file is written up to the tail's end in place, so the size limit counts from 0.
    if (FreeSpace(m_files.folder) < SpaceNeeded() || FileSizeLimit() < m_cutFrom + m_tailLength)
        RaiseError(Win32Error::DiskFull);
    if (EditJournal::Read(m_files))
        RaiseError(RTAV_E_INCOMPLETE_EDIT);
    EditJournal journal;
    journal.movieLength = m_movieLength;
    journal.cutFrom = m_cutFrom;
    journal.tailLength = m_tailLength;
    std::wstring tailPath, ifoPath;
    File tail = CreateTemporaryBeside(m_files.Movie(), tailPath);
    journal.tailName = NameOf(tailPath);
    try {
        File ifo = CreateTemporaryBeside(m_files.Ifo(), ifoPath);
        journal.ifoName = NameOf(ifoPath);
        journal.Write(m_files);
        CopyTail(tail);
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
        journal.Complete(m_files);
    } catch (const CWin32Exception&) {
        RaiseError(RTAV_E_INCOMPLETE_EDIT);
    }
}

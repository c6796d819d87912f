#include "api/RecordingWrite.h"

#include <utility>

#include "api/RecordingFiles.h"
#include "io/Path.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/Win32Exception.h"
#include "rtav/rtav.h"

namespace {

constexpr uint64_t kSectorSize = 2048;  // one pack of VR_MOVIE.VRO

}  // namespace

CRecordingWrite::CRecordingWrite(const RecordingFiles::Paths& files, bool createdFolder)
    : m_files(files), m_movie(files.Movie()), m_ifo(files.Ifo()), m_bup(files.Bup()),
      m_createdFolder(createdFolder)
{
}

void CRecordingWrite::Look()
{
    m_hadIfo = GetPathKind(m_ifo) != PathKind::Missing;
    m_hadBup = GetPathKind(m_bup) != PathKind::Missing;
    m_hadMovie = GetPathKind(m_movie) != PathKind::Missing;
}

void CRecordingWrite::Begin(uint64_t sectors, bool fromBackup)
{
    // Without management files, a movie file is a recording whose index is lost (or an
    // interrupted first write): a new recording would write over it.
    if (!HasManagementFile() && m_hadMovie)
        RaiseError(RTAV_E_RECORDING_MISMATCH);
    m_movieLength = sectors * kSectorSize;
    if (m_hadMovie) {
        File movie(m_movie, File::Mode::ReadWrite);
        const uint64_t length = movie.Size();
        if (length < m_movieLength)
            RaiseError(RTAV_E_RECORDING_MISMATCH);  // an incomplete copy: VOBs would be placed past the data
        // Packs behind the last VOB that the management information describes were left by a
        // write that was killed before it wrote the management files.
        if (length > m_movieLength) {
            if (fromBackup)
                RaiseError(RTAV_E_RECORDING_MISMATCH);
            movie.Truncate(m_movieLength);
        }
    } else if (m_movieLength > 0) {
        RaiseError(RTAV_E_RECORDING_MISMATCH);
    }
    m_begun = true;
}

void CRecordingWrite::CreateManagementFiles(const std::vector<uint8_t>& empty)
{
    m_createdManagement = true;
    WriteFileReplacing(m_ifo, empty.data(), empty.size());
    WriteFileReplacing(m_bup, empty.data(), empty.size());
}

void CRecordingWrite::Commit(const std::vector<uint8_t>& management)
{
    // The movie's data on the disk first: after a crash, the management files never describe
    // packs that are not there.
    if (GetPathKind(m_movie) != PathKind::Missing)
        File(m_movie, File::Mode::ReadWrite).Flush();
    // Once the new VR_MANGR.IFO is in place it describes the new VOBs: only with the old one
    // back can a rollback take them away.
    RecordingFiles::ReplaceManagementFiles(m_files, management, m_committed);
}

// Each step of a rollback on its own: what cannot be taken back stays, and the write's own
// failure is the one the host hears about.
void CRecordingWrite::RestoreMovie() noexcept
{
    try {
        if (m_hadMovie)
            File(m_movie, File::Mode::ReadWrite).Truncate(m_movieLength);
        else
            DeleteFileIfExists(m_movie);
    } catch (...) {
    }
}

void CRecordingWrite::RollBack() noexcept
{
    if (m_committed)
        return;
    if (m_begun)
        RestoreMovie();
    if (m_createdManagement) {
        for (const std::wstring* file : {&m_ifo, &m_bup}) {
            try {
                DeleteFileIfExists(*file);
            } catch (...) {
            }
        }
    }
    try {
        if (m_createdFolder)
            RemoveFolder(m_files.folder);
    } catch (...) {
    }
}

// What one write changes in its DVD_RTAV folder, so that a failed write leaves the folder as it
// found it, and the order in which a successful one reaches the disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api/RecordingFiles.h"

class CRecordingWrite {
public:
    // For the write into the folder of `files`, which exists (and which the write made when
    // `createdFolder`).
    CRecordingWrite(const RecordingFiles::Paths& files, bool createdFolder);

    // Looks at the files in the folder (once the write holds it, and before it reads any);
    // changes nothing.
    void Look();
    CRecordingWrite(const CRecordingWrite&) = delete;
    CRecordingWrite& operator=(const CRecordingWrite&) = delete;

    // Whether VR_MANGR.IFO or VR_MANGR.BUP is there: the write adds to that recording.
    bool HasManagementFile() const { return m_hadIfo || m_hadBup; }

    // Before anything is touched: compares VR_MOVIE.VRO with the `sectors` the management
    // information describes (none for a new recording). A shorter movie file, and a movie file
    // without management files, are refused with RTAV_E_RECORDING_MISMATCH. Longer is an
    // interrupted write's leftover: it is cut, so that the new VOBs start where the management
    // information says; but not `fromBackup`, when the management information is VR_MANGR.BUP
    // read in place of a damaged VR_MANGR.IFO: the packs behind may be VOBs that only the file
    // described, and the write is refused instead.
    void Begin(uint64_t sectors, bool fromBackup);
    // A new recording gets its management files, describing no VOB, before its first VOB: a
    // write killed later leaves an empty recording with a leftover (which the next write cuts),
    // never a movie file without management information (which no write may touch).
    void CreateManagementFiles(const std::vector<uint8_t>& empty);
    // The movie's data reaches the disk, then VR_MANGR.IFO, then VR_MANGR.BUP are replaced.
    void Commit(const std::vector<uint8_t>& management);
    // After a failure (also one before Begin): cuts VR_MOVIE.VRO back to its length before the
    // write, or removes it and the folder when the write created them. Never throws.
    void RollBack() noexcept;

private:
    void RestoreMovie() noexcept;

    RecordingFiles::Paths m_files;
    std::wstring m_movie;
    std::wstring m_ifo;
    std::wstring m_bup;
    bool m_hadIfo = false;
    bool m_hadBup = false;
    bool m_hadMovie = false;
    bool m_createdFolder = false;
    bool m_createdManagement = false;
    bool m_begun = false;
    // The management information on disk describes the new movie: nothing may be taken back.
    bool m_committed = false;
    uint64_t m_movieLength = 0;  // bytes a rollback keeps
};

// Saving a recording whose deletions removed VOBs: their sectors leave VR_MOVIE.VRO, and the new
// management information takes the old one's place, in the order of the edit journal (the steps
// are listed at RtavCloseCompacting in rtav.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api/MovieLayout.h"
#include "api/RecordingFiles.h"

class CRtrVmg;
class File;

class CMovieCompaction {
public:
    // Plans taking `removed` (sector spans in the order of the file) out of the movie file of
    // `files`, with `vmg` as the new management information. Raises 13 when the movie file ends
    // before the last removed sector.
    CMovieCompaction(const RecordingFiles::Paths& files, const CRtrVmg& vmg, std::vector<SectorSpan> removed);

    // The free space Save needs: the tail, the new VR_MANGR.IFO and its backup beside the old
    // ones, and the journal with its temporary, each rounded up to a generous allocation unit.
    // Save uses more where it is free (see Save).
    uint64_t SpaceNeeded() const;
    // Checks the space, then writes. A failure before the commit point leaves the recording as it
    // was; one after it raises RTAV_E_INCOMPLETE_EDIT. Where no more data lies in front of the
    // first removed sector than behind it, and the space allows, all the kept data is copied and
    // the copy renamed over the movie file: one copy of that data instead of the tail's two.
    void Save() const;

private:
    // Whether Save copies the whole file rather than the tail.
    bool CopiesWholeFile() const;
    // The kept data from byte `from` (0 or the first removed sector) on, in the order of the file.
    void CopyKept(uint64_t from, File& copy) const;
    // After the commit point: the removed spans out of the movie file without copying, and then
    // the tail away, where the file system allows.
    void CollapseInPlace(const std::wstring& tailPath) const;

    RecordingFiles::Paths m_files;
    std::vector<uint8_t> m_ifo;
    std::vector<SectorSpan> m_removed;
    uint64_t m_movieLength = 0;
    uint64_t m_cutFrom = 0;
    uint64_t m_tailLength = 0;
};

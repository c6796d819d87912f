// The journal of an edit that shortens VR_MOVIE.VRO (see RtavCloseCompacting in rtav.h). It names
// the two temporary files of the edit, the new tail of the movie file and the new VR_MANGR.IFO,
// and where the tail goes. Written in the Prepared state before the temporaries are filled, so
// that an edit that never reached its commit point can be undone exactly; rewritten in the
// Committed state once both are on the disk, which is the commit point. Every step of Complete
// can be done again, so a crash while completing leaves a journal that completes on the next try.
// The tail may go before Complete runs, once the movie file holds it by other means (the removed
// spans taken out in place: see CMovieCompaction); Complete then only checks the movie file's
// length. A tail from byte 0 holds the whole new movie file, and Complete renames it into place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "api/RecordingFiles.h"

class EditJournal {
public:
    enum class State : uint8_t { Prepared = 1, Committed = 2 };

    State state = State::Prepared;
    uint64_t movieLength = 0;  // VR_MOVIE.VRO's bytes before the edit
    uint64_t cutFrom = 0;      // the byte from which the tail replaces the movie file's end
    uint64_t tailLength = 0;   // the tail's bytes
    std::wstring tailName;     // in the recording's folder, beside VR_MOVIE.VRO
    std::wstring ifoName;      // beside VR_MANGR.IFO

    // Puts the journal in place in the recording's folder (through a flushed temporary file and a
    // rename).
    void Write(const RecordingFiles::Paths& files) const;
    // The journal of the recording, or none. RTAV_E_INCOMPLETE_EDIT when it does not read as one.
    static std::optional<EditJournal> Read(const RecordingFiles::Paths& files);

    // Rolls the edit forward: the tail over the movie file, the new VR_MANGR.IFO and its backup
    // into place, then the temporaries and the journal away.
    void Complete(const RecordingFiles::Paths& files) const;
    // Rolls an edit that was not committed back: its temporaries and the journal away.
    void Discard(const RecordingFiles::Paths& files) const noexcept;

    // Completes a committed edit found in the recording and undoes one that was not committed;
    // RTAV_E_INCOMPLETE_EDIT when that fails.
    static void Recover(const RecordingFiles::Paths& files);
    // Removes the journal and every temporary file that an interrupted write or edit can leave
    // in the recording's folder.
    static void RemoveLeftovers(const RecordingFiles::Paths& files);

private:
    bool ReplaceMovie(const RecordingFiles::Paths& files, const std::wstring& tail) const;
    void CompleteMovie(const std::wstring& moviePath, const std::wstring& tail, bool tailPresent) const;
};

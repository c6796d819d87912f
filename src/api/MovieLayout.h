// Where each VOB's sectors lie in VR_MOVIE.VRO as the file was when the recording was opened or
// written, and which of those VOBs the deletions since then removed. A deletion lowers the start
// sectors of the VOBs behind a removed one at once; the removed spans say which sectors the movie
// file must lose for the two to agree again. VOBs are known by their place in the tree, never by
// their times or sizes, so two identical VOBs are never confused.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class CMAvfi;
class CMVobi;

struct SectorSpan {
    uint64_t first = 0;  // sector of VR_MOVIE.VRO
    uint64_t count = 0;
};

class CMovieLayout {
public:
    // Takes the VOBs' sectors as they are now, with nothing removed.
    void Remember(const CMAvfi& vobs);
    // Notes that `vobi` leaves the tree (call before it does).
    void NoteRemoved(const CMVobi* vobi);
    bool HasRemovals() const { return !m_removed.empty(); }
    // The removed spans in the order of the file. Raises 13 when they overlap each other or a VOB
    // left, or when a VOB left does not start where taking them out moves it.
    std::vector<SectorSpan> RemovedSpans(const CMAvfi& vobs) const;

private:
    std::unordered_map<const CMVobi*, SectorSpan> m_original;
    std::vector<SectorSpan> m_removed;
};

// Where one source goes on in a new VOB, the way recorders start one: where its video time
// stamps jump (files joined end to end, a capture's glitch) or a sequence header names another
// picture size or aspect ratio. Each VOB then plays with its own times and attributes.
//
// The video decides: it is cut at the first unit that starts a group after the change (units of
// a jump inside a group, which cannot be decoded without what came before, are dropped). The
// audio follows: it is cut where its own time stamps jump, or else at the first frame the old
// VOB's pictures no longer cover. Audio whose time stamps jump while the video's go on cannot be
// placed in either VOB: that ends the write with RTAV_E_DISCONTINUITY.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "rtav/rtav.h"
#include "tolvane/tolvane.h"

class CVobSplit {
public:
    enum class Verdict { Pass, Drop, Cut };

    // Decoding times step by a frame; presentation times without them go back by the
    // reordering. A step beyond these (27 MHz) is another time line, which starts a VOB.
    static constexpr int64_t kMostBackwards = 27'000'000 / 2;
    static constexpr int64_t kMostForwards = 3 * 27'000'000 / 2;

    explicit CVobSplit(const RtavVideoInfo& video) : m_video(video) {}

    // Each unit in turn; its times are moved past the wraps of the clock, so that a clock
    // passing 2^33 goes on in the same VOB.
    Verdict ExamineVideo(_tagMuxAccessUnit& unit);
    Verdict ExamineAudio(_tagMuxAccessUnit& unit);
    // Both streams start the next VOB with the units they were cut at.
    void BeginNextVob();

    // The video of the VOB that the last cut began; the attributes the cut found.
    const RtavVideoInfo& GetVideoInfo() const { return m_video; }
    bool VideoWasCut() const { return m_bVideoCut; }
    bool AudioWasCut() const { return m_bAudioCut; }

private:
    static int64_t TimeOf(const _tagMuxAccessUnit& unit);
    static bool Jumps(int64_t last, int64_t now);
    // Moves the unit's times by `offset`, and first by one more wrap of the clock where that
    // brings them nearer to `last`.
    static void Unwrap(_tagMuxAccessUnit& unit, int64_t last, int64_t& offset);

    RtavVideoInfo m_video;
    std::optional<RtavVideoInfo> m_first;  // the attributes of the VOB's first sequence header
    std::optional<RtavVideoInfo> m_next;  // the attributes of the next VOB, once the video was cut
    int64_t m_nLastVideo = kNone;
    int64_t m_nVideoEnd = kNone;  // where the VOB's pictures stop being shown
    int64_t m_nLastAudio = kNone;
    int64_t m_nVideoWrap = 0;  // what the wraps so far add to each stream's times
    int64_t m_nAudioWrap = 0;
    bool m_bSkipping = false;  // after a jump inside a group, up to the next group
    bool m_bVideoCut = false;
    bool m_bAudioCut = false;

    static constexpr int64_t kNone = INT64_MAX;
};

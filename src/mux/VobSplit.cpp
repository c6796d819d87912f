#include "mux/VobSplit.h"

#include <algorithm>

#include "es/MpegParser.h"
#include "format/BigEndian.h"
#include "format/StreamIds.h"

namespace {

// The time stamps' clock wraps at 2^33 ticks of 90 kHz: broadcast captures pass it every 26.5 hours.
constexpr int64_t kWrap = (int64_t{1} << 33) * 300;

bool HasSequenceHeader(const _tagMuxAccessUnit& unit)
{
    const uint32_t end = unit.pictureHeaderOffset > 0 ? static_cast<uint32_t>(unit.pictureHeaderOffset) : 0;
    for (uint32_t i = 0; i + 4 <= end; ++i)
        if (LoadBE32(unit.data + i) == VideoStartCode::SequenceHeader)
            return true;
    return false;
}

// The headers in front of the unit's picture, with the picture's start code, which ends the
// sequence header's extensions. Only they are analysed: the analysis would search a whole
// picture's data for the start of some other kind of stream.
std::span<const uint8_t> Headers(const _tagMuxAccessUnit& unit)
{
    const size_t end = std::min<size_t>(unit.length, static_cast<size_t>(unit.pictureHeaderOffset) + 4);
    return {unit.data, end};
}

bool SamePicture(const RtavVideoInfo& a, const RtavVideoInfo& b)
{
    return a.mpegVersion == b.mpegVersion && a.width == b.width && a.height == b.height &&
           a.displayAspectNumerator == b.displayAspectNumerator &&
           a.displayAspectDenominator == b.displayAspectDenominator && a.pelAspectRatioCode == b.pelAspectRatioCode;
}

}  // namespace

int64_t CVobSplit::TimeOf(const _tagMuxAccessUnit& unit) { return unit.dts != kNone ? unit.dts : unit.pts; }

void CVobSplit::Unwrap(_tagMuxAccessUnit& unit, int64_t last, int64_t& offset)
{
    // Each time moved to the wrap nearest to its reference: the decoding time to the stream's
    // last one, the other times to it (around a wrap a picture's PTS and DTS can lie apart).
    const auto nearest = [&](int64_t t, int64_t reference) {
        if (t == kNone)
            return t;
        t += offset;
        if (reference != kNone) {
            while (t < reference - kWrap / 2)
                t += kWrap;
            while (t > reference + kWrap / 2)
                t -= kWrap;
        }
        return t;
    };
    int64_t& primary = unit.dts != kNone ? unit.dts : unit.pts;
    const int64_t raw = primary;
    primary = nearest(primary, last);
    if (raw != kNone)
        offset = primary - raw;
    if (&primary != &unit.pts)
        unit.pts = nearest(unit.pts, primary);
    if (unit.presentationEnd != 0)  // 0: none given
        unit.presentationEnd = nearest(unit.presentationEnd, unit.pts);
}

bool CVobSplit::Jumps(int64_t last, int64_t now)
{
    return last != kNone && now != kNone && (now < last - kMostBackwards || now > last + kMostForwards);
}

CVobSplit::Verdict CVobSplit::ExamineVideo(_tagMuxAccessUnit& unit)
{
    if (m_bVideoCut)
        return Verdict::Cut;  // the unit the cut held, until the next VOB begins
    Unwrap(unit, m_nLastVideo, m_nVideoWrap);
    const int64_t now = TimeOf(unit);
    const bool jump = Jumps(m_nLastVideo, now);
    std::optional<RtavVideoInfo> header;
    const bool groupStart = HasSequenceHeader(unit);
    if (groupStart)
        header = CMpegParser::ReadVideoHeaders(Headers(unit));
    // Compared with the VOB's first header: a host's record may name its video otherwise.
    const bool changed = header && m_first && !SamePicture(*header, *m_first);
    if (header && !m_first)
        m_first = header;
    if ((jump || m_bSkipping || changed) && m_nLastVideo != kNone) {
        if (!groupStart) {
            m_bSkipping = true;
            return Verdict::Drop;
        }
        m_bSkipping = false;
        m_bVideoCut = true;
        RtavVideoInfo next = header ? *header : m_video;
        next.streamId = m_video.streamId;
        m_next = next;
        return Verdict::Cut;
    }
    if (now != kNone)
        m_nLastVideo = now;
    const int64_t end = unit.presentationEnd > 0 && unit.presentationEnd != kNone ? unit.presentationEnd : unit.pts;
    if (end != kNone)
        m_nVideoEnd = m_nVideoEnd == kNone ? end : std::max(m_nVideoEnd, end);
    return Verdict::Pass;
}

CVobSplit::Verdict CVobSplit::ExamineAudio(_tagMuxAccessUnit& unit)
{
    if (m_bAudioCut)
        return Verdict::Cut;
    Unwrap(unit, m_nLastAudio, m_nAudioWrap);
    const int64_t now = unit.pts;
    const bool jump = Jumps(m_nLastAudio, now);
    // Without a jump of its own, the audio goes on in the old VOB as long as its pictures are shown.
    const bool pastVideo = m_bVideoCut && now != kNone && m_nVideoEnd != kNone && now >= m_nVideoEnd;
    if (jump || pastVideo) {
        m_bAudioCut = true;
        return Verdict::Cut;
    }
    if (now != kNone)
        m_nLastAudio = now;
    return Verdict::Pass;
}

void CVobSplit::BeginNextVob()
{
    if (m_next)
        m_video = *m_next;
    m_next.reset();
    m_first.reset();
    m_nLastVideo = m_nVideoEnd = m_nLastAudio = kNone;
    m_bVideoCut = m_bAudioCut = false;
}

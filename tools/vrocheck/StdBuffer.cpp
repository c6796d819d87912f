#include "StdBuffer.h"

#include <algorithm>

namespace VroCheck {
namespace {

// Differences of time beyond which every byte of a pack has arrived whatever the rate; below
// it the product with any 22-bit mux rate in bytes per second stays within 63 bits.
constexpr int64_t kFar = int64_t{1} << 35;
// Units waiting in one buffer. A sound stream holds a few thousand at most (a full video buffer
// of the smallest audio frames); beyond this the two oldest are counted as one, leaving with the
// later, so that no input makes the replay hold more.
constexpr size_t kMaxWaiting = size_t{1} << 16;

}  // namespace

size_t CPackClock::ArrivedBy(int64_t time, size_t from, size_t to) const
{
    if (to <= from || time < m_nScr)
        return 0;  // the bytes behind the SCR field arrive after it
    const int64_t elapsed = time - m_nScr;
    if (elapsed >= kFar)
        return to - from;
    const size_t last = kScrByte + static_cast<size_t>(elapsed * m_nBytesPerSecond / kClock);
    return last < from ? 0 : std::min(to, last + 1) - from;
}

int64_t CPackClock::ArrivalOf(size_t offset) const
{
    const int64_t after = static_cast<int64_t>(offset - kScrByte) * kClock;
    return m_nScr + (after + m_nBytesPerSecond - 1) / m_nBytesPerSecond;
}

void CStdBuffer::StartUnit(int64_t removal)
{
    if (m_bUnit)
        (void)EndUnit();
    m_current = UnitArrival{};
    m_current.removal = removal == kAtOnce ? m_nLastRemoval : removal;
    m_nLastRemoval = std::max(m_current.removal, m_nLastRemoval);
    m_bUnit = true;
    m_bCurrentLeft = false;
    m_waiting.push_back({m_nLastRemoval, 0});
    if (m_waiting.size() > kMaxWaiting) {
        m_waiting[1].bytes += m_waiting[0].bytes;
        m_waiting.pop_front();
    }
}

uint64_t CStdBuffer::Arrive(const CPackClock& clock, size_t from, size_t to)
{
    uint64_t peak = 0;
    if (!m_bUnit)
        return peak;  // bytes before the stream's first unit belong to nothing that is decoded
    // Late are the bytes that arrive after the unit's own decoding time, even where the units
    // before it hold it in the buffer longer.
    const size_t inTime = clock.ArrivedBy(m_current.removal, from, to);
    m_current.bytes += to - from;
    if (inTime < to - from) {
        m_current.late += to - from - inTime;
        m_current.lastArrival = clock.ArrivalOf(to - 1);
    }
    while (from < to && !m_bCurrentLeft) {
        // The bytes that arrive before the oldest unit leaves, then its removal.
        const size_t arrived = clock.ArrivedBy(m_waiting.front().removal, from, to);
        if (arrived > 0) {
            m_waiting.back().bytes += arrived;
            m_nFullness += arrived;
            peak = std::max(peak, m_nFullness);
            from += arrived;
        }
        if (from < to)
            Remove();
    }
    return peak;
}

void CStdBuffer::Remove()
{
    m_nFullness -= m_waiting.front().bytes;
    m_waiting.pop_front();
    if (m_waiting.empty())
        m_bCurrentLeft = true;  // only the current unit can be the last one waiting
}

UnitArrival CStdBuffer::EndUnit()
{
    m_bUnit = false;
    return m_current;
}

}  // namespace VroCheck

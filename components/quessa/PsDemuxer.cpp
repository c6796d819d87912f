#include "PsDemuxer.h"

#include <algorithm>

namespace quessa {

void CPsDemuxer::Deliver(const PsUnit& unit)
{
    if (unit.kind == PsUnit::Kind::Pes)
        m_sink.OnPes(unit);
}

// Feeds the kept unit start from the new data until the kept bytes are used up.
void CPsDemuxer::CompleteCarried(const uint8_t*& data, size_t& size)
{
    while (!m_carry.empty()) {
        PsUnit unit;
        size_t needed = 0;
        switch (ParseUnit(m_carry.data(), m_carry.size(), unit, needed)) {
        case ParseResult::Unit:
            // After a resynchronisation inside the kept bytes, more of them may follow the unit.
            Deliver(unit);
            m_carry.erase(m_carry.begin(), m_carry.begin() + static_cast<std::ptrdiff_t>(unit.size));
            break;
        case ParseResult::NeedMore: {
            if (size == 0)
                return;
            const size_t take = std::min(needed - m_carry.size(), size);
            m_carry.insert(m_carry.end(), data, data + take);
            data += take;
            size -= take;
            break;
        }
        case ParseResult::Invalid:
            m_carry.erase(m_carry.begin(),
                          m_carry.begin() + static_cast<std::ptrdiff_t>(FindUnitStart(m_carry.data(), m_carry.size(), 1)));
            break;
        }
    }
}

void CPsDemuxer::Demux(const uint8_t* data, size_t size)
{
    CompleteCarried(data, size);
    if (!m_carry.empty())
        return;  // all of the data went into the kept unit
    size_t pos = 0;
    while (pos < size) {
        PsUnit unit;
        size_t needed = 0;
        switch (ParseUnit(data + pos, size - pos, unit, needed)) {
        case ParseResult::Unit:
            Deliver(unit);
            pos += unit.size;
            break;
        case ParseResult::NeedMore:
            m_carry.assign(data + pos, data + size);
            return;
        case ParseResult::Invalid:
            pos = FindUnitStart(data, size, pos + 1);
            break;
        }
    }
}

}  // namespace quessa

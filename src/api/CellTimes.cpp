#include "api/CellTimes.h"

#include <cstdio>

#include "ifo/RtrVmg.h"
#include "platform/Win32Exception.h"

namespace CellTimes {

uint64_t Length(const CMCi& cell)
{
    const CMCGi& info = *cell.m_pMCGi;
    return info.m_nEndPtm > info.m_nStartPtm ? info.m_nEndPtm - info.m_nStartPtm : 0;
}

uint64_t FrameStart(const CMCi& cell, uint64_t time)
{
    const uint64_t frame = cell.m_pMVobi->m_pTmapi->GetFramePeriod();
    return time / frame * frame;
}

void Refuse(const std::string& what, const CMCi& cell)
{
    throw CDetailedError(RTAV_E_TIME_OUTSIDE_CELL, what + ", in a cell of " + Seconds(Length(cell)));
}

std::string Seconds(uint64_t ticks)
{
    constexpr double kTicksPerSecond = 27'000'000.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ticks) / kTicksPerSecond);
    return text;
}

}  // namespace CellTimes

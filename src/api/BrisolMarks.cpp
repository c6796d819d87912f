// Renaming programs and play lists, and marking cells with entry points after recording. Every
// check of an edit comes before its first change, so a refused edit leaves the tree as it was.
#include "api/Brisol.h"
#include "api/CellTimes.h"
#include "ifo/RtrVmg.h"
#include "platform/Errors.h"
#include "platform/Win32Exception.h"

namespace {

[[noreturn]] void Refuse() { RaiseError(Win32Error::InvalidParameter); }

// The texts a rename leaves: a null text keeps the one there. Both must fit the recording's set
// before either is stored.
struct NewTexts {
    std::wstring primary;
    std::wstring secondary;
};

// StorableText raises for a text that no recording could store. HoldsTexts then tries the pair
// against this recording's own set, so a text that is kept is checked again beside the new one.
NewTexts Renamed(const CRtrVmg& vmg, const char* primary, const char* secondary, const std::wstring& oldPrimary,
                 const std::wstring& oldSecondary)
{
    NewTexts texts{primary ? CBrisol::StorableText(primary) : oldPrimary,
                   secondary ? CBrisol::StorableText(secondary) : oldSecondary};
    if (!vmg.HoldsTexts(texts.primary, texts.secondary))
        RaiseError(RTAV_E_TEXT_UNREPRESENTABLE);
    return texts;
}

}  // namespace

void CBrisol::SetProgramTexts(int pgc, int program, const char* primary, const char* secondary,
                              const RtavManufacturerInfo* maker)
{
    SelectProgram(pgc, program);
    if (!m_pCurPgi)
        Refuse();
    CheckNotProtected(m_pCurPgi);
    // Built before the lock is taken, since either text may still be refused here. The moves below
    // then only store what has passed.
    NewTexts texts = Renamed(*m_pVmg, primary, secondary, m_pCurPgi->m_strPrimaryText, m_pCurPgi->m_strSecondaryText);
    LockForChange();
    m_pCurPgi->m_strPrimaryText = std::move(texts.primary);
    m_pCurPgi->m_strSecondaryText = std::move(texts.secondary);
    StoreChange(maker);
}

void CBrisol::SetPlaylistTexts(int playlist, const char* primary, const char* secondary,
                               const RtavManufacturerInfo* maker)
{
    CPlSrp* entry = m_pVmg->m_pRtrVmgi->m_pPlSrpt->GetPlSrp(ListNumber(playlist));
    if (!entry)
        Refuse();
    NewTexts texts = Renamed(*m_pVmg, primary, secondary, entry->m_strPrimaryText, entry->m_strSecondaryText);
    LockForChange();
    entry->m_strPrimaryText = std::move(texts.primary);
    entry->m_strSecondaryText = std::move(texts.secondary);
    StoreChange(maker);
}

int CBrisol::AddEntryPoint(int pgc, int program, int cell, uint64_t time, const RtavManufacturerInfo* maker)
{
    SelectCell(pgc, program, cell);
    // The cast gives null for a cell of another kind, which is refused along with a movie cell
    // that has no VOB to take times from.
    auto* movieCell = dynamic_cast<CMCi*>(m_pCurCi);
    if (!movieCell || !movieCell->m_pMVobi)
        Refuse();
    CheckNotProtected(m_pCurPgi);
    // The cell's end is outside it: with a length of 900, time 899 passes and 900 is refused.
    if (time >= CellTimes::Length(*movieCell))
        CellTimes::Refuse("an entry point at " + CellTimes::Seconds(time), *movieCell);
    // The caller's time counts from the cell's start, while entry points hold PTMs. With a start
    // PTM of 1000 and a time of 500 in a picture that starts at 450, the point is stored at 1450.
    const uint64_t ptm = movieCell->m_pMCGi->m_nStartPtm + CellTimes::FrameStart(*movieCell, time);
    const auto& points = movieCell->m_listEpi;
    // Compares aligned PTMs, not the times given, so two different times within one picture count
    // as the same point.
    for (const auto& point : points)
        if (point->m_nPtm == ptm)
            throw CDetailedError(Win32Error::InvalidParameter,
                                 "the cell has an entry point at " +
                                     CellTimes::Seconds(ptm - movieCell->m_pMCGi->m_nStartPtm) + " already");
    if (points.size() >= CMCi::kMaxEntryPoints)
        RaiseError(RTAV_E_TABLE_FULL);
    LockForChange();
    const CMCEpi* added = movieCell->AddEntryPoint(ptm);
    ResetCursor(CursorLevel::EntryPoint);
    StoreChange(maker);
    // The reference to the list sees the new point, so the number returned is its place after the
    // insertion.
    return static_cast<int>(NumberOf(points, added));
}

void CBrisol::RemoveEntryPoint(int pgc, int program, int cell, int entryPoint, const RtavManufacturerInfo* maker)
{
    SelectCell(pgc, program, cell);
    auto* movieCell = dynamic_cast<CMCi*>(m_pCurCi);
    if (!movieCell)
        Refuse();
    const size_t number = ListNumber(entryPoint);
    // Numbers start at 1: with three points, 1 to 3 pass while 0 and 4 are refused. An empty list
    // refuses every number.
    if (number < 1 || number > movieCell->m_listEpi.size())
        Refuse();
    CheckNotProtected(m_pCurPgi);
    LockForChange();
    movieCell->RemoveEntryPoint(number);
    ResetCursor(CursorLevel::EntryPoint);
    StoreChange(maker);
}

// Building and reshaping play lists: each play list of this system has a user-defined PGC of its
// own, whose movie cells play parts of the VOBs that the Original PGC's cells play. Every check
// of an edit comes before its first change, so a refused edit leaves the tree as it was.
#include <algorithm>

#include "api/Brisol.h"
#include "api/CellTimes.h"
#include "ifo/RtrVmg.h"
#include "platform/Errors.h"
#include "platform/Win32Exception.h"

namespace {

[[noreturn]] void Refuse() { RaiseError(Win32Error::InvalidParameter); }

[[noreturn]] void Refuse(const std::string& why) { throw CDetailedError(Win32Error::InvalidParameter, why); }

// A stretch of a movie cell of the Original PGC that a play list's cell is to play.
struct CellSpan {
    const CMCi* source;
    uint64_t startPtm;
    uint64_t endPtm;
};

// The item's start and end aligned down to pictures of the cell's VOB. An end of 0 or at the
// cell's end keeps the cell's end, which need not fall on the grid of pictures from its start.
CellSpan SpanOf(const CMCi& cell, uint64_t startTime, uint64_t endTime)
{
    const uint64_t length = CellTimes::Length(cell);
    const uint64_t start = CellTimes::FrameStart(cell, startTime);
    const uint64_t end = endTime == 0 || endTime == length ? length : CellTimes::FrameStart(cell, endTime);
    if (startTime >= length || endTime > length || end <= start)
        CellTimes::Refuse("from " + CellTimes::Seconds(startTime) + " to " +
                              (endTime == 0 ? std::string("the end") : CellTimes::Seconds(endTime)),
                          cell);
    const uint64_t cellStart = cell.m_pMCGi->m_nStartPtm;
    return {&cell, cellStart + start, cellStart + end};
}

const CMCi& PlayableCell(const CCi* cell)
{
    const auto* movieCell = dynamic_cast<const CMCi*>(cell);
    if (!movieCell || !movieCell->m_pMVobi)
        Refuse("a still picture cell cannot be played by a play list");
    return *movieCell;
}

// The cells that the items name, in order; all checked before any is made.
std::vector<CellSpan> ResolveItems(CBrisol& brisol, std::span<const RtavPlaylistItem> items)
{
    if (items.size() > CPgci::kMaxMovieCells)
        RaiseError(RTAV_E_TABLE_FULL);
    std::vector<CellSpan> spans;
    for (const RtavPlaylistItem& item : items) {
        if (item.cbSize != sizeof item)
            Refuse();
        if (item.cell != 0) {
            brisol.SelectCell(0, item.program, item.cell);
            spans.push_back(SpanOf(PlayableCell(brisol.m_pCurCi), item.startTime, item.endTime));
            continue;
        }
        if (item.startTime != 0 || item.endTime != 0)
            Refuse("times need a cell: a whole program is played whole");
        brisol.SelectProgram(0, item.program);
        if (!brisol.m_pCurPgi)
            Refuse();
        const int cells = brisol.m_pCurPgi->m_nCellCount;
        for (int c = 1; c <= cells; ++c) {
            brisol.SelectCell(0, item.program, c);
            spans.push_back(SpanOf(PlayableCell(brisol.m_pCurCi), 0, 0));
        }
        if (spans.size() > CPgci::kMaxMovieCells)
            RaiseError(RTAV_E_TABLE_FULL);
    }
    return spans;
}

void RequireCellRoom(const CPgci& pgc, size_t added)
{
    if (pgc.CountMovieCells() + added > CPgci::kMaxMovieCells)
        RaiseError(RTAV_E_TABLE_FULL);
}

// A play list's cell for `span` before list index `index`: it starts with an entry point, and
// keeps the marks of the program's cell that fall inside it, with their texts.
void InsertCell(CPgci& pgc, size_t index, const CellSpan& span)
{
    CMCi* cell = pgc.InsertMovieCell(index, span.source->m_pMVobi, span.startPtm, span.endPtm);
    cell->AddEntryPoint(span.startPtm);
    for (const auto& mark : span.source->m_listEpi) {
        if (mark->m_nPtm <= span.startPtm || mark->m_nPtm >= span.endPtm)
            continue;
        CMCEpi* copy = cell->AddEntryPoint(mark->m_nPtm);
        copy->m_strPrimaryText = mark->m_strPrimaryText;
        copy->m_strSecondaryText = mark->m_strSecondaryText;
        copy->m_nEpType = mark->m_nEpType;
    }
}

void InsertCells(CPgci& pgc, size_t index, const std::vector<CellSpan>& spans)
{
    for (const CellSpan& span : spans)
        InsertCell(pgc, index++, span);
}

// A 1-based position among `count` cells, as a list index; `extra` admits the place behind the
// last.
size_t CellIndex(int position, size_t count, bool extra)
{
    const size_t number = CBrisol::ListNumber(position);
    if (number < 1 || number > count + (extra ? 1 : 0))
        Refuse("the play list has " + std::to_string(count) + (count == 1 ? " cell" : " cells"));
    return number - 1;
}

// The user-defined PGC of a play list whose cells may be changed, selected.
CPgci& EditablePgc(CBrisol& brisol, int playlist)
{
    const CPlSrpt& playlists = *brisol.m_pVmg->m_pRtrVmgi->m_pPlSrpt;
    const CPlSrp* entry = playlists.GetPlSrp(CBrisol::ListNumber(playlist));
    if (!entry || entry->m_nPlType != 0 || entry->m_nPgcNumber == 0)
        Refuse();
    // Another play list of the same PGC would change with this one.
    if (playlists.CountPlaylistsOfPgc(entry->m_nPgcNumber) > 1)
        Refuse("another play list plays the same cells");
    brisol.SelectPgc(entry->m_nPgcNumber);
    return *brisol.m_pCurPgci;
}

}  // namespace

int CBrisol::CreatePlaylist(std::span<const RtavPlaylistItem> items, const char* primary, const char* secondary,
                            const RtavManufacturerInfo* maker)
{
    const std::wstring primaryText = StorableText(primary);
    const std::wstring secondaryText = StorableText(secondary);
    if (!m_pVmg->HoldsTexts(primaryText, secondaryText))
        RaiseError(RTAV_E_TEXT_UNREPRESENTABLE);
    const std::vector<CellSpan> spans = ResolveItems(*this, items);
    CPlSrpt& playlists = *m_pVmg->m_pRtrVmgi->m_pPlSrpt;
    const size_t pgcs = m_pVmg->m_pUdPgcit ? m_pVmg->m_pUdPgcit->m_listUdPgci.size() : 0;
    if (playlists.m_listPlSrp.size() >= CPlSrpt::kMaxPlaylists || pgcs >= CUdPgcit::kMaxUdPgcs)
        RaiseError(RTAV_E_TABLE_FULL);
    LockForChange();
    ResetCursor(CursorLevel::Pgc);
    if (!m_pVmg->m_pUdPgcit) {
        m_pVmg->m_pUdPgcit = std::make_unique<CUdPgcit>(m_pVmg.get());
        m_pVmg->m_pUdPgcit->Initialize();
    }
    InsertCells(*m_pVmg->m_pUdPgcit->AddUdPgci(), 0, spans);
    CPlSrp* entry = playlists.AddPlSrp(static_cast<uint8_t>(pgcs + 1));
    entry->m_strPrimaryText = primaryText;
    entry->m_strSecondaryText = secondaryText;
    StoreChange(maker);
    return static_cast<int>(playlists.m_listPlSrp.size());
}

void CBrisol::AddPlaylistItems(int playlist, int position, std::span<const RtavPlaylistItem> items,
                               const RtavManufacturerInfo* maker)
{
    CPgci* pgc = &EditablePgc(*this, playlist);
    const size_t count = pgc->m_listCi.size();
    const size_t index = position == 0 ? count : CellIndex(position, count, true);
    const std::vector<CellSpan> spans = ResolveItems(*this, items);
    RequireCellRoom(*pgc, spans.size());
    LockForChange();
    ResetCursor(CursorLevel::Pgc);
    InsertCells(*pgc, index, spans);
    StoreChange(maker);
}

void CBrisol::RemovePlaylistItem(int playlist, int position, const RtavManufacturerInfo* maker)
{
    CPgci& pgc = EditablePgc(*this, playlist);
    const size_t index = CellIndex(position, pgc.m_listCi.size(), false);
    if (pgc.m_listCi.size() == 1)
        Refuse("a play list keeps at least one cell: delete the play list instead");
    LockForChange();
    ResetCursor(CursorLevel::Pgc);
    pgc.RemoveCell(nullptr, pgc.m_listCi[index].get());
    StoreChange(maker);
}

void CBrisol::MovePlaylistItem(int playlist, int from, int to, const RtavManufacturerInfo* maker)
{
    CPgci& pgc = EditablePgc(*this, playlist);
    const size_t fromIndex = CellIndex(from, pgc.m_listCi.size(), false);
    const size_t toIndex = CellIndex(to, pgc.m_listCi.size(), false);
    LockForChange();
    ResetCursor(CursorLevel::Pgc);
    pgc.MoveCell(fromIndex, toIndex);
    StoreChange(maker);
}

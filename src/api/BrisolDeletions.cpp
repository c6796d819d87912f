// Deleting cells, programs and play lists of the opened recording. Every check of a deletion
// comes before its first change, so a refused deletion leaves the tree as it was. A deletion
// stores the host's manufacturer record and marks the tree, so that RtavClose writes it back.
#include <algorithm>

#include "api/Brisol.h"
#include "ifo/RtrVmg.h"
#include "platform/Errors.h"
#include "platform/Win32Exception.h"

namespace {

[[noreturn]] void Refuse() { RaiseError(Win32Error::InvalidParameter); }

// Still cells are never deleted; a cell of the original PGC stays while a play list plays its VOB.
void CheckCellRemovable(const CRtrVmg& vmg, const CCi& cell, bool original)
{
    const auto* movieCell = dynamic_cast<const CMCi*>(&cell);
    if (!movieCell)
        Refuse();
    if (original && vmg.m_pUdPgcit && vmg.m_pUdPgcit->IsVobiReferenced(movieCell->m_pMVobi))
        RaiseError(RTAV_E_VOB_IN_USE);
}

bool PlaysVob(const CPgci& pgc, const CMVobi* vobi)
{
    return std::any_of(pgc.m_listCi.begin(), pgc.m_listCi.end(), [&](const auto& cell) {
        const auto* movieCell = dynamic_cast<const CMCi*>(cell.get());
        return movieCell && movieCell->m_pMVobi == vobi;
    });
}

// Removes the selected (movie) cell after its checks passed. A cell of the original PGC takes
// the VOB it played with it, unless another cell of the original PGC plays that VOB too (files
// of other recorders hold such cells), and the VOB's attribute set when no other VOB uses it.
void RemoveSelectedCell(CBrisol& brisol, const RtavManufacturerInfo* maker)
{
    CRtrVmg& vmg = *brisol.m_pVmg;
    const bool original = brisol.m_pCurPgci == vmg.m_pOrgPgci.get();
    CMVobi* vobi = static_cast<CMCi*>(brisol.m_pCurCi)->m_pMVobi;
    CMVobSti* sti = vobi ? vobi->m_pSti : nullptr;
    const bool programRemoved = brisol.m_pCurPgci->RemoveCell(brisol.m_pCurPgi, brisol.m_pCurCi);
    brisol.ResetCursor(programRemoved ? CBrisol::CursorLevel::Program : CBrisol::CursorLevel::Cell);
    if (original && vobi && !PlaysVob(*vmg.m_pOrgPgci, vobi)) {
        brisol.m_movieLayout.NoteRemoved(vobi);
        vmg.m_pMAvfit->m_pMAvfi->RemoveVobi(vobi);
        if (sti)
            vmg.m_pMAvfit->RemoveStiIfUnused(sti);
    }
    brisol.StoreChange(maker);
}

}  // namespace

void CBrisol::DeleteCell(int pgc, int program, int cell, const RtavManufacturerInfo* maker)
{
    SelectCell(pgc, program, cell);
    if (!m_pCurCi)
        Refuse();
    CheckNotProtected(m_pCurPgi);
    CheckCellRemovable(*m_pVmg, *m_pCurCi, pgc == 0);
    LockForChange();
    RemoveSelectedCell(*this, maker);
}

void CBrisol::DeleteProgram(int pgc, int program, const RtavManufacturerInfo* maker)
{
    SelectProgram(pgc, program);
    if (!m_pCurPgi)
        Refuse();
    CheckNotProtected(m_pCurPgi);
    const int cells = m_pCurPgi->m_nCellCount;
    for (int c = 1; c <= cells; ++c) {
        SelectCell(pgc, program, c);
        CheckCellRemovable(*m_pVmg, *m_pCurCi, true);
    }
    LockForChange();
    const uint16_t itemText = m_pCurPgi->m_nItemTextNumber;
    // Each removal takes the program's first cell; the last one takes the program. A program
    // without cells (files of other recorders hold such) has no last cell to take it.
    for (int c = 1; c <= cells; ++c) {
        SelectCell(pgc, program, 1);
        RemoveSelectedCell(*this, maker);
    }
    if (cells == 0) {
        EraseNode(m_pVmg->m_pOrgPgci->m_listPgi, m_pCurPgi);
        ResetCursor(CursorLevel::Program);
        StoreChange(maker);
    }
    if (itemText != 0)
        ReleaseItemText(itemText);
}

void CBrisol::DeletePlaylist(int playlist, const RtavManufacturerInfo* maker)
{
    CPlSrpt& playlists = *m_pVmg->m_pRtrVmgi->m_pPlSrpt;
    CPlSrp* entry = playlists.GetPlSrp(ListNumber(playlist));
    // PGC number 0 names no user-defined PGC.
    if (!entry || entry->m_nPlType != 0 || entry->m_nPgcNumber == 0)
        Refuse();
    SelectPgc(entry->m_nPgcNumber);
    const uint16_t itemText = entry->m_nItemTextNumber;
    // Another play list may play the same PGC (files of other recorders): the PGC stays for it,
    // and so do the numbers of the PGCs behind it.
    const bool pgcShared = playlists.CountPlaylistsOfPgc(entry->m_nPgcNumber) > 1;
    if (!pgcShared)
        for (const auto& cell : m_pCurPgci->m_listCi)
            CheckCellRemovable(*m_pVmg, *cell, false);
    LockForChange();
    if (pgcShared) {
        EraseNode(playlists.m_listPlSrp, entry);
    } else {
        // Cells of a user-defined PGC leave the VOBs alone: removing the PGC removes them at once.
        m_pVmg->m_pUdPgcit->RemoveUdPgci(m_pCurPgci);
        playlists.RemovePlSrp(entry);
    }
    ResetCursor(CursorLevel::Pgc);
    StoreChange(maker);
    if (itemText != 0)
        ReleaseItemText(itemText);
}

void CBrisol::CheckNotProtected(const CPgi* program)
{
    if (program && (program->m_nProgramType & CPgi::kProtected))
        RaiseError(RTAV_E_PROGRAM_PROTECTED);
}

void CBrisol::StoreChange(const RtavManufacturerInfo* maker)
{
    m_bModified = 1;
    m_pVmg->m_pMnfit->SetManufacturerInfo(maker->id, maker->idLength, maker->data, maker->dataLength);
}

void CBrisol::ReleaseItemText(int itemText)
{
    const auto number = static_cast<uint16_t>(itemText);
    CRtrVmg& vmg = *m_pVmg;
    if (vmg.m_pRtrVmgi->m_pPlSrpt->FindPlSrpByItemText(number) || vmg.m_pOrgPgci->FindPgiByItemText(number))
        return;
    // Removing a text lowers the numbers that programs and play lists hold behind it, so that
    // each keeps naming its own text.
    if (vmg.m_pTxtdtMg)
        vmg.m_pTxtdtMg->RemoveItemText(number);
}

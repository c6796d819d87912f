// Opening, querying and saving a recording: the cursor over the management-information tree and
// the output records of the editing functions. Editing works on VR_MANGR.IFO alone; the movie
// file is never opened here.
#include <algorithm>
#include <array>
#include <cstring>

#include "api/Brisol.h"
#include "api/EditJournal.h"
#include "api/MovieCompaction.h"
#include "api/RecordingFiles.h"
#include "api/RecordingLocation.h"
#include "ifo/RtrVmg.h"
#include "format/ByteReader.h"
#include "io/Path.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/Win32Exception.h"

namespace {

[[noreturn]] void Refuse() { RaiseError(Win32Error::InvalidParameter); }

// The length of the longest start of `utf8` of at most `limit` bytes that ends between
// characters.
size_t WholeCharacters(const std::string& utf8, size_t limit)
{
    size_t length = std::min(utf8.size(), limit);
    if (length < utf8.size())
        while (length > 0 && (static_cast<uint8_t>(utf8[length]) & 0xC0) == 0x80)
            --length;
    return length;
}

// A 65-byte text area of an output record: UTF-8, zero-padded, unterminated only when the text
// fills all 65 bytes. A longer text is cut between characters, never inside one.
void FillText(char (&area)[RTAV_TEXT_SIZE], const std::wstring& text)
{
    const std::string utf8 = WideToUtf8(text);
    std::memset(area, 0, sizeof area);
    std::memcpy(area, utf8.data(), WholeCharacters(utf8, sizeof area));
}

// A host buffer for a whole text, zero-terminated; false when the text does not fit, the buffer
// then holding as much of it as fits between characters.
bool CopyWholeUtf8(std::span<char> buffer, const std::string& utf8)
{
    if (buffer.empty())
        return true;  // the host skips this text
    const size_t length = WholeCharacters(utf8, buffer.size() - 1);
    std::memcpy(buffer.data(), utf8.data(), length);
    buffer[length] = '\0';
    return length == utf8.size();
}

bool CopyWholeText(std::span<char> buffer, const std::wstring& text) { return CopyWholeUtf8(buffer, WideToUtf8(text)); }

// A text the host asks for whole, with its length; 122 when the buffer is too small for it.
void CopyOut(std::span<char> buffer, const std::string& utf8, size_t* length)
{
    *length = utf8.size();
    if (!CopyWholeUtf8(buffer, utf8))
        RaiseError(Win32Error::InsufficientBuffer);
}

uint32_t TableBit(OptionalTable table)
{
    switch (table) {
    case OptionalTable::Playlists: return RTAV_TABLE_PLAYLISTS;
    case OptionalTable::Texts: return RTAV_TABLE_TEXTS;
    case OptionalTable::Makers: return RTAV_TABLE_MAKERS;
    }
    return 0;
}

void CopyWholeTexts(std::span<char> primary, const std::wstring& primaryText, std::span<char> secondary,
                    const std::wstring& secondaryText)
{
    const bool primaryWhole = CopyWholeText(primary, primaryText);
    if (!CopyWholeText(secondary, secondaryText) || !primaryWhole)
        RaiseError(Win32Error::InsufficientBuffer);
}

// Cell `cell` (1-based) of `program`, or null. A program's cells follow each other in the list.
CCi* CellOfProgram(const CPgci& pgc, const CPgi* program, int cell)
{
    if (!program || cell < 1 || cell > program->m_nCellCount)
        return nullptr;
    const auto& cells = pgc.m_listCi;
    const auto first = std::find_if(cells.begin(), cells.end(), [&](const auto& c) { return c->m_pPgi == program; });
    if (cells.end() - first < cell || first[cell - 1]->m_pPgi != program)
        return nullptr;
    return first[cell - 1].get();
}

}  // namespace

// --- the cursor ---

size_t CBrisol::ListNumber(int number)
{
    if (number < 0)
        Refuse();
    return static_cast<size_t>(number);
}

void CBrisol::ResetCursor(CursorLevel level)
{
    switch (level) {
    case CursorLevel::Pgc:
        m_nCurPgc = -1;
        m_pCurPgci = nullptr;
        [[fallthrough]];
    case CursorLevel::Program:
        m_nCurProgram = 0;
        m_pCurPgi = nullptr;
        [[fallthrough]];
    case CursorLevel::Cell:
        m_nCurCell = 0;
        m_pCurCi = nullptr;
        [[fallthrough]];
    case CursorLevel::EntryPoint:
        m_nCurEntryPoint = 0;
        m_pCurEpi = nullptr;
    }
}

void CBrisol::SelectPgc(int pgc)
{
    if (m_pCurPgci && pgc == m_nCurPgc)
        return;
    CPgci* selected = m_pVmg->m_pOrgPgci.get();
    if (pgc != 0) {
        selected = m_pVmg->m_pUdPgcit ? m_pVmg->m_pUdPgcit->GetUdPgci(ListNumber(pgc)) : nullptr;
        if (!selected)
            Refuse();
    }
    ResetCursor(CursorLevel::Pgc);
    m_pCurPgci = selected;
    m_nCurPgc = pgc;
}

void CBrisol::SelectProgram(int pgc, int program)
{
    SelectPgc(pgc);
    if (pgc != 0) {
        if (program != 0)
            Refuse();
        return;
    }
    if (program == m_nCurProgram)
        return;
    CPgi* selected = m_pCurPgci->GetPgi(ListNumber(program));
    if (!selected)
        Refuse();
    ResetCursor(CursorLevel::Program);
    m_pCurPgi = selected;
    m_nCurProgram = program;
}

void CBrisol::SelectCell(int pgc, int program, int cell)
{
    SelectProgram(pgc, program);
    if (cell == m_nCurCell)
        return;
    CCi* selected = pgc != 0 ? NodeAt(m_pCurPgci->m_listCi, ListNumber(cell))
                             : CellOfProgram(*m_pCurPgci, m_pCurPgi, cell);
    if (!selected)
        Refuse();
    ResetCursor(CursorLevel::Cell);
    m_pCurCi = selected;
    m_nCurCell = cell;
}

void CBrisol::SelectEntryPoint(int pgc, int program, int cell, int entryPoint)
{
    SelectCell(pgc, program, cell);
    auto* movieCell = dynamic_cast<CMCi*>(m_pCurCi);
    if (!movieCell)
        Refuse();
    // Numbers past the count report the cell's start, up to the most the format can count.
    if (entryPoint > kMaxEntryPointNumber)
        Refuse();
    if (entryPoint == m_nCurEntryPoint)
        return;
    m_pCurEpi = movieCell->GetEntryPoint(ListNumber(entryPoint));
    m_nCurEntryPoint = entryPoint;
}

// --- opening and saving ---

void CBrisol::OpenRecording(const wchar_t* folder)
{
    // The path must be there, as the recording's folder must; a file that is none of a
    // recording's names nothing.
    if (GetPathKind(folder) == PathKind::Missing)
        Refuse();
    const std::optional<std::wstring> located = RecordingLocation::Locate(folder);
    if (!located)
        Refuse();
    m_files = RecordingFiles::Paths{*located};
    // From here on the handle answers as a new one would: whatever the old tree held (and any
    // unsaved deletion in it) must never be written into this folder.
    ResetTree();
    m_lock.Release();
    m_read.Clear();
    if (!FolderExists(m_files.folder))
        Refuse();
    m_files = RecordingFiles::Locate(m_files.folder);
    RecoverInterruptedEdit();
    // Opening takes no lock, so that queries never wait for or exclude a writer; the files are
    // remembered as read to tell, at the first change, whether someone wrote them since. A
    // refused file leaves the empty tree.
    ReadManagement();
}

void CBrisol::SaveRecording(bool compact)
{
    if (m_bModified) {
        LockForChange();
        RecordingFiles::RefuseUnreplaceable(m_files);
        if (compact && m_movieLayout.HasRemovals()) {
            CMovieCompaction(m_files, *m_pVmg, m_movieLayout.RemovedSpans(*m_pVmg->m_pMAvfit->m_pMAvfi)).Save();
        } else {
            // The file goes first: a crash before the backup is replaced leaves the new file and
            // the old backup, and the file is what opening reads.
            m_pVmg->WriteToFile(m_files.Ifo());
            CopyFileReplacing(m_files.Ifo(), m_files.Bup());
        }
        m_read.Wrote(m_files.Ifo(), m_pVmg->ToBytes());
        m_bModified = 0;
        // From here on the tree describes the files as saved (a host that calls RtavClose after
        // a deletion cuts the movie file itself).
        RememberMovieLayout();
    }
    m_lock.Release();
}

// An interrupted edit is completed or undone only under the recording's hold, so that a reader
// never takes apart the files of an edit that is still running; without a journal there is
// nothing of one to look at, and a recording that cannot be held (a running writer, a folder
// reached through a link) is simply read.
void CBrisol::RecoverInterruptedEdit()
{
    RecordingLock hold;
    try {
        hold.Acquire(m_files.folder);
    } catch (const CWin32Exception&) {
        if (!FileExists(m_files.Journal()))
            return;
        throw;
    }
    EditJournal::Recover(m_files);
}

uint64_t CBrisol::CompactionSpace()
{
    if (!m_bModified)
        return 0;
    std::vector<SectorSpan> removed;
    if (m_movieLayout.HasRemovals())
        removed = m_movieLayout.RemovedSpans(*m_pVmg->m_pMAvfit->m_pMAvfi);
    return CMovieCompaction(m_files, *m_pVmg, std::move(removed)).SpaceNeeded();
}

// --- queries ---

void CBrisol::GetPgcCounts(int pgc, int* programs, int* cells)
{
    SelectPgc(pgc);
    *programs = static_cast<int>(m_pCurPgci->m_listPgi.size());
    *cells = static_cast<int>(m_pCurPgci->m_listCi.size());
}

void CBrisol::GetProgramInfo(int pgc, int program, RtavProgramRecord* record)
{
    SelectProgram(pgc, program);
    if (!m_pCurPgi)
        Refuse();
    record->programType = m_pCurPgi->m_nProgramType;
    record->cellCount = m_pCurPgi->m_nCellCount;
    FillText(record->primaryText, m_pCurPgi->m_strPrimaryText);
    FillText(record->secondaryText, m_pCurPgi->m_strSecondaryText);
}

void CBrisol::GetCellInfo(int pgc, int program, int cell, RtavCellRecord* record)
{
    SelectCell(pgc, program, cell);
    if (!m_pCurCi)
        Refuse();
    if (const auto* movieCell = dynamic_cast<const CMCi*>(m_pCurCi)) {
        record->kind = 0;
        record->number = movieCell->m_pMVobi ? movieCell->m_pMVobi->GetNumber() : 0;
        record->entryPointCount = static_cast<uint32_t>(movieCell->m_listEpi.size());
        record->startPtm = movieCell->m_pMCGi->m_nStartPtm;
        record->endPtm = movieCell->m_pMCGi->m_nEndPtm;
    } else {
        const auto* stillCell = static_cast<const CSCi*>(m_pCurCi);
        record->kind = 1;
        record->number = stillCell->m_pSCGi->m_nSVogNumber;
        record->entryPointCount = static_cast<uint32_t>(stillCell->m_listEpi.size());
    }
}

void CBrisol::GetEntryPointInfo(int pgc, int program, int cell, int entryPoint, RtavEntryPointRecord* record)
{
    SelectEntryPoint(pgc, program, cell, entryPoint);
    if (m_pCurEpi) {
        record->ptm = m_pCurEpi->m_nPtm;
        FillText(record->primaryText, m_pCurEpi->m_strPrimaryText);
        FillText(record->secondaryText, m_pCurEpi->m_strSecondaryText);
    } else {
        record->ptm = static_cast<CMCi*>(m_pCurCi)->m_pMCGi->m_nStartPtm;
        record->primaryText[0] = 0;
        record->secondaryText[0] = 0;
    }
}

void CBrisol::GetVobInfo(int vob, RtavVobRecord* record)
{
    const CMVobi* vobi = m_pVmg->m_pMAvfit->m_pMAvfi->GetVobi(ListNumber(vob));
    if (!vobi)
        Refuse();
    const CMVobGi& info = *vobi->m_pMVobGi;
    m_pVmg->ToLocalSystemTime(info.m_recTime, &record->recorded);
    record->streamInfoNumber = info.m_pSti ? info.m_pSti->GetNumber() : 0;
    record->startPtm = info.m_nStartPtm;
    record->endPtm = info.m_nEndPtm;
    vobi->m_pTmapi->GetVobExtent(record->startSector, record->sectorCount);
}

void CBrisol::GetVobStreamInfo(int streamInfo, RtavVobStreamRecord* record)
{
    const CMVobSti* sti = m_pVmg->m_pMAvfit->GetSti(ListNumber(streamInfo));
    if (!sti)
        Refuse();
    record->video = VobVideoAttr::Decode(sti->m_wVideoAttr);
    record->audioStreamCount = sti->m_nAudioStreams;
    record->audio0 = VobAudioAttr::Decode(sti->m_dwAudioAttr0);
    if (sti->m_nAudioStreams == 2)
        record->audio1 = VobAudioAttr::Decode(sti->m_dwAudioAttr1);
}

void CBrisol::FindVobu(int vob, uint64_t* time, RtavVobuRecord* record)
{
    const CMVobi* vobi = m_pVmg->m_pMAvfit->m_pMAvfi->GetVobi(ListNumber(vob));
    if (!vobi)
        Refuse();
    // The host passes a time relative to the VOB's start; one that would wrap past the end of
    // the 64-bit range lies outside every VOB.
    const uint64_t start = vobi->m_pMVobGi->m_nStartPtm;
    if (*time > UINT64_MAX - start)
        Refuse();
    *time += start;
    VobuLocation found;
    if (!vobi->m_pTmapi->FindVobu(*time, found))
        Refuse();
    *time -= start;
    record->address = found.address;
    record->offset = found.offset;
    record->referenceInfo = found.vobu.m_nRefInfo;
    record->playbackTime = found.vobu.m_nPlaybackTime;
    record->size = found.vobu.m_nSize;
}

void CBrisol::GetPlaylistCount(int* count)
{
    *count = static_cast<int>(m_pVmg->m_pRtrVmgi->m_pPlSrpt->m_listPlSrp.size());
}

void CBrisol::GetPlaylistInfo(int playlist, RtavPlaylistRecord* record)
{
    const CPlSrp* entry = m_pVmg->m_pRtrVmgi->m_pPlSrpt->GetPlSrp(ListNumber(playlist));
    if (!entry)
        Refuse();
    record->type = entry->m_nPlType;
    record->pgcNumber = entry->m_nPgcNumber;
    m_pVmg->ToLocalSystemTime(entry->m_recTime, &record->created);
    FillText(record->primaryText, entry->m_strPrimaryText);
    FillText(record->secondaryText, entry->m_strSecondaryText);
}

void CBrisol::GetProgramTexts(int pgc, int program, std::span<char> primary, std::span<char> secondary)
{
    SelectProgram(pgc, program);
    if (!m_pCurPgi)
        Refuse();
    CopyWholeTexts(primary, m_pCurPgi->m_strPrimaryText, secondary, m_pCurPgi->m_strSecondaryText);
}

void CBrisol::GetPlaylistTexts(int playlist, std::span<char> primary, std::span<char> secondary)
{
    const CPlSrp* entry = m_pVmg->m_pRtrVmgi->m_pPlSrpt->GetPlSrp(ListNumber(playlist));
    if (!entry)
        Refuse();
    CopyWholeTexts(primary, entry->m_strPrimaryText, secondary, entry->m_strSecondaryText);
}

void CBrisol::GetRecordingInfo(RtavRecordingRecord* record) const
{
    record->readFlags = m_read.FromBackup() ? RTAV_READ_FROM_BACKUP : 0;
    record->leftOutTables = 0;
    for (const UnreadTable& table : m_pVmg->m_unreadTables)
        record->leftOutTables |= TableBit(table.table);
    record->protection = m_pVmg->m_pRtrVmgi->m_pVmgiMat->DeclaresCopyProtection() ? RTAV_PROTECTION_DECLARED : 0;
    if (record->cbSize < sizeof *record)
        return;  // a host of the first version: its record ends here
    const std::optional<int> offset = m_pVmg->GetDeclaredUtcOffset();
    record->zoneFlags = offset ? RTAV_ZONE_DECLARED : 0;
    record->utcOffset = offset.value_or(0);
}

void CBrisol::GetReadNotes(std::span<char> buffer, size_t* length) const
{
    std::string text;
    for (const std::string& note : m_read.Notes())
        text += note + "\n";
    CopyOut(buffer, text, length);
}

void CBrisol::GetRecordingFile(int file, std::span<char> buffer, size_t* length) const
{
    if (m_files.folder.empty())
        Refuse();
    std::wstring path;
    switch (file) {
    case RTAV_FILE_MOVIE: path = m_files.Movie(); break;
    case RTAV_FILE_IFO: path = m_files.Ifo(); break;
    case RTAV_FILE_BUP: path = m_files.Bup(); break;
    default: Refuse();
    }
    CopyOut(buffer, WideToUtf8(path), length);
}

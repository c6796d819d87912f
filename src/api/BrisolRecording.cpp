// The recording side of the handle: collecting programs and writing them.
#include "api/Brisol.h"

#include <algorithm>

#include "api/EditJournal.h"
#include "api/Pgc.h"
#include "api/RecordingFiles.h"
#include "api/RecordingLocation.h"
#include "api/RecordingWrite.h"
#include "ifo/RtrVmg.h"
#include "io/Path.h"
#include "io/ProgressCallback.h"
#include "mux/Vob.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/RecordingLock.h"
#include "platform/Text.h"
#include "platform/Win32Exception.h"

namespace {

void ReportPhase(CBrisolProgressCallback& progress, int phase)
{
    progress.SetPhase(phase);
    if (!progress.Report(0))
        RaiseError(RTAV_E_ABORTED);
}

void RequireRoom(size_t held, size_t added, size_t limit)
{
    if (held + added > limit)
        RaiseError(RTAV_E_TABLE_FULL);
}

// Every table the job adds to must hold the recording's entries and the job's together; checked
// before the first byte is written, so that a job that cannot fit costs nothing. (Each cell's
// entry points were counted when its program was added.)
void CheckJobFits(const CRtrVmg& vmg, const std::vector<std::unique_ptr<CPgc>>& programs)
{
    size_t vobs = 0;
    std::vector<CVob::StreamAttributes> newSets;
    for (const auto& program : programs)
        for (const auto& vob : program->m_vobs) {
            ++vobs;
            const CVob::StreamAttributes a = vob->GetStreamAttributes();
            const bool known = vmg.m_pMAvfit->FindSti(a.video, a.audio) != nullptr ||
                               std::any_of(newSets.begin(), newSets.end(), [&](const CVob::StreamAttributes& n) {
                                   return n.video == a.video && n.audio == a.audio;
                               });
            if (!known)
                newSets.push_back(a);
        }
    RequireRoom(vmg.m_pOrgPgci->m_listPgi.size(), programs.size(), CPgci::kMaxPrograms);
    RequireRoom(vmg.m_pMAvfit->m_pMAvfi->m_listVobi.size(), vobs, CMAvfi::kMaxVobs);
    RequireRoom(vmg.m_pOrgPgci->CountMovieCells(), vobs, CPgci::kMaxMovieCells);
    RequireRoom(vmg.m_pMAvfit->m_listSti.size(), newSets.size(), CMAvfit::kMaxSti);
}

// A second writer may create the folder between the look and the creation: the lock decides
// between the two. A link named DVD_RTAV is left for the lock to refuse. True when this call
// made the folder.
bool CreateFolderUnlessThere(const std::wstring& folder)
{
    if (FolderExists(folder) || IsSymbolicLink(folder))
        return false;
    try {
        CreateFolder(folder);
        return true;
    } catch (const CWin32Exception& e) {
        if (e.m_dwError != Win32Error::AlreadyExists || !FolderExists(folder))
            throw;
        return false;
    }
}

}  // namespace

// A text that no recording could store is refused at once; whether the recording's own set
// holds it is known only when a write has read the recording.
std::wstring CBrisol::StorableText(const char* utf8)
{
    std::wstring text = utf8 ? Utf8ToWide(utf8) : std::wstring();
    switch (CRtrVmg::FitInAnyCharSet(text)) {
    case TextFit::Whole: return text;
    case TextFit::TooLong: RaiseError(Win32Error::InvalidParameter);
    case TextFit::Unrepresentable: break;
    }
    RaiseError(RTAV_E_TEXT_UNREPRESENTABLE);
}

void CBrisol::AddProgram(const RtavProgramInfo* program, const RtavSourceInfo* source)
{
    std::wstring primary = StorableText(program->primaryText);
    std::wstring secondary = StorableText(program->secondaryText);
    m_programs.push_back(std::make_unique<CPgc>(m_pVmg.get(), m_pVmg->m_pOrgPgci.get(), std::move(primary),
                                                std::move(secondary)));
    // A refused source leaves the program in the job without a VOB.
    m_programs.back()->AddVob(source);
}

void CBrisol::WriteRecording(const RtavManufacturerInfo* maker, const wchar_t* destination, RtavProgressProc proc,
                             intptr_t value)
{
    using namespace RecordingFiles;
    // The recording's folder is created when missing, the folder it goes in never.
    const std::optional<std::wstring> located = RecordingLocation::Locate(destination);
    if (!located || !FolderExists(RecordingLocation::FolderOf(*located)))
        RaiseError(RTAV_E_NO_DESTINATION);
    m_files = Paths{*located};
    m_read.Clear();
    const bool createdFolder = CreateFolderUnlessThere(m_files.folder);
    // Held to the end of the write, before anything in the folder is read or written; the
    // handle's own editing hold would exclude it. A folder this call created but another writer
    // holds is that writer's now, and stays.
    m_lock.Release();
    const RecordingLock lock(m_files.folder);
    m_files = Locate(m_files.folder);
    CRecordingWrite write(m_files, createdFolder);
    CBrisolProgressCallback progress(proc, value);
    try {
        RefuseLinks({m_files.Movie(), m_files.Ifo(), m_files.Bup()});
        // Before an hour of movie data is written, not after.
        RefuseUnreplaceable(m_files);
        // An edit a killed process left is taken up first: until then the movie file may be
        // longer than the management information says, and the surplus is no leftover.
        EditJournal::Recover(m_files);
        write.Look();
        // Every write starts from a fresh tree, so a second write never doubles the file's
        // tables; the recording already in the folder is read into it and the job is added
        // behind it.
        ResetTree();
        if (write.HasManagementFile()) {
            ReportPhase(progress, RTAV_PHASE_READ);
            ReadManagement();
            // Written back, the tree would lose the table it was read without.
            RefuseChangeOfPartialTree();
        }
        CheckJobFits(*m_pVmg, m_programs);
        SettleCharSet(write.HasManagementFile());
        write.Begin(m_pVmg->m_pMAvfit->m_pMAvfi->GetDescribedSectors(), m_read.FromBackup());
        if (!write.HasManagementFile())
            write.CreateManagementFiles(m_pVmg->ToBytes());
        for (auto& program : m_programs)
            program->WriteProgram(m_files.Movie(), progress);
        ReportPhase(progress, RTAV_PHASE_WRITE);
        m_pVmg->m_pMnfit->SetManufacturerInfo(maker->id, maker->idLength, maker->data, maker->dataLength);
        write.Commit(m_pVmg->ToBytes());
    } catch (...) {
        write.RollBack();
        throw;
    }
    m_read.Wrote(m_files.Ifo(), m_pVmg->ToBytes());
    RememberMovieLayout();
}

bool CBrisol::TreeHoldsJobTexts() const
{
    return std::all_of(m_programs.begin(), m_programs.end(), [&](const auto& program) {
        return m_pVmg->HoldsTexts(program->m_strPrimaryText, program->m_strSecondaryText);
    });
}

// An existing recording keeps the character set its texts are in; a new one takes the Japanese
// set where that holds every text, else ISO 8859-1.
void CBrisol::SettleCharSet(bool existing)
{
    if (!existing && !TreeHoldsJobTexts())
        m_pVmg->m_nCharSet = CRtrVmg::kCharSetLatin1;
    if (!TreeHoldsJobTexts())
        RaiseError(RTAV_E_TEXT_UNREPRESENTABLE);
}

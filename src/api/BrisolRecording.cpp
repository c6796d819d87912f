// The recording side of the handle: collecting programs and writing them.
#include "api/Brisol.h"
#include "api/Pgc.h"
#include "api/RecordingWrite.h"
#include "api/Win32Exception.h"
#include "ifo/RtrVmg.h"
#include "io/Path.h"
#include "io/ProgressCallback.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace {

void ReportPhase(CBrisolProgressCallback& progress, int phase)
{
    progress.SetPhase(phase);
    if (!progress.Report(0))
        RaiseError(RTAV_E_ABORTED);
}

}  // namespace

void CBrisol::AddProgram(const RtavProgramInfo* program, const RtavSourceInfo* source)
{
    const std::wstring secondary = program->secondaryText ? Utf8ToWide(program->secondaryText) : std::wstring();
    m_programs.push_back(std::make_unique<CPgc>(m_pVmg.get(), m_pVmg->m_pOrgPgci.get(),
                                                Utf8ToWide(program->primaryText), secondary));
    // A refused source leaves the program in the job without a VOB.
    m_programs.back()->AddVob(source);
}

void CBrisol::WriteRecording(const RtavManufacturerInfo* maker, const wchar_t* destination, RtavProgressProc proc,
                             intptr_t value)
{
    if (!FolderExists(destination))
        RaiseError(RTAV_E_NO_DESTINATION);
    m_strFolder = JoinPath(destination, L"DVD_RTAV");
    CRecordingWrite write(m_strFolder);
    CBrisolProgressCallback progress(proc, value);

    // Every write starts from a fresh tree, so a second write never doubles the file's tables;
    // the recording already in the folder is read into it and the job is added behind it.
    ResetTree();
    if (write.HasManagementFile()) {
        ReportPhase(progress, RTAV_PHASE_READ);
        m_pVmg->ReadFromFile(write.ManagementFile());
        LinkJobToTree();
    }
    write.Begin(m_pVmg->m_pMAvfit->m_pMAvfi->GetDescribedSectors());
    try {
        if (!write.HasManagementFile())
            write.CreateManagementFiles(m_pVmg->ToBytes());
        for (auto& program : m_programs)
            program->WriteProgram(m_strFolder, progress);
        ReportPhase(progress, RTAV_PHASE_WRITE);
        m_pVmg->m_pMnfit->SetManufacturerInfo(maker->id, maker->idLength, maker->data, maker->dataLength);
        write.Commit(m_pVmg->ToBytes());
    } catch (...) {
        write.RollBack();
        throw;
    }
}

// Rebuilding a recording's management files from its movie file (RtavRepair).
#include "api/Brisol.h"

#include "api/EditJournal.h"
#include "api/RecordingFiles.h"
#include "ifo/RtrVmg.h"
#include "io/Path.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/RecordingLock.h"
#include "platform/Win32Exception.h"
#include "repair/RecordingRebuild.h"

namespace {

// Whether the file at `path` reads as management information: then a rebuild, which knows less,
// must not replace it unasked.
bool ReadsAsManagement(const std::wstring& path)
{
    if (!FileExists(path))
        return false;
    try {
        CRtrVmg vmg;
        vmg.Initialize();
        vmg.ReadFromFile(path);
        return true;
    } catch (const CWin32Exception&) {
        return false;
    }
}

}  // namespace

void CBrisol::RepairRecording(const wchar_t* folder, uint32_t flags, const RtavManufacturerInfo* maker,
                              RtavRepairReport* report)
{
    using namespace RecordingFiles;
    if (!FolderExists(folder))
        RaiseError(Win32Error::InvalidParameter);
    m_strFolder = JoinPath(folder, kFolder);
    // As for RtavOpen: whatever the handle held is gone, whatever the outcome.
    ResetTree();
    m_lock.Release();
    m_openedIfo.clear();
    // A link named DVD_RTAV is left for the lock to refuse.
    if (!FolderExists(m_strFolder) && !IsSymbolicLink(m_strFolder))
        RaiseError(Win32Error::InvalidParameter);
    const RecordingLock lock(m_strFolder);
    RefuseLinks(m_strFolder, {kIfo, kBup});
    EditJournal::Recover(m_strFolder);
    if ((flags & RTAV_REPAIR_FORCE) == 0 &&
        (ReadsAsManagement(JoinPath(m_strFolder, kIfo)) || ReadsAsManagement(JoinPath(m_strFolder, kBup))))
        RaiseError(RTAV_E_REPAIR_NOT_NEEDED);
    RebuiltRecording rebuilt = RebuildFromMovie(JoinPath(m_strFolder, kMovie));
    rebuilt.vmg->m_pMnfit->SetManufacturerInfo(maker->id, maker->idLength, maker->data, maker->dataLength);
    const std::vector<uint8_t> bytes = rebuilt.vmg->ToBytes();
    bool ifoReplaced = false;
    ReplaceManagementFiles(m_strFolder, bytes, ifoReplaced);
    AdoptTree(std::move(rebuilt.vmg));
    m_openedIfo = bytes;
    if (report) {
        report->vobCount = rebuilt.vobs;
        report->duration = rebuilt.duration;
        report->recoveredBytes = rebuilt.describedBytes;
        report->droppedBytes = rebuilt.droppedBytes;
        report->droppedVobus = rebuilt.droppedVobus;
    }
}

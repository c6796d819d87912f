// Rebuilding a recording's management files from its movie file (RtavRepair).
#include "api/Brisol.h"

#include <optional>

#include "api/EditJournal.h"
#include "api/RecordingFiles.h"
#include "api/RecordingLocation.h"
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
    if (GetPathKind(folder) == PathKind::Missing)
        RaiseError(Win32Error::InvalidParameter);
    const std::optional<std::wstring> located = RecordingLocation::Locate(folder);
    if (!located)
        RaiseError(Win32Error::InvalidParameter);
    m_files = Paths{*located};
    // As for RtavOpen: whatever the handle held is gone, whatever the outcome.
    ResetTree();
    m_lock.Release();
    m_read.Clear();
    // A link named DVD_RTAV is left for the lock to refuse.
    if (!FolderExists(m_files.folder) && !IsSymbolicLink(m_files.folder))
        RaiseError(Win32Error::InvalidParameter);
    const RecordingLock lock(m_files.folder);
    m_files = Locate(m_files.folder);
    RefuseLinks({m_files.Ifo(), m_files.Bup()});
    RefuseUnreplaceable(m_files);
    EditJournal::Recover(m_files);
    if ((flags & RTAV_REPAIR_FORCE) == 0 && (ReadsAsManagement(m_files.Ifo()) || ReadsAsManagement(m_files.Bup())))
        RaiseError(RTAV_E_REPAIR_NOT_NEEDED);
    RebuiltRecording rebuilt = RebuildFromMovie(m_files.Movie());
    rebuilt.vmg->m_pMnfit->SetManufacturerInfo(maker->id, maker->idLength, maker->data, maker->dataLength);
    std::vector<uint8_t> bytes = rebuilt.vmg->ToBytes();
    bool ifoReplaced = false;
    ReplaceManagementFiles(m_files, bytes, ifoReplaced);
    AdoptTree(std::move(rebuilt.vmg));
    m_read.Wrote(m_files.Ifo(), std::move(bytes));
    if (report) {
        report->vobCount = rebuilt.vobs;
        report->duration = rebuilt.duration;
        report->recoveredBytes = rebuilt.describedBytes;
        report->droppedBytes = rebuilt.droppedBytes;
        report->droppedVobus = rebuilt.droppedVobus;
    }
}

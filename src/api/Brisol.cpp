#include "api/Brisol.h"

#include "api/EditJournal.h"
#include "api/HandleRegistry.h"
#include "api/Pgc.h"
#include "api/RecordingFiles.h"
#include "ifo/RtrVmg.h"
#include "io/Path.h"
#include "platform/FileSystem.h"
#include "platform/Win32Exception.h"

CBrisol::CBrisol() : m_pSelf(this) {}

CBrisol::~CBrisol()
{
    m_pSelf = nullptr;
    m_pVmg.reset();
    m_programs.clear();
}

void CBrisol::Init() { m_pVmg = NewTree(); }

std::unique_ptr<CRtrVmg> CBrisol::NewTree()
{
    auto vmg = std::make_unique<CRtrVmg>();
    vmg->Initialize();
    return vmg;
}

void CBrisol::AdoptTree(std::unique_ptr<CRtrVmg> vmg)
{
    ResetCursor(CursorLevel::Pgc);
    m_bModified = 0;
    m_pVmg = std::move(vmg);
    LinkJobToTree();
    RememberMovieLayout();
}

void CBrisol::RememberMovieLayout() { m_movieLayout.Remember(*m_pVmg->m_pMAvfit->m_pMAvfi); }

void CBrisol::ResetTree() { AdoptTree(NewTree()); }

void CBrisol::LinkJobToTree()
{
    for (auto& program : m_programs) {
        program->m_pVmg = m_pVmg.get();
        program->m_pOrgPgci = m_pVmg->m_pOrgPgci.get();
        program->m_pPgi = nullptr;
        for (auto& vob : program->m_vobs)
            vob->m_pVmg = m_pVmg.get();
    }
}

void CBrisol::DeleteRecording()
{
    const std::wstring& folder = m_files.folder;
    // A link named DVD_RTAV is no recording of its own to remove: the lock refuses it.
    if (folder.empty() || (!FolderExists(folder) && !IsSymbolicLink(folder)))
        return;
    m_lock.Release();  // the handle's own editing hold would exclude the one below
    const RecordingLock lock(folder);
    const RecordingFiles::Paths files = RecordingFiles::Locate(folder);
    RecordingFiles::RefuseLinks({files.Movie(), files.Ifo(), files.Bup()});
    for (const std::wstring& file : {files.Movie(), files.Ifo(), files.Bup()})
        DeleteFileIfExists(file);
    EditJournal::RemoveLeftovers(files);
    RemoveFolder(folder);
}

void CBrisol::RefuseChangeOfPartialTree() const
{
    if (!m_pVmg->m_unreadTables.empty())
        RaiseError(RTAV_E_DAMAGED_TABLE);
}

void CBrisol::LockForChange()
{
    if (m_lock.IsHeld())
        return;
    RefuseChangeOfPartialTree();
    m_lock.Acquire(m_files.folder);
    try {
        RecordingFiles::RefuseLinks({m_files.Ifo(), m_files.Bup()});
        // Another program wrote the recording after this handle read it: saving this tree would
        // undo that program's work.
        if (!m_read.Unchanged())
            RaiseError(RTAV_E_RECORDING_LOCKED);
    } catch (...) {
        m_lock.Release();
        throw;
    }
}

void CBrisol::ReadManagement() { AdoptTree(m_read.Read(m_files)); }

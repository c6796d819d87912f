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
    using namespace RecordingFiles;
    // A link named DVD_RTAV is no recording of its own to remove: the lock refuses it.
    if (m_strFolder.empty() || (!FolderExists(m_strFolder) && !IsSymbolicLink(m_strFolder)))
        return;
    m_lock.Release();  // the handle's own editing hold would exclude the one below
    const RecordingLock lock(m_strFolder);
    RefuseLinks(m_strFolder, {kMovie, kIfo, kBup});
    for (const wchar_t* name : {kMovie, kIfo, kBup})
        DeleteFileIfExists(JoinPath(m_strFolder, name));
    EditJournal::RemoveLeftovers(m_strFolder);
    RemoveFolder(m_strFolder);
}

void CBrisol::LockForChange()
{
    using namespace RecordingFiles;
    if (m_lock.IsHeld())
        return;
    m_lock.Acquire(m_strFolder);
    try {
        RefuseLinks(m_strFolder, {kIfo, kBup});
        // Another program wrote the recording after this handle read it: saving this tree would
        // undo that program's work.
        if (ReadFileBytes(JoinPath(m_strFolder, kIfo)) != m_openedIfo)
            RaiseError(RTAV_E_RECORDING_LOCKED);
    } catch (...) {
        m_lock.Release();
        throw;
    }
}

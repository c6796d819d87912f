#include "api/Brisol.h"

#include "api/EditJournal.h"
#include "api/HandleRegistry.h"
#include "api/Pgc.h"
#include "ifo/RtrVmg.h"
#include "io/Path.h"
#include "platform/FileSystem.h"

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
    if (m_strFolder.empty() || !FolderExists(m_strFolder))
        return;
    for (const wchar_t* name : {L"VR_MOVIE.VRO", L"VR_MANGR.IFO", L"VR_MANGR.BUP"})
        DeleteFileIfExists(JoinPath(m_strFolder, name));
    EditJournal::RemoveLeftovers(m_strFolder);
    RemoveFolder(m_strFolder);
}

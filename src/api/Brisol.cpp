#include "api/Brisol.h"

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

void CBrisol::Init()
{
    m_pVmg = std::make_unique<CRtrVmg>();
    m_pVmg->Initialize();
}

void CBrisol::DeleteRecording()
{
    if (m_strFolder.empty() || !FolderExists(m_strFolder))
        return;
    for (const wchar_t* name : {L"VR_MOVIE.VRO", L"VR_MANGR.IFO", L"VR_MANGR.BUP"})
        DeleteFileIfExists(JoinPath(m_strFolder, name));
    RemoveFolder(m_strFolder);
}

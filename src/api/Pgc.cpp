#include "api/Pgc.h"

#include "ifo/RtrVmg.h"

CMCi* CPgc::AddCell(CMVobi* vobi) { return m_pOrgPgci->CreateMovieCell(m_pPgi, vobi); }

void CPgc::WriteProgram(const std::wstring& movie, CBrisolProgressCallback& progress)
{
    m_pPgi = m_pOrgPgci->CreatePgi(m_strPrimaryText.c_str(), m_strSecondaryText.c_str());
    for (auto& vob : m_vobs)
        vob->Record(movie, progress, [this](CMVobi* vobi) { return AddCell(vobi); });
}

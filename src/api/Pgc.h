// One program of a recording job.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mux/Vob.h"

class CRtrVmg;
class CPgci;
class CPgi;
class CMCi;
class CMVobi;
class CBrisolProgressCallback;

class CPgc {
public:
    CPgc(CRtrVmg* vmg, CPgci* orgPgci, std::wstring primary, std::wstring secondary)
        : m_strPrimaryText(std::move(primary)), m_strSecondaryText(std::move(secondary)), m_pVmg(vmg),
          m_pOrgPgci(orgPgci)
    {
    }
    virtual ~CPgc() = default;

    // Builds, configures and checks the VOB source; a refused source adds nothing.
    void AddVob(const RtavSourceInfo* source) { m_vobs.push_back(CreateVob(m_pVmg, source)); }
    // The movie cell that plays the whole of `vobi`, in this program.
    CMCi* AddCell(CMVobi* vobi);
    // Creates the program entry and records every VOB into the movie file at `movie`.
    void WriteProgram(const std::wstring& movie, CBrisolProgressCallback& progress);

    std::wstring m_strPrimaryText;
    std::wstring m_strSecondaryText;
    std::vector<std::unique_ptr<CVob>> m_vobs;
    CRtrVmg* m_pVmg;
    CPgci* m_pOrgPgci;
    CPgi* m_pPgi = nullptr;
};

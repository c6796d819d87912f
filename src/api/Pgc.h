// One program of a recording job.
#pragma once

#include <string>

class CRtrVmg;
class CPgci;
class CPgi;

class CPgc {
public:
    CPgc(CRtrVmg* vmg, CPgci* orgPgci, std::wstring primary, std::wstring secondary)
        : m_strPrimaryText(std::move(primary)), m_strSecondaryText(std::move(secondary)), m_pVmg(vmg),
          m_pOrgPgci(orgPgci)
    {
    }
    virtual ~CPgc() = default;

    std::wstring m_strPrimaryText;
    std::wstring m_strSecondaryText;
    CRtrVmg* m_pVmg;
    CPgci* m_pOrgPgci;
    CPgi* m_pPgi = nullptr;
};

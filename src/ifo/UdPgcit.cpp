#include "ifo/UdPgcit.h"

#include <algorithm>

#include "ifo/RtrVmg.h"

namespace {
constexpr size_t kUdPgciSrpSize = 4;
}

void CUdPgciti::Read(ByteReader& r)
{
    r.skip(1);                 // 0
    m_nUdPgciSrpNs = r.u8();   // 1
    r.skip(4);                 // 2 end address
}

void CUdPgciti::Write(ByteWriter& w) const
{
    w.u8(0);
    w.u8(static_cast<uint8_t>(m_pUdPgcit->m_listUdPgci.size()));
    w.u32(m_pUdPgcit->GetSize() - 1);
}

void CUdPgcit::Initialize()
{
    m_pUdPgciti = std::make_unique<CUdPgciti>(this);
    m_pUdPgciti->Initialize();
}

// The PGC informations follow the search pointers directly; the addresses are rebuilt.
void CUdPgcit::Read(ByteReader& r)
{
    m_pUdPgciti->Read(r);
    const size_t count = m_pUdPgciti->m_nUdPgciSrpNs;
    r.Need(count * kUdPgciSrpSize);
    r.skip(count * kUdPgciSrpSize);
    ReadNodes(r, count, CPgcGi::kSize, m_listUdPgci, [&] { return std::make_unique<CPgci>(m_pRtrVmg); });
}

void CUdPgcit::Write(ByteWriter& w) const
{
    m_pUdPgciti->Write(w);
    uint32_t address = static_cast<uint32_t>(CUdPgciti::kSize + kUdPgciSrpSize * m_listUdPgci.size());
    for (const auto& pgci : m_listUdPgci) {
        w.u32(address);
        address += pgci->GetSize();
    }
    WriteNodes(w, m_listUdPgci);
}

uint32_t CUdPgcit::GetSize() const
{
    uint32_t size = static_cast<uint32_t>(CUdPgciti::kSize + kUdPgciSrpSize * m_listUdPgci.size());
    for (const auto& pgci : m_listUdPgci)
        size += pgci->GetSize();
    return size;
}

CPgci* CUdPgcit::GetUdPgci(size_t number) const { return NodeAt(m_listUdPgci, number); }

bool CUdPgcit::IsVobiReferenced(const CMVobi* vobi) const
{
    return std::any_of(m_listUdPgci.begin(), m_listUdPgci.end(), [&](const auto& pgci) {
        return std::any_of(pgci->m_listCi.begin(), pgci->m_listCi.end(), [&](const auto& cell) {
            const auto* movie = dynamic_cast<const CMCi*>(cell.get());
            return movie && movie->m_pMVobi == vobi;
        });
    });
}

CPgci* CUdPgcit::AddUdPgci()
{
    if (m_listUdPgci.size() >= kMaxUdPgcs)
        RaiseError(RTAV_E_TABLE_FULL);
    auto pgci = std::make_unique<CPgci>(m_pRtrVmg);
    pgci->Initialize();
    m_listUdPgci.push_back(std::move(pgci));
    return m_listUdPgci.back().get();
}

void CUdPgcit::RemoveUdPgci(CPgci* pgci)
{
    if (EraseNode(m_listUdPgci, pgci) && m_pUdPgciti->m_nUdPgciSrpNs > 0)
        --m_pUdPgciti->m_nUdPgciSrpNs;
}

#include "ifo/PlSrpt.h"

#include <algorithm>

#include "ifo/RtrVmg.h"

void CPlSrpti::Read(ByteReader& r)
{
    r.skip(3);               // 0
    m_nPlSrpCount = r.u8();  // 3
    r.skip(4);               // 4 end address
}

void CPlSrpti::Write(ByteWriter& w) const
{
    w.zeros(3);
    w.u8(static_cast<uint8_t>(m_pPlSrpt->m_listPlSrp.size()));
    w.u32(m_pPlSrpt->GetSize() - 1);
}

void CPlSrp::Read(ByteReader& r)
{
    r.skip(1);                                                     // 0
    m_nPlType = r.u8();                                            // 1
    m_nPgcNumber = r.u8();                                         // 2
    m_recTime = r.recordTime();                                    // 3
    m_pRtrVmg->ReadText(r, m_strPrimaryText, m_strSecondaryText);  // 8
    m_nItemTextNumber = r.u16();                                   // 136
    m_dwOpaque138 = r.u32();                                       // 138
    m_dwOpaque142 = r.u32();                                       // 142
}

void CPlSrp::Write(ByteWriter& w) const
{
    w.u8(0);
    w.u8(m_nPlType);
    w.u8(m_nPgcNumber);
    w.recordTime(m_recTime);
    m_pRtrVmg->WriteText(w, m_strPrimaryText, m_strSecondaryText);
    w.u16(m_nItemTextNumber);
    w.u32(m_dwOpaque138);
    w.u32(m_dwOpaque142);
}

void CPlSrpt::Initialize()
{
    m_pPlSrpti = std::make_unique<CPlSrpti>(this);
    m_pPlSrpti->Initialize();
}

void CPlSrpt::Read(ByteReader& r)
{
    m_pPlSrpti->Read(r);
    ReadNodes(r, m_pPlSrpti->m_nPlSrpCount, CPlSrp::kSize, m_listPlSrp,
              [&] { return std::make_unique<CPlSrp>(m_pRtrVmg); });
}

void CPlSrpt::Write(ByteWriter& w) const
{
    m_pPlSrpti->Write(w);
    WriteNodes(w, m_listPlSrp);
}

uint32_t CPlSrpt::GetSize() const
{
    return static_cast<uint32_t>(CPlSrpti::kSize + CPlSrp::kSize * m_listPlSrp.size());
}

CPlSrp* CPlSrpt::GetPlSrp(size_t number) const { return NodeAt(m_listPlSrp, number); }

size_t CPlSrpt::CountPlaylistsOfPgc(uint8_t pgc) const
{
    return static_cast<size_t>(std::count_if(m_listPlSrp.begin(), m_listPlSrp.end(),
                                             [pgc](const auto& entry) { return entry->m_nPgcNumber == pgc; }));
}

CPlSrp* CPlSrpt::FindPlSrpByItemText(uint16_t itemText) const
{
    for (const auto& plSrp : m_listPlSrp)
        if (plSrp->m_nItemTextNumber == itemText)
            return plSrp.get();
    return nullptr;
}

CPlSrp* CPlSrpt::AddPlSrp(uint8_t pgcNumber)
{
    if (m_listPlSrp.size() >= kMaxPlaylists)
        RaiseError(RTAV_E_TABLE_FULL);
    auto entry = std::make_unique<CPlSrp>(m_pRtrVmg);
    entry->Initialize();
    entry->m_nPgcNumber = pgcNumber;
    m_pRtrVmg->StampNow(entry->m_recTime);
    m_listPlSrp.push_back(std::move(entry));
    return m_listPlSrp.back().get();
}

void CPlSrpt::RemovePlSrp(CPlSrp* entry)
{
    const uint8_t pgc = entry->m_nPgcNumber;
    if (!EraseNode(m_listPlSrp, entry))
        return;
    for (const auto& plSrp : m_listPlSrp)
        if (plSrp->m_nPgcNumber > pgc)
            --plSrp->m_nPgcNumber;
}

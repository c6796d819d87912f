#include "ifo/TxtdtMg.h"

#include "ifo/RtrVmg.h"

void CTxtdti::Read(ByteReader& r)
{
    m_nCharSet = r.u8();       // 0
    r.skip(1);                 // 1
    m_nItTxtSrpNs = r.u16();   // 2
    r.skip(4);                 // 4 end address
}

void CTxtdti::Write(ByteWriter& w) const
{
    w.u8(m_nCharSet);
    w.u8(0);
    w.u16(static_cast<uint16_t>(m_pTxtdtMg->m_listItTxt.size()));
    w.u32(m_pTxtdtMg->GetSize() - 1);
}

void CItTxt::Read(ByteReader& r)
{
    const auto bytes = r.bytes(m_nItTxtSize);
    m_abData.assign(bytes.begin(), bytes.end());
}

void CItTxt::Write(ByteWriter& w) const { w.bytes(m_abData); }

void CTxtdtMg::Initialize()
{
    m_pTxtdti = std::make_unique<CTxtdti>(this);
    m_pTxtdti->Initialize();
}

// The item texts follow the search pointers directly, each as long as its pointer says.
void CTxtdtMg::Read(ByteReader& r)
{
    m_pTxtdti->Read(r);
    const size_t count = m_pTxtdti->m_nItTxtSrpNs;
    r.Need(count * kSrpSize);
    std::vector<uint16_t> sizes(count);
    for (uint16_t& size : sizes) {
        r.skip(2);  // start address
        size = r.u16();
    }
    m_listItTxt.reserve(count);
    for (uint16_t size : sizes) {
        auto text = std::make_unique<CItTxt>(this, size);
        text->Initialize();
        text->Read(r);
        m_listItTxt.push_back(std::move(text));
    }
}

// The 16-bit start addresses cannot reach past 65535; they are kept to 16 bits as the field is.
void CTxtdtMg::Write(ByteWriter& w) const
{
    m_pTxtdti->Write(w);
    uint32_t address = static_cast<uint32_t>(CTxtdti::kSize + kSrpSize * m_listItTxt.size());
    for (const auto& text : m_listItTxt) {
        w.u16(static_cast<uint16_t>(address));
        w.u16(static_cast<uint16_t>(text->m_nItTxtSize));
        address += text->m_nItTxtSize;
    }
    WriteNodes(w, m_listItTxt);
}

uint32_t CTxtdtMg::GetSize() const
{
    uint32_t size = static_cast<uint32_t>(CTxtdti::kSize + kSrpSize * m_listItTxt.size());
    for (const auto& text : m_listItTxt)
        size += text->m_nItTxtSize;
    return size;
}

bool CTxtdtMg::RemoveItemText(unsigned number)
{
    const auto removed = static_cast<uint16_t>(number & 0xFFFF);
    if (removed == 0 || removed > m_listItTxt.size())
        return false;
    if (m_pTxtdti->m_nItTxtSrpNs > 0)
        --m_pTxtdti->m_nItTxtSrpNs;
    m_listItTxt.erase(m_listItTxt.begin() + (removed - 1));

    // Numbers are positions: those behind the removed text move down with it.
    const auto follow = [removed](uint16_t& itemText) {
        if (itemText > removed)
            --itemText;
    };
    const auto followPrograms = [&](const CPgci& pgci) {
        for (const auto& pgi : pgci.m_listPgi)
            follow(pgi->m_nItemTextNumber);
    };
    followPrograms(*m_pRtrVmg->m_pOrgPgci);
    if (m_pRtrVmg->m_pUdPgcit)
        for (const auto& pgci : m_pRtrVmg->m_pUdPgcit->m_listUdPgci)
            followPrograms(*pgci);
    for (const auto& plSrp : m_pRtrVmg->m_pRtrVmgi->m_pPlSrpt->m_listPlSrp)
        follow(plSrp->m_nItemTextNumber);
    return true;
}

// TXTDT_MG: item texts that programs and play lists point to by number, kept as opaque blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ifo/RtrVmgInformation.h"

class CTxtdtMg;

// TXTDTI, 8 bytes.
class CTxtdti : public CRtrVmgInformation {
public:
    static constexpr size_t kSize = 8;
    explicit CTxtdti(CTxtdtMg* owner) : m_pTxtdtMg(owner) {}
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;

    uint16_t m_nItTxtSrpNs = 0;  // as read
    CTxtdtMg* m_pTxtdtMg;
    uint8_t m_nCharSet = 0;  // the table's own character set code, carried
};

// IT_TXT: one item text, its bytes as read.
class CItTxt : public CRtrVmgInformation {
public:
    CItTxt(CTxtdtMg* owner, uint32_t size) : m_pTxtdtMg(owner), m_nItTxtSize(size) {}
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;

    CTxtdtMg* m_pTxtdtMg;
    uint32_t m_nItTxtSize;
    std::vector<uint8_t> m_abData;
};

// Header, one search pointer per item text (address and size, computed when written), the texts.
class CTxtdtMg : public CRtrVmgInformation {
public:
    static constexpr size_t kSrpSize = 4;

    explicit CTxtdtMg(CRtrVmg* root) : m_pRtrVmg(root) {}
    void Initialize() override;
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    uint32_t GetSize() const;

    // Deletes item text `number` (only its low 16 bits count); false when there is none. The
    // item text numbers of programs and play lists behind it are lowered to keep naming theirs.
    bool RemoveItemText(unsigned number);

    CRtrVmg* m_pRtrVmg;
    NodeList<CItTxt> m_listItTxt;
    std::unique_ptr<CTxtdti> m_pTxtdti;
};

// UD_PGCIT: the user-defined PGCs behind the play lists. Read, queried, created and deleted by
// the play-list edits, and written back; never created by a recording.
#pragma once

#include <cstdint>
#include <memory>

#include "ifo/Pgci.h"
#include "ifo/RtrVmgInformation.h"

class CUdPgcit;

// UD_PGCITI, 6 bytes.
class CUdPgciti : public CRtrVmgInformation {
public:
    static constexpr size_t kSize = 6;
    explicit CUdPgciti(CUdPgcit* owner) : m_pUdPgcit(owner) {}
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;

    uint8_t m_nUdPgciSrpNs = 0;  // as read
    CUdPgcit* m_pUdPgcit;
};

// Header, one search pointer per PGC (computed when written), the PGC informations.
class CUdPgcit : public CRtrVmgInformation {
public:
    // Recorders keep one PGC per play list, and at most 99 play lists.
    static constexpr size_t kMaxUdPgcs = 99;

    explicit CUdPgcit(CRtrVmg* root) : m_pRtrVmg(root) {}
    void Initialize() override;
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    virtual uint32_t GetSize() const;

    // The PGC numbered `number`, null for 0 or a number past the count.
    CPgci* GetUdPgci(size_t number) const;
    // True when a movie cell of some user-defined PGC plays `vobi`.
    bool IsVobiReferenced(const CMVobi* vobi) const;
    // A new PGC without programs or cells, at the end; RTAV_E_TABLE_FULL past kMaxUdPgcs.
    CPgci* AddUdPgci();
    // Deletes `pgci`; the PGCs behind it move up one number.
    void RemoveUdPgci(CPgci* pgci);

    CRtrVmg* m_pRtrVmg;
    NodeList<CPgci> m_listUdPgci;
    std::unique_ptr<CUdPgciti> m_pUdPgciti;
};

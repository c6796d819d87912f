// PL_SRPT: the play lists of a recording, each naming a user-defined PGC. The system reads,
// reports, creates, deletes and writes them back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "format/BigEndian.h"
#include "ifo/RtrVmgInformation.h"

class CPlSrpt;

// PL_SRPTI, 8 bytes: the play list count and the table's end address.
class CPlSrpti : public CRtrVmgInformation {
public:
    static constexpr size_t kSize = 8;
    explicit CPlSrpti(CPlSrpt* owner) : m_pPlSrpt(owner) {}
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;

    uint8_t m_nPlSrpCount = 0;  // as read; drives reading only
    CPlSrpt* m_pPlSrpt;
};

// PL_SRP, 146 bytes: one play list.
class CPlSrp : public CRtrVmgInformation {
public:
    static constexpr size_t kSize = 146;
    explicit CPlSrp(CRtrVmg* root) : m_pRtrVmg(root) {}
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;

    uint8_t m_nPlType = 0;     // only type 0 may be deleted
    uint8_t m_nPgcNumber = 0;  // 1-based number of its user-defined PGC
    RecordTime m_recTime;      // creation time
    std::wstring m_strPrimaryText;
    std::wstring m_strSecondaryText;
    uint16_t m_nItemTextNumber = 0;  // 0 = none
    CRtrVmg* m_pRtrVmg;
    uint32_t m_dwOpaque138 = 0xFFFFFFFF;  // file bytes 138-141, carried
    uint32_t m_dwOpaque142 = 0xFFFFFFFF;  // file bytes 142-145, carried
};

class CPlSrpt : public CRtrVmgInformation {
public:
    // The count is a byte; recorders hold at most 99 play lists.
    static constexpr size_t kMaxPlaylists = 99;

    explicit CPlSrpt(CRtrVmg* root) : m_pRtrVmg(root) {}
    void Initialize() override;
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    uint32_t GetSize() const;

    // The play list numbered `number`, null for 0 or a number past the count.
    CPlSrp* GetPlSrp(size_t number) const;
    // The play lists that play user-defined PGC `pgc` (files of other recorders share one).
    size_t CountPlaylistsOfPgc(uint8_t pgc) const;
    // The first play list whose item text number is `itemText`, or null.
    CPlSrp* FindPlSrpByItemText(uint16_t itemText) const;
    // A new play list of type 0 playing user-defined PGC `pgcNumber`, created now, at the end;
    // RTAV_E_TABLE_FULL past kMaxPlaylists.
    CPlSrp* AddPlSrp(uint8_t pgcNumber);
    // Deletes `entry`; the play lists of later user-defined PGCs take their PGC's new number.
    void RemovePlSrp(CPlSrp* entry);

    NodeList<CPlSrp> m_listPlSrp;
    CRtrVmg* m_pRtrVmg;
    std::unique_ptr<CPlSrpti> m_pPlSrpti;
};

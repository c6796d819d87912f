// TMAPI: a VOB's time map, from presentation time to sectors of the movie file. One VOBU entry
// per VOBU (playback time in video fields, size in sectors) and one time entry per interval
// (10 s at 50 Hz, 600 fields at 59.94 Hz) pointing into the VOBU list.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ifo/RtrVmgInformation.h"

class CMVobi;
class CMVobSti;
class CTmapi;

// TM_ENT, 7 bytes.
struct CTmEnt {
    static constexpr size_t kSize = 7;
    uint16_t m_nVobuEntNumber = 0;  // 1-based VOBU entry holding the time point
    uint8_t m_nTimeDiff = 0;        // units from that VOBU's start to the time point
    uint32_t m_nVobuAddress = 0;    // that VOBU's first sector, from the VOB's first sector
    friend bool operator==(const CTmEnt&, const CTmEnt&) = default;
};

// VOBU_ENT, 3 bytes: reference byte (8 bits), playback time (6 bits), size (10 bits). A plain
// record, so that the longest list of the file is allocated without a constructor per entry.
struct CVobuEnt {
    static constexpr size_t kSize = 3;
    static constexpr unsigned kMaxPlaybackTime = 63;
    static constexpr unsigned kMaxSize = 1023;
    uint8_t m_nRefInfo;
    uint8_t m_nPlaybackTime;  // units
    uint16_t m_nSize;         // sectors
    friend bool operator==(const CVobuEnt&, const CVobuEnt&) = default;
};

// TMAP_GI, 10 bytes.
class CTmapGi : public CRtrVmgInformation {
public:
    static constexpr size_t kSize = 10;
    explicit CTmapGi(CTmapi* owner) : m_pTmapi(owner) {}
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    // Places the VOB behind every other VOB of the movie file (the first VOB stays at 0).
    void ComputeAddressOffset();

    uint16_t m_nTmEntCount = 0;    // as read
    uint16_t m_nVobuEntCount = 0;  // as read
    uint16_t m_nTmOffset = 0;      // units
    uint32_t m_nAddressOffset = 0; // the VOB's first sector in VR_MOVIE.VRO
    CTmapi* m_pTmapi;
};

// Where a presentation time falls in the map (LocatePtm).
struct PtmLocation {
    uint64_t alignedPtm = 0;  // aligned down to a frame (two fields)
    uint16_t tmEntNumber = 0;  // 0 in a map without time entries
    uint16_t vobuEntNumber = 0;
    uint16_t offset = 0;  // units from the VOBU's start
};

// The VOBU a presentation time falls in (FindVobu).
struct VobuLocation {
    uint32_t address = 0;  // sectors from the VOB's first sector
    uint32_t offset = 0;   // units from the VOBU's start
    CVobuEnt vobu{};
};

class CTmapi : public CRtrVmgInformation {
public:
    static constexpr uint32_t kMaxEntries = 65535;

    CTmapi(CMVobi* owner, CMVobSti* sti) : m_pSti(sti), m_pMVobi(owner) {}
    void Initialize() override;
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    uint32_t GetSize() const;

    // Time unit and interval from the attribute set's video word.
    void SelectTimeUnit();
    // Appends one VOBU (reference byte, playback time in units, size in sectors) and the time
    // entries it brings. Beyond the format's limits: RTAV_E_TABLE_FULL, nothing added.
    void AddVobu(uint8_t refInfo, unsigned playbackTime, unsigned size);
    // Appends the time entry still being built.
    void FinishTimeMap();
    // Time (27 MHz, absolute) to the frame-aligned time and its entries; false outside the VOB.
    bool LocatePtm(uint64_t ptm, PtmLocation& out) const;
    // Time to VOBU; `ptm` becomes the field-aligned time. False outside the VOB.
    bool FindVobu(uint64_t& ptm, VobuLocation& out) const;
    // The VOB's first sector in the movie file and its size in sectors.
    void GetVobExtent(uint32_t& start, uint32_t& size) const;

    std::vector<CTmEnt> m_listTmEnt;
    std::vector<CVobuEnt> m_listVobuEnt;
    CMVobSti* m_pSti;
    CMVobi* m_pMVobi;
    std::unique_ptr<CTmapGi> m_pTmapGi;
    uint32_t m_nTmEntInterval = 600;  // units
    uint64_t m_nTimeUnit = 450450;    // 27 MHz ticks per unit (one video field)
    // A picture of the VOB's video lasts two fields: cells and entry points start on one.
    uint64_t GetFramePeriod() const { return 2 * m_nTimeUnit; }

    // Building state, used only while AddVobu runs.
    std::optional<CTmEnt> m_pendingTmEnt;
    uint32_t m_nNextVobuAddress = 0;
    uint32_t m_nSincePoint = 0;

private:
    struct Walk;
    bool Search(uint64_t ptm, bool alignToFrame, Walk& walk) const;
};

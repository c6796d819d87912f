#include "ifo/Tmapi.h"

#include <algorithm>

#include "ifo/RtrVmg.h"

namespace {

// One video field at 50 Hz and at 59.94 Hz, in 27 MHz ticks, and the time entry interval.
constexpr uint64_t kTimeUnit50Hz = 540000;
constexpr uint64_t kTimeUnit60Hz = 450450;
constexpr uint32_t kInterval50Hz = 500;
constexpr uint32_t kInterval60Hz = 600;

uint32_t PackVobuEnt(const CVobuEnt& e)
{
    return uint32_t{e.m_nRefInfo} << 16 | uint32_t{e.m_nPlaybackTime} << 10 | e.m_nSize;
}

CVobuEnt UnpackVobuEnt(uint32_t v)
{
    return CVobuEnt{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 10 & 0x3F),
                    static_cast<uint16_t>(v & 0x3FF)};
}

}  // namespace

// ---- TMAP_GI ----

void CTmapGi::Read(ByteReader& r)
{
    m_nTmEntCount = r.u16();     // 0
    m_nVobuEntCount = r.u16();   // 2
    m_nTmOffset = r.u16();       // 4
    m_nAddressOffset = r.u32();  // 6
}

// A time entry still pending is written as if the map were finished, so that the map's bytes
// always match its size.
void CTmapGi::Write(ByteWriter& w) const
{
    w.u16(static_cast<uint16_t>(m_pTmapi->m_listTmEnt.size() + (m_pTmapi->m_pendingTmEnt ? 1 : 0)));
    w.u16(static_cast<uint16_t>(m_pTmapi->m_listVobuEnt.size()));
    w.u16(m_nTmOffset);
    w.u32(m_nAddressOffset);
}

void CTmapGi::ComputeAddressOffset()
{
    // Behind everything the other VOBs occupy, which is where a write appends; the new VOB itself
    // is still empty and at 0.
    m_nAddressOffset = static_cast<uint32_t>(m_pTmapi->m_pMVobi->m_pMAvfi->GetDescribedSectors());
}

// ---- TMAPI ----

void CTmapi::Initialize()
{
    if (m_pSti)
        SelectTimeUnit();
    m_pTmapGi = std::make_unique<CTmapGi>(this);
    m_pTmapGi->Initialize();
}

void CTmapi::Read(ByteReader& r)
{
    m_pTmapGi->Read(r);
    const size_t tmCount = m_pTmapGi->m_nTmEntCount;
    const size_t vobuCount = m_pTmapGi->m_nVobuEntCount;
    r.Need(tmCount * CTmEnt::kSize + vobuCount * CVobuEnt::kSize);
    m_listTmEnt.reserve(tmCount);
    for (size_t i = 0; i < tmCount; ++i) {
        CTmEnt e;
        e.m_nVobuEntNumber = r.u16();  // 0
        e.m_nTimeDiff = r.u8();        // 2
        e.m_nVobuAddress = r.u32();    // 3
        m_listTmEnt.push_back(e);
    }
    // The longest list of the file, decoded in one pass: each entry but the last is taken with
    // one 32-bit load whose fourth byte belongs to the next entry.
    const uint8_t* vobu = r.bytes(vobuCount * CVobuEnt::kSize).data();
    m_listVobuEnt.resize(vobuCount);
    for (size_t i = 0; i + 1 < vobuCount; ++i, vobu += CVobuEnt::kSize)
        m_listVobuEnt[i] = UnpackVobuEnt(LoadBE32(vobu) >> 8);
    if (vobuCount != 0)
        m_listVobuEnt.back() = UnpackVobuEnt(LoadBE24(vobu));
}

void CTmapi::Write(ByteWriter& w) const
{
    m_pTmapGi->Write(w);
    const auto writeTmEnt = [&](const CTmEnt& e) {
        w.u16(e.m_nVobuEntNumber);
        w.u8(e.m_nTimeDiff);
        w.u32(e.m_nVobuAddress);
    };
    std::for_each(m_listTmEnt.begin(), m_listTmEnt.end(), writeTmEnt);
    if (m_pendingTmEnt)
        writeTmEnt(*m_pendingTmEnt);
    for (const CVobuEnt& e : m_listVobuEnt)
        w.u24(PackVobuEnt(e));
}

uint32_t CTmapi::GetSize() const
{
    const size_t tmCount = m_listTmEnt.size() + (m_pendingTmEnt ? 1 : 0);
    return static_cast<uint32_t>(CTmapGi::kSize + CTmEnt::kSize * tmCount + CVobuEnt::kSize * m_listVobuEnt.size());
}

void CTmapi::SelectTimeUnit()
{
    const bool is50Hz = VobVideoAttr::Is625Lines(m_pSti->m_wVideoAttr);
    m_nTimeUnit = is50Hz ? kTimeUnit50Hz : kTimeUnit60Hz;
    m_nTmEntInterval = is50Hz ? kInterval50Hz : kInterval60Hz;
}

void CTmapi::AddVobu(uint8_t refInfo, unsigned playbackTime, unsigned size)
{
    if (m_listVobuEnt.size() >= kMaxEntries || playbackTime > CVobuEnt::kMaxPlaybackTime || size > CVobuEnt::kMaxSize)
        RaiseError(RTAV_E_TABLE_FULL);
    m_listVobuEnt.push_back(CVobuEnt{refInfo, static_cast<uint8_t>(playbackTime), static_cast<uint16_t>(size)});
    const auto number = static_cast<uint16_t>(m_listVobuEnt.size());
    if (!m_pendingTmEnt) {
        m_pendingTmEnt = CTmEnt{number, 0, m_nNextVobuAddress};
        m_nSincePoint = playbackTime;
    } else {
        const uint32_t reached = m_nSincePoint + playbackTime;
        if (reached > m_nTmEntInterval) {
            // The next time point falls inside this VOBU.
            m_listTmEnt.push_back(*m_pendingTmEnt);
            m_pendingTmEnt = CTmEnt{number, static_cast<uint8_t>(m_nTmEntInterval - m_nSincePoint), m_nNextVobuAddress};
            m_nSincePoint = reached - m_nTmEntInterval;
        } else if (reached == m_nTmEntInterval) {
            // It falls at this VOBU's end: the next VOBU starts the next entry.
            m_listTmEnt.push_back(*m_pendingTmEnt);
            m_pendingTmEnt.reset();
        } else {
            m_nSincePoint = reached;
        }
    }
    m_nNextVobuAddress += size;
}

void CTmapi::FinishTimeMap()
{
    if (m_pendingTmEnt) {
        m_listTmEnt.push_back(*m_pendingTmEnt);
        m_pendingTmEnt.reset();
    }
}

// The walk shared by LocatePtm and FindVobu: the time entry before the time, then the VOBUs up
// to the next time entry.
struct CTmapi::Walk {
    uint64_t units = 0;    // u: units from the VOB's start
    uint64_t aligned = 0;  // the time at u
    size_t tmIndex = 0;    // o
    size_t last = 0;       // last VOBU index of the range
    size_t index = 0;      // VOBU index where the walk stopped, last + 1 when it ran past
    int64_t start = 0;     // t: start of VOBU `index`, in units
    uint32_t address = 0;  // start sector of VOBU `index`
};

bool CTmapi::Search(uint64_t ptm, bool alignToFrame, Walk& walk) const
{
    const CMVobGi& gi = *m_pMVobi->m_pMVobGi;
    if (ptm < gi.m_nStartPtm || ptm > gi.m_nEndPtm || m_listVobuEnt.empty())
        return false;
    uint64_t u = (ptm - gi.m_nStartPtm) / m_nTimeUnit;
    if (alignToFrame && (u & 1))
        --u;
    walk.units = u;
    walk.aligned = gi.m_nStartPtm + u * m_nTimeUnit;

    // A map without time entries (other writers leave them out of short VOBs) is walked from its
    // first VOBU.
    size_t firstNumber = 1;
    size_t lastNumber = m_listVobuEnt.size();
    walk.tmIndex = 0;
    walk.start = 0;
    walk.address = 0;
    if (!m_listTmEnt.empty()) {
        const size_t tmCount = m_listTmEnt.size();
        const uint64_t o = (u - m_pTmapGi->m_nTmOffset) / m_nTmEntInterval;
        walk.tmIndex = o < tmCount ? static_cast<size_t>(o) : tmCount - 1;
        const CTmEnt& entry = m_listTmEnt[walk.tmIndex];
        firstNumber = entry.m_nVobuEntNumber;
        if (walk.tmIndex + 1 < tmCount)
            lastNumber = m_listTmEnt[walk.tmIndex + 1].m_nVobuEntNumber;
        walk.start = static_cast<int64_t>(walk.tmIndex) * m_nTmEntInterval - entry.m_nTimeDiff;
        walk.address = entry.m_nVobuAddress;
    }
    // A map read from a file may point outside its own VOBU list.
    if (firstNumber == 0 || lastNumber < firstNumber || lastNumber > m_listVobuEnt.size())
        return false;
    walk.last = lastNumber - 1;
    if (static_cast<int64_t>(u) < walk.start)
        return false;
    for (walk.index = firstNumber - 1; walk.index <= walk.last; ++walk.index) {
        const CVobuEnt& vobu = m_listVobuEnt[walk.index];
        if (static_cast<int64_t>(u) < walk.start + vobu.m_nPlaybackTime)
            break;
        walk.start += vobu.m_nPlaybackTime;
        walk.address += vobu.m_nSize;
    }
    return true;
}

bool CTmapi::LocatePtm(uint64_t ptm, PtmLocation& out) const
{
    Walk walk;
    if (!Search(ptm, true, walk))
        return false;
    const bool inNextEntry = walk.index == walk.last && walk.tmIndex + 1 < m_listTmEnt.size();
    out.alignedPtm = walk.aligned;
    out.tmEntNumber = m_listTmEnt.empty() ? 0 : static_cast<uint16_t>(walk.tmIndex + (inNextEntry ? 2 : 1));
    out.vobuEntNumber = static_cast<uint16_t>(walk.index + 1);
    out.offset = static_cast<uint16_t>(static_cast<int64_t>(walk.units) - walk.start);
    return true;
}

bool CTmapi::FindVobu(uint64_t& ptm, VobuLocation& out) const
{
    Walk walk;
    if (!Search(ptm, false, walk))
        return false;
    ptm = walk.aligned;
    out.address = walk.address;
    out.offset = static_cast<uint32_t>(static_cast<int64_t>(walk.units) - walk.start);
    out.vobu = m_listVobuEnt[std::min(walk.index, walk.last)];
    return true;
}

void CTmapi::GetVobExtent(uint32_t& start, uint32_t& size) const
{
    start = m_pTmapGi->m_nAddressOffset;
    // The VOBUs behind the last time entry, counted from its address; without one, all of them.
    size = 0;
    size_t from = 0;
    if (m_pendingTmEnt || !m_listTmEnt.empty()) {
        // An entry still being built is the last one, as Write gives it.
        const CTmEnt& last = m_pendingTmEnt ? *m_pendingTmEnt : m_listTmEnt.back();
        size = last.m_nVobuAddress;
        from = std::max<size_t>(last.m_nVobuEntNumber, 1) - 1;
    }
    for (size_t i = from; i < m_listVobuEnt.size(); ++i)
        size += m_listVobuEnt[i].m_nSize;
}

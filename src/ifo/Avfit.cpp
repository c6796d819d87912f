#include "ifo/Avfit.h"

#include <algorithm>
#include <string>

#include "ifo/DamagedData.h"
#include "ifo/RtrVmg.h"

namespace {

// Bit-rate codes of an audio attribute value: the 1-based position in this list, 15 for others.
constexpr std::array<uint32_t, 14> kAudioBitRates{64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 768, 1536};
constexpr unsigned kOtherBitRate = 15;

struct Resolution {
    uint32_t width, height625, height525;
};
// Indexed by the resolution code in bits 5-3; code 3 is the half-height 352 picture. Code 0 is
// also what any size not listed is written as.
constexpr std::array<Resolution, 6> kResolutions{{
    {720, 576, 480}, {704, 576, 480}, {352, 576, 480}, {352, 288, 240}, {544, 576, 480}, {480, 576, 480},
}};
constexpr unsigned kHalfHeight352 = 3;

unsigned ResolutionCode(bool is625Lines, unsigned width, unsigned height)
{
    for (unsigned code = 1; code < kResolutions.size(); ++code) {
        const Resolution& r = kResolutions[code];
        // A 352-wide picture of any height but the full one is the half-height code.
        if (r.width == width && (code == kHalfHeight352 || height == (is625Lines ? r.height625 : r.height525)))
            return code;
    }
    return 0;
}

}  // namespace

// ---- attribute words ----

void VobVideoAttr::Set(bool mpeg2, bool is625Lines, bool wide, unsigned width, unsigned height)
{
    m_wValue = static_cast<uint16_t>((mpeg2 ? 1u << 14 : 0) | (is625Lines ? 1u << 12 : 0) | (wide ? 1u << 10 : 0) |
                                     ResolutionCode(is625Lines, width, height) << 3);
}

void VobAudioAttr::Set(unsigned codingMode, unsigned channelCode, unsigned kbps)
{
    const auto found = std::find(kAudioBitRates.begin(), kAudioBitRates.end(), kbps);
    const unsigned rateCode =
        found == kAudioBitRates.end() ? kOtherBitRate : static_cast<unsigned>(found - kAudioBitRates.begin() + 1);
    m_dwValue = (codingMode & 7) << 21 | (codingMode == kCodingAc3 ? 3u << 14 : 0) | (channelCode & 0xF) << 8 | rateCode;
}

RtavVideoAttributes VobVideoAttr::Decode(uint16_t word)
{
    const unsigned code = word >> 3 & 7;
    const Resolution r = code < kResolutions.size() ? kResolutions[code] : Resolution{0, 0, 0};
    RtavVideoAttributes out{};
    out.mpeg2 = word >> 14 & 1;
    out.lines625 = word >> 12 & 1;
    out.wide = word >> 10 & 1;
    out.width = r.width;
    out.height = out.lines625 ? r.height625 : r.height525;
    return out;
}

unsigned VobAudioAttr::CodingOf(int32_t audioKind)
{
    switch (audioKind) {
    case RTAV_AUDIO_MPEG: return kCodingMpegAudio;
    case RTAV_AUDIO_AC3: return kCodingAc3;
    default: return kCodingLpcm;
    }
}

RtavAudioAttributes VobAudioAttr::Decode(uint32_t value)
{
    const uint32_t code = value & 0xFF;
    RtavAudioAttributes out{};
    out.coding = value >> 21 & 7;
    out.channels = value >> 8 & 0xF;
    out.bitRate = code >= 1 && code <= kAudioBitRates.size() ? kAudioBitRates[code - 1] : 0;
    return out;
}

// ---- M_AVFITI and M_VOB_STI ----

void CMAvfiti::Read(ByteReader& r)
{
    r.skip(3);              // 0, 2: "has VOBs" is rebuilt
    m_nStiCount = r.u8();   // 3
    r.skip(4);              // 4 end address
}

void CMAvfiti::Write(ByteWriter& w) const
{
    w.zeros(2);
    w.u8(m_pMAvfit->m_pMAvfi->m_listVobi.empty() ? 0 : 1);
    w.u8(static_cast<uint8_t>(m_pMAvfit->m_listSti.size()));
    w.u32(m_pMAvfit->GetSize() - 1);
}

void CMVobSti::Read(ByteReader& r)
{
    m_wVideoAttr = r.u16();          // 0
    m_nAudioStreams = r.u8();        // 2
    m_nSubpictureStreams = r.u8();   // 3
    m_dwAudioAttr0 = r.u24();        // 4
    const uint32_t audio1 = r.u24(); // 7
    if (m_nAudioStreams >= 2)
        m_dwAudioAttr1 = audio1;
    r.skip(2);                       // 10
    const auto subpicture = r.bytes(m_abSubpictureInfo.size());  // 12
    if (m_nSubpictureStreams != 0)
        std::copy(subpicture.begin(), subpicture.end(), m_abSubpictureInfo.begin());
}

void CMVobSti::Write(ByteWriter& w) const
{
    w.u16(m_wVideoAttr);
    w.u8(m_nAudioStreams);
    w.u8(m_nSubpictureStreams);
    w.u24(m_dwAudioAttr0);
    w.u24(m_nAudioStreams >= 2 ? m_dwAudioAttr1 : 0);
    w.zeros(2);
    if (m_nSubpictureStreams != 0)
        w.bytes(m_abSubpictureInfo);
    else
        w.zeros(m_abSubpictureInfo.size());
}

unsigned CMVobSti::GetNumber() const { return NumberOf(m_pMAvfit->m_listSti, this); }

// ---- M_AVFIT ----

void CMAvfit::Initialize()
{
    m_pMAvfiti = std::make_unique<CMAvfiti>(this);
    m_pMAvfiti->Initialize();
    m_pMAvfi = std::make_unique<CMAvfi>(this);
    m_pMAvfi->Initialize();
}

// The M_AVFI is read whatever the header says about VOBs.
void CMAvfit::Read(ByteReader& r)
{
    m_pMAvfiti->Read(r);
    ReadNodes(r, m_pMAvfiti->m_nStiCount, CMVobSti::kSize, m_listSti,
              [&] { return std::make_unique<CMVobSti>(this); });
    m_pMAvfi->Read(r);
}

void CMAvfit::Write(ByteWriter& w) const
{
    m_pMAvfiti->Write(w);
    WriteNodes(w, m_listSti);
    m_pMAvfi->Write(w);
}

uint32_t CMAvfit::GetSize() const { return GetMAvfiOffset() + m_pMAvfi->GetSize(); }

uint32_t CMAvfit::GetMAvfiOffset() const
{
    return static_cast<uint32_t>(CMAvfiti::kSize + CMVobSti::kSize * m_listSti.size());
}

CMVobSti* CMAvfit::GetSti(size_t number) const { return NodeAt(m_listSti, number); }

// Sets read with two audio streams or with sub-pictures never match a new VOB's.
CMVobSti* CMAvfit::FindSti(uint16_t video, uint32_t audio) const
{
    for (const auto& sti : m_listSti)
        if (sti->m_wVideoAttr == video && sti->m_nAudioStreams == 1 && sti->m_nSubpictureStreams == 0 &&
            sti->m_dwAudioAttr0 == audio)
            return sti.get();
    return nullptr;
}

CMVobSti* CMAvfit::FindOrAddSti(uint16_t video, uint32_t audio)
{
    if (CMVobSti* found = FindSti(video, audio))
        return found;
    if (m_listSti.size() >= kMaxSti)
        RaiseError(RTAV_E_TABLE_FULL);
    auto sti = std::make_unique<CMVobSti>(this, video, audio);
    sti->Initialize();
    m_listSti.push_back(std::move(sti));
    return m_listSti.back().get();
}

bool CMAvfit::RemoveStiIfUnused(CMVobSti* sti)
{
    const auto& vobs = m_pMAvfi->m_listVobi;
    if (std::any_of(vobs.begin(), vobs.end(), [&](const auto& vobi) { return vobi->m_pSti == sti; }))
        return false;
    return EraseNode(m_listSti, sti);
}

// ---- M_AVFI ----

void CMAvfiGi::Read(ByteReader& r) { m_nVobiCount = r.u16(); }

void CMAvfiGi::Write(ByteWriter& w) const { w.u16(static_cast<uint16_t>(m_pMAvfi->m_listVobi.size())); }

void CMAvfi::Initialize()
{
    m_pMAvfiGi = std::make_unique<CMAvfiGi>(this);
    m_pMAvfiGi->Initialize();
}

constexpr size_t kVobiSrpSize = 4;

// The search pointers are rebuilt when written; the M_VOBIs follow them directly.
void CMAvfi::Read(ByteReader& r)
{
    m_pMAvfiGi->Read(r);
    const size_t count = m_pMAvfiGi->m_nVobiCount;
    r.Need(count * kVobiSrpSize);
    r.skip(count * kVobiSrpSize);
    ReadNodes(r, count, CMVobGi::kSize + CTmapGi::kSize, m_listVobi,
              [&] { return std::make_unique<CMVobi>(this, nullptr); });
}

void CMAvfi::Write(ByteWriter& w) const
{
    m_pMAvfiGi->Write(w);
    uint32_t address =
        m_pMAvfit->GetMAvfiOffset() + static_cast<uint32_t>(CMAvfiGi::kSize + kVobiSrpSize * m_listVobi.size());
    for (const auto& vobi : m_listVobi) {
        w.u32(address);
        address += vobi->GetSize();
    }
    WriteNodes(w, m_listVobi);
}

uint32_t CMAvfi::GetSize() const
{
    uint32_t size = static_cast<uint32_t>(CMAvfiGi::kSize + kVobiSrpSize * m_listVobi.size());
    for (const auto& vobi : m_listVobi)
        size += vobi->GetSize();
    return size;
}

CMVobi* CMAvfi::GetVobi(size_t number) const { return NodeAt(m_listVobi, number); }

CMVobi* CMAvfi::AddVobi(CMVobSti* sti)
{
    if (m_listVobi.size() >= kMaxVobs)
        RaiseError(RTAV_E_TABLE_FULL);
    auto vobi = std::make_unique<CMVobi>(this, sti);
    vobi->Initialize();
    m_listVobi.push_back(std::move(vobi));
    CMVobi* added = m_listVobi.back().get();
    added->m_pTmapi->m_pTmapGi->ComputeAddressOffset();
    return added;
}

void CMAvfi::RemoveVobi(CMVobi* vobi)
{
    uint32_t start = 0;
    uint32_t size = 0;
    vobi->m_pTmapi->GetVobExtent(start, size);
    if (!EraseNode(m_listVobi, vobi))
        return;
    for (const auto& other : m_listVobi) {
        uint32_t& offset = other->m_pTmapi->m_pTmapGi->m_nAddressOffset;
        if (offset >= start)
            offset -= std::min(offset, size);
    }
}

uint64_t CMAvfi::GetDescribedSectors() const
{
    uint64_t end = 0;
    for (const auto& vobi : m_listVobi) {
        uint32_t start = 0;
        uint32_t size = 0;
        vobi->m_pTmapi->GetVobExtent(start, size);
        end = std::max(end, uint64_t{start} + size);
    }
    return end;
}

// ---- M_VOBI ----

void CMVobGi::Initialize() { m_pMVobi->m_pMAvfi->m_pMAvfit->m_pRtrVmg->StampNow(m_recTime); }

void CMVobGi::Read(ByteReader& r)
{
    m_wVobType = r.u16();                  // 0
    m_recTime = r.recordTime();            // 2
    m_nByte7 = r.u8();                     // 7
    const uint8_t stiNumber = r.u8();      // 8
    m_nStartPtm = r.ptm();                 // 9
    m_nEndPtm = r.ptm();                   // 15
    const auto kept = r.bytes(m_abByte21.size());  // 21
    std::copy(kept.begin(), kept.end(), m_abByte21.begin());
    m_pSti = m_pMVobi->m_pMAvfi->m_pMAvfit->GetSti(stiNumber);
    if (!m_pSti)
        RaiseDamaged("has a VOB of stream attribute set " + std::to_string(stiNumber) + ", which it does not hold");
}

void CMVobGi::Write(ByteWriter& w) const
{
    w.u16(m_wVobType);
    w.recordTime(m_recTime);
    w.u8(m_nByte7);
    w.u8(static_cast<uint8_t>(m_pSti ? m_pSti->GetNumber() : 0));
    w.ptm(m_nStartPtm);
    w.ptm(m_nEndPtm);
    w.bytes(m_abByte21);
}

void CSmli::Read(ByteReader& r)
{
    m_nPtmA = r.ptm();
    m_nPtmB = r.ptm();
}

void CSmli::Write(ByteWriter& w) const
{
    w.ptm(m_nPtmA);
    w.ptm(m_nPtmB);
}

void CAgapi::Read(ByteReader& r)
{
    m_nPtmA = r.ptm();
    m_nPtmB = r.ptm();
    m_wValueA = r.u16();
    m_wValueB = r.u16();
}

void CAgapi::Write(ByteWriter& w) const
{
    w.ptm(m_nPtmA);
    w.ptm(m_nPtmB);
    w.u16(m_wValueA);
    w.u16(m_wValueB);
}

void CMVobi::Initialize()
{
    m_pMVobGi = std::make_unique<CMVobGi>(this, m_pSti);
    m_pMVobGi->Initialize();
    m_pTmapi = std::make_unique<CTmapi>(this, m_pSti);
    m_pTmapi->Initialize();
}

void CMVobi::Read(ByteReader& r)
{
    m_pMVobGi->Read(r);
    m_pSti = m_pMVobGi->m_pSti;
    m_pTmapi->m_pSti = m_pSti;
    m_pTmapi->SelectTimeUnit();
    if (m_pMVobGi->m_wVobType & CMVobGi::kHasSmli) {
        m_pSmli = std::make_unique<CSmli>(this);
        m_pSmli->Initialize();
        m_pSmli->Read(r);
    }
    if (m_pMVobGi->m_wVobType & CMVobGi::kHasAgapi) {
        m_pAgapi = std::make_unique<CAgapi>(this);
        m_pAgapi->Initialize();
        m_pAgapi->Read(r);
    }
    m_pTmapi->Read(r);
}

void CMVobi::Write(ByteWriter& w) const
{
    m_pMVobGi->Write(w);
    if (m_pSmli)
        m_pSmli->Write(w);
    if (m_pAgapi)
        m_pAgapi->Write(w);
    m_pTmapi->Write(w);
}

uint32_t CMVobi::GetSize() const
{
    return static_cast<uint32_t>(CMVobGi::kSize + (m_pSmli ? CSmli::kSize : 0) + (m_pAgapi ? CAgapi::kSize : 0)) +
           m_pTmapi->GetSize();
}

unsigned CMVobi::GetNumber() const
{
    const auto& vobs = m_pMAvfi->m_listVobi;
    if (m_nIndexHint >= vobs.size() || vobs[m_nIndexHint].get() != this) {
        const unsigned number = NumberOf(vobs, this);
        if (number == 0)
            return 0;
        m_nIndexHint = number - 1;
    }
    return static_cast<unsigned>(m_nIndexHint + 1);
}

// ---- S_AVFIT ----

void CSAvfiti::Read(ByteReader& r)
{
    const auto header = r.bytes(m_abHeader.size());  // 0
    std::copy(header.begin(), header.end(), m_abHeader.begin());
    m_nEndAddress = r.u32();                          // 4
    if (m_nEndAddress < kSize - 1)
        RaiseDamaged("ends inside its own header");
}

void CSAvfiti::Write(ByteWriter& w) const
{
    w.bytes(m_abHeader);
    w.u32(m_nEndAddress);
}

void CSAvfit::Initialize()
{
    m_pSAvfiti = std::make_unique<CSAvfiti>(this);
    m_pSAvfiti->Initialize();
}

void CSAvfit::Read(ByteReader& r)
{
    m_pSAvfiti->Read(r);
    const auto body = r.bytes(size_t{m_pSAvfiti->m_nEndAddress} + 1 - CSAvfiti::kSize);
    m_abBody.assign(body.begin(), body.end());
}

void CSAvfit::Write(ByteWriter& w) const
{
    m_pSAvfiti->Write(w);
    w.bytes(m_abBody);
}

uint32_t CSAvfit::GetSize() const { return static_cast<uint32_t>(CSAvfiti::kSize + m_abBody.size()); }

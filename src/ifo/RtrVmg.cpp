#include "ifo/RtrVmg.h"

#include <algorithm>

#include "platform/FileSystem.h"
#include "platform/TextEscape.h"
#include "platform/Time.h"

namespace {

constexpr std::array<uint8_t, 12> kIdentifier{'D', 'V', 'D', '_', 'R', 'T', 'R', '_', 'V', 'M', 'G', '0'};

// The time-zone word: the type in the high nibble of byte 64, the offset in the 12 bits below.
constexpr uint8_t kTimeZoneTypeMask = 0xF0;
constexpr uint16_t kTimeZoneOffsetMask = 0x0FFF;

// The offset bits as minutes east of UTC (12-bit two's complement).
int OffsetMinutes(uint16_t bits) { return bits & 0x800 ? static_cast<int>(bits) - 0x1000 : static_cast<int>(bits); }

// Reads a range of VMGI_MAT that the system carries without interpreting it.
void ReadKept(ByteReader& r, size_t size) { r.skip(size); }

void WriteKept(ByteWriter& w, const std::array<uint8_t, CVmgiMat::kSize>& raw, size_t offset, size_t size)
{
    w.bytes(std::span<const uint8_t>(raw).subspan(offset, size));
}

template <size_t N>
void CopyInto(std::array<uint8_t, N>& to, std::span<const uint8_t> from)
{
    std::copy(from.begin(), from.end(), to.begin());
}

bool IsAscii(std::span<const uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b < 0x80; });
}

bool IsAscii(std::wstring_view text)
{
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return static_cast<uint32_t>(c) < 0x80; });
}

// Each non-ASCII byte as the character that stands for an undecodable byte.
std::wstring KeepBytes(std::span<const uint8_t> bytes)
{
    std::wstring text;
    for (uint8_t b : bytes)
        text += EscapeByte(b);
    return text;
}

// ASCII reads the same in every set the file can declare; only other text needs a converter.
std::optional<std::string> EncodeInSet(std::wstring_view text, CharSet set)
{
    return IsAscii(text) ? std::string(text.begin(), text.end()) : EncodeCharSet(text, set);
}

TextFit FitInSet(std::wstring_view text, CharSet set)
{
    const std::optional<std::string> bytes = EncodeInSet(text, set);
    return !bytes ? TextFit::Unrepresentable : bytes->size() > kTextHalfSize ? TextFit::TooLong : TextFit::Whole;
}

std::wstring DecodeHalf(std::span<const uint8_t> half, CharSet set)
{
    const size_t length = half[kTextHalfSize - 1] != 0
                              ? kTextHalfSize
                              : static_cast<size_t>(std::find(half.begin(), half.end(), 0) - half.begin());
    const auto bytes = half.first(length);
    if (IsAscii(bytes))
        return std::wstring(bytes.begin(), bytes.end());
    std::wstring text = DecodeCharSet(bytes, set);
    // Some sets give two byte sequences the same character (Shift-JIS's duplicated extension
    // rows); such a text keeps its non-ASCII bytes undecoded, so that it is written back as read.
    const std::optional<std::string> again = EncodeCharSet(text, set);
    if (!again || !std::equal(bytes.begin(), bytes.end(), again->begin(), again->end(),
                              [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }))
        text = KeepBytes(bytes);
    return text;
}

// Cut at 64 bytes, even inside a double-byte character (texts from a host are checked to fit
// before they reach the tree); a character the set cannot hold is refused, never replaced.
void EncodeHalf(const std::wstring& text, CharSet set, std::span<uint8_t> half)
{
    const std::optional<std::string> bytes = EncodeInSet(text, set);
    if (!bytes)
        RaiseError(RTAV_E_TEXT_UNREPRESENTABLE);
    std::copy_n(bytes->begin(), std::min(bytes->size(), kTextHalfSize), half.begin());
}

}  // namespace

// ---- VMGI_MAT ----

void CVmgiMat::Read(ByteReader& r)
{
    const auto block = r.bytes(kSize);
    if (!std::equal(kIdentifier.begin(), kIdentifier.end(), block.begin()))
        RaiseError(Win32Error::InvalidData);
    CopyInto(m_abRaw, block);
    ByteReader f(block);
    f.skip(kIdentifier.size());              // 0
    f.skip(4);                               // 12 RTR_VMG end address
    ReadKept(f, 12);                         // 16
    f.skip(4);                               // 28 VMGI end address
    m_nVersion = f.u16();                    // 32
    ReadKept(f, 30);                         // 34
    const uint16_t zone = f.u16();           // 64
    m_pRtrVmg->m_nTimeZoneType = static_cast<uint8_t>(zone >> 8 & kTimeZoneTypeMask);
    m_pRtrVmg->m_nTimeZoneOffset = static_cast<uint16_t>(zone & kTimeZoneOffsetMask);
    m_nByte66 = f.u8();                      // 66
    m_pRtrVmg->m_nCharSet = f.u8();          // 67
    CopyInto(m_abOpaque68, f.bytes(15));     // 68
    CopyInto(m_abOpaque83, f.bytes(15));     // 83
    m_pRtrVmg->ReadText(f, m_strPrimaryText, m_strSecondaryText);  // 98
    ReadKept(f, 30);                         // 226
    m_nMAvfitSa = f.u32();                   // 256
    m_nSAvfitSa = f.u32();                   // 260
    ReadKept(f, 40);                         // 264
    m_nOrgPgciSa = f.u32();                  // 304
    m_nUdPgcitSa = f.u32();                  // 308
    ReadKept(f, 40);                         // 312
    m_nTxtdtMgSa = f.u32();                  // 352
    m_nMnfitSa = f.u32();                    // 356
    ReadKept(f, 152);                        // 360
}

void CVmgiMat::Write(ByteWriter& w) const
{
    const RtrVmgLayout layout = m_pRtrVmg->GetLayout();
    w.bytes(kIdentifier);                    // 0
    w.u32(layout.nSize - 1);                 // 12
    WriteKept(w, m_abRaw, 16, 12);           // 16
    w.u32(layout.nRtrVmgi - 1);              // 28
    w.u16(m_nVersion);                       // 32
    WriteKept(w, m_abRaw, 34, 30);           // 34
    w.u16(GetTimeZoneWord());                // 64
    w.u8(m_nByte66);                         // 66
    w.u8(m_pRtrVmg->m_nCharSet);             // 67
    w.bytes(m_abOpaque68);                   // 68
    w.bytes(m_abOpaque83);                   // 83
    m_pRtrVmg->WriteText(w, m_strPrimaryText, m_strSecondaryText);  // 98
    WriteKept(w, m_abRaw, 226, 30);          // 226
    w.u32(layout.nMAvfitSa);                 // 256
    w.u32(layout.nSAvfitSa);                 // 260
    WriteKept(w, m_abRaw, 264, 40);          // 264
    w.u32(layout.nOrgPgciSa);                // 304
    w.u32(layout.nUdPgcitSa);                // 308
    WriteKept(w, m_abRaw, 312, 40);          // 312
    w.u32(layout.nTxtdtMgSa);                // 352
    w.u32(layout.nMnfitSa);                  // 356
    WriteKept(w, m_abRaw, 360, 152);         // 360
}

uint16_t CVmgiMat::GetTimeZoneWord() const
{
    const uint8_t type = m_pRtrVmg->m_nTimeZoneType & kTimeZoneTypeMask;
    const auto& kept = m_pRtrVmg->m_nTimeZoneOffset;
    const int offset = kept ? *kept : type != 0 ? GetLocalUtcOffsetMinutes() : 0;
    return static_cast<uint16_t>(type << 8 | (offset & kTimeZoneOffsetMask));
}

// ---- RTR_VMGI ----

void CRtrVmgi::Initialize()
{
    m_pVmgiMat = std::make_unique<CVmgiMat>(m_pRtrVmg);
    m_pVmgiMat->Initialize();
    m_pPlSrpt = std::make_unique<CPlSrpt>(m_pRtrVmg);
    m_pPlSrpt->Initialize();
}

void CRtrVmgi::Clear()
{
    m_pVmgiMat.reset();
    m_pPlSrpt.reset();
}

void CRtrVmgi::Read(ByteReader& r)
{
    m_pVmgiMat->Read(r);
    m_pPlSrpt->Read(r);
}

void CRtrVmgi::Write(ByteWriter& w) const
{
    m_pVmgiMat->Write(w);
    m_pPlSrpt->Write(w);
}

uint32_t CRtrVmgi::GetSize() const { return CVmgiMat::kSize + m_pPlSrpt->GetSize(); }

// ---- the root ----

CRtrVmg::~CRtrVmg() { Clear(); }

void CRtrVmg::Initialize()
{
    m_pRtrVmgi = std::make_unique<CRtrVmgi>(this);
    m_pRtrVmgi->Initialize();
    m_pMAvfit = std::make_unique<CMAvfit>(this);
    m_pMAvfit->Initialize();
    m_pSAvfit = std::make_unique<CSAvfit>(this);
    m_pSAvfit->Initialize();
    m_pOrgPgci = std::make_unique<CPgci>(this);
    m_pOrgPgci->Initialize();
    m_pMnfit = std::make_unique<CMnfit>(this);
    m_pMnfit->Initialize();
}

void CRtrVmg::Clear()
{
    m_pRtrVmgi.reset();
    m_pMAvfit.reset();
    m_pSAvfit.reset();
    m_pOrgPgci.reset();
    m_pUdPgcit.reset();
    m_pTxtdtMg.reset();
    m_pMnfit.reset();
}

void CRtrVmg::Read(ByteReader& r)
{
    CRtrVmg fresh;
    fresh.Initialize();
    fresh.ReadTables(r);
    Adopt(fresh);
}

void CRtrVmg::ReadTables(ByteReader& r)
{
    const size_t base = r.position();
    m_pRtrVmgi->Read(r);
    const CVmgiMat& mat = *m_pRtrVmgi->m_pVmgiMat;
    // A table starts behind VMGI_MAT and inside the file; its reader then checks its own bytes.
    const auto seekTo = [&](uint32_t address) {
        if (address < CVmgiMat::kSize)
            RaiseError(Win32Error::InvalidData);
        r.seek(base + address);
    };
    if (mat.m_nMAvfitSa != 0) {
        seekTo(mat.m_nMAvfitSa);
        m_pMAvfit->Read(r);
    }
    if (mat.m_nSAvfitSa != 0) {
        seekTo(mat.m_nSAvfitSa);
        m_pSAvfit->Read(r);
    }
    if (mat.m_nOrgPgciSa != 0) {
        seekTo(mat.m_nOrgPgciSa);
        m_pOrgPgci->Read(r);
    }
    if (mat.m_nUdPgcitSa != 0) {
        m_pUdPgcit = std::make_unique<CUdPgcit>(this);
        m_pUdPgcit->Initialize();
        seekTo(mat.m_nUdPgcitSa);
        m_pUdPgcit->Read(r);
    }
    if (mat.m_nTxtdtMgSa != 0) {
        m_pTxtdtMg = std::make_unique<CTxtdtMg>(this);
        m_pTxtdtMg->Initialize();
        seekTo(mat.m_nTxtdtMgSa);
        m_pTxtdtMg->Read(r);
    }
    if (mat.m_nMnfitSa != 0) {
        seekTo(mat.m_nMnfitSa);
        m_pMnfit->Read(r);
    }
}

// Takes over a tree read into another root and points every root link at this one.
void CRtrVmg::Adopt(CRtrVmg& fresh)
{
    Clear();
    m_nTimeZoneType = fresh.m_nTimeZoneType;
    m_nTimeZoneOffset = fresh.m_nTimeZoneOffset;
    m_nCharSet = fresh.m_nCharSet;
    m_pRtrVmgi = std::move(fresh.m_pRtrVmgi);
    m_pMAvfit = std::move(fresh.m_pMAvfit);
    m_pSAvfit = std::move(fresh.m_pSAvfit);
    m_pOrgPgci = std::move(fresh.m_pOrgPgci);
    m_pUdPgcit = std::move(fresh.m_pUdPgcit);
    m_pTxtdtMg = std::move(fresh.m_pTxtdtMg);
    m_pMnfit = std::move(fresh.m_pMnfit);

    m_pRtrVmgi->m_pRtrVmg = this;
    m_pRtrVmgi->m_pVmgiMat->m_pRtrVmg = this;
    m_pRtrVmgi->m_pPlSrpt->m_pRtrVmg = this;
    for (auto& plSrp : m_pRtrVmgi->m_pPlSrpt->m_listPlSrp)
        plSrp->m_pRtrVmg = this;
    m_pMAvfit->m_pRtrVmg = this;
    m_pSAvfit->m_pRtrVmg = this;
    m_pOrgPgci->m_pRtrVmg = this;
    if (m_pUdPgcit) {
        m_pUdPgcit->m_pRtrVmg = this;
        for (auto& pgci : m_pUdPgcit->m_listUdPgci)
            pgci->m_pRtrVmg = this;
    }
    if (m_pTxtdtMg)
        m_pTxtdtMg->m_pRtrVmg = this;
    m_pMnfit->m_pRtrVmg = this;
}

void CRtrVmg::Write(ByteWriter& w) const
{
    m_pRtrVmgi->Write(w);
    m_pMAvfit->Write(w);
    m_pSAvfit->Write(w);
    m_pOrgPgci->Write(w);
    if (m_pUdPgcit)
        m_pUdPgcit->Write(w);
    if (m_pTxtdtMg)
        m_pTxtdtMg->Write(w);
    m_pMnfit->Write(w);
}

RtrVmgLayout CRtrVmg::GetLayout() const
{
    RtrVmgLayout layout;
    layout.nRtrVmgi = m_pRtrVmgi->GetSize();
    uint32_t address = layout.nRtrVmgi;
    layout.nMAvfitSa = address;
    address += m_pMAvfit->GetSize();
    layout.nSAvfitSa = address;
    address += m_pSAvfit->GetSize();
    layout.nOrgPgciSa = address;
    address += m_pOrgPgci->GetSize();
    if (m_pUdPgcit) {
        layout.nUdPgcitSa = address;
        address += m_pUdPgcit->GetSize();
    }
    if (m_pTxtdtMg) {
        layout.nTxtdtMgSa = address;
        address += m_pTxtdtMg->GetSize();
    }
    layout.nMnfitSa = address;
    layout.nSize = address + m_pMnfit->GetSize();
    return layout;
}

uint32_t CRtrVmg::GetSize() const { return GetLayout().nSize; }

void CRtrVmg::ReadFromFile(const std::wstring& path)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    ByteReader r(bytes);
    Read(r);
}

void CRtrVmg::WriteToFile(const std::wstring& path) const
{
    const std::vector<uint8_t> bytes = ToBytes();
    WriteFileReplacing(path, bytes.data(), bytes.size());
}

std::vector<uint8_t> CRtrVmg::ToBytes() const
{
    ByteWriter w(GetSize());
    Write(w);
    return w.take();
}

// ---- file-wide services ----

// A time added to a recording means the same instant as the times already in it.
void CRtrVmg::StampNow(RecordTime& time) const
{
    if (m_nTimeZoneType == 0)
        time.SetFromSystemTime(GetUtcSystemTime());
    else if (m_nTimeZoneOffset)
        time.SetFromSystemTime(GetZoneSystemTime(OffsetMinutes(*m_nTimeZoneOffset)));
    else
        time.SetFromSystemTime(GetLocalSystemTime());
}

// A stored UTC time that does not convert is reported as stored.
void CRtrVmg::ToLocalSystemTime(const RecordTime& time, RtavSystemTime* out) const
{
    time.ToSystemTime(out);
    if (m_nTimeZoneType == 0)
        UtcToLocalSystemTime(*out, *out);
}

CharSet CRtrVmg::GetCharSet() const
{
    switch (m_nCharSet) {
    case kCharSetShiftJis: return CharSet::ShiftJis;
    case kCharSetEucKr: return CharSet::EucKr;
    default: return CharSet::Latin1;
    }
}

bool CRtrVmg::HoldsTexts(std::wstring_view primary, std::wstring_view secondary) const
{
    return FitInSet(primary, GetCharSet()) == TextFit::Whole &&
           (secondary.empty() || (m_nCharSet == kCharSetShiftJis && FitInSet(secondary, CharSet::ShiftJis) == TextFit::Whole));
}

TextFit CRtrVmg::FitInAnyCharSet(std::wstring_view text)
{
    TextFit best = TextFit::Unrepresentable;
    for (CharSet set : {CharSet::ShiftJis, CharSet::Latin1, CharSet::EucKr})
        best = std::min(best, FitInSet(text, set));
    return best;
}

void CRtrVmg::DecodeText(std::span<const uint8_t> field, std::wstring& primary, std::wstring& secondary) const
{
    const CharSet set = GetCharSet();
    if (field[0] != 0)
        primary = DecodeHalf(field.first(kTextHalfSize), set);
    if (field[kTextHalfSize] != 0 && m_nCharSet == kCharSetShiftJis)
        secondary = DecodeHalf(field.subspan(kTextHalfSize, kTextHalfSize), set);
}

void CRtrVmg::EncodeText(const std::wstring& primary, const std::wstring& secondary, std::span<uint8_t> field) const
{
    const CharSet set = GetCharSet();
    std::fill(field.begin(), field.begin() + kTextFieldSize, uint8_t{0});
    EncodeHalf(primary, set, field.first(kTextHalfSize));
    if (m_nCharSet == kCharSetShiftJis)
        EncodeHalf(secondary, set, field.subspan(kTextHalfSize, kTextHalfSize));
}

void CRtrVmg::ReadText(ByteReader& r, std::wstring& primary, std::wstring& secondary) const
{
    DecodeText(r.bytes(kTextFieldSize), primary, secondary);
}

void CRtrVmg::WriteText(ByteWriter& w, const std::wstring& primary, const std::wstring& secondary) const
{
    std::array<uint8_t, kTextFieldSize> field;
    EncodeText(primary, secondary, field);
    w.bytes(field);
}

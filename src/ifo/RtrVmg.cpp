#include "ifo/RtrVmg.h"

#include <algorithm>
#include <utility>

#include "ifo/DamagedData.h"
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

// ---- the table list ----

// Where a table's start address lives: its field of the layout, and the byte of VMGI_MAT that
// keeps it in the file.
struct StartAddress {
    uint32_t RtrVmgLayout::*field;
    size_t offset;
};

// Whether a new tree has the table; one that is optional is there only when a file or an edit
// gave it.
enum class Presence { EveryFile, Optional };

// One table of the file and what every pass over the tables needs of it. `start` is none for
// RTR_VMGI alone, which opens the file and holds the others' start addresses. `label` names the
// table in messages; `optional` is the kind of a table a file can be read without.
struct Table {
    Presence presence;
    std::optional<StartAddress> start;
    const char* label;
    std::optional<OptionalTable> optional;
    CRtrVmgInformation* (*get)(const CRtrVmg& root);
    void (*make)(CRtrVmg& root);
    uint32_t (*size)(const CRtrVmg& root);
    void (*swap)(CRtrVmg& a, CRtrVmg& b) noexcept;
};

template <class M>
struct TableType;
template <class T>
struct TableType<std::unique_ptr<T> CRtrVmg::*> {
    using Type = T;
};

// The entry of the table the root owns in `Member`.
template <auto Member>
constexpr Table MakeTable(Presence presence, std::optional<StartAddress> start, const char* label,
                          std::optional<OptionalTable> optional = std::nullopt)
{
    using T = typename TableType<decltype(Member)>::Type;
    return Table{
        presence,
        start,
        label,
        optional,
        [](const CRtrVmg& root) -> CRtrVmgInformation* { return (root.*Member).get(); },
        [](CRtrVmg& root) {
            root.*Member = std::make_unique<T>(&root);
            (root.*Member)->Initialize();
        },
        [](const CRtrVmg& root) { return (root.*Member)->GetSize(); },
        [](CRtrVmg& a, CRtrVmg& b) noexcept { std::swap(a.*Member, b.*Member); },
    };
}

// The tables in file order, laid out one after the other without gaps.
constexpr std::array kTables{
    MakeTable<&CRtrVmg::m_pRtrVmgi>(Presence::EveryFile, std::nullopt, "the header (VMGI_MAT)"),
    MakeTable<&CRtrVmg::m_pMAvfit>(Presence::EveryFile, StartAddress{&RtrVmgLayout::nMAvfitSa, 256},
                                   "the VOB table (M_AVFIT)"),
    MakeTable<&CRtrVmg::m_pSAvfit>(Presence::EveryFile, StartAddress{&RtrVmgLayout::nSAvfitSa, 260},
                                   "the still-picture table (S_AVFIT)"),
    MakeTable<&CRtrVmg::m_pOrgPgci>(Presence::EveryFile, StartAddress{&RtrVmgLayout::nOrgPgciSa, 304},
                                    "the program table (ORG_PGCI)"),
    MakeTable<&CRtrVmg::m_pUdPgcit>(Presence::Optional, StartAddress{&RtrVmgLayout::nUdPgcitSa, 308},
                                    "the play lists' PGC table (UD_PGCIT)", OptionalTable::Playlists),
    MakeTable<&CRtrVmg::m_pTxtdtMg>(Presence::Optional, StartAddress{&RtrVmgLayout::nTxtdtMgSa, 352},
                                    "the text table (TXTDT_MG)", OptionalTable::Texts),
    MakeTable<&CRtrVmg::m_pMnfit>(Presence::EveryFile, StartAddress{&RtrVmgLayout::nMnfitSa, 356},
                                  "the manufacturer table (MNFIT)", OptionalTable::Makers),
};
constexpr const char* kPlaylistLabel = "the play-list table (PL_SRPT)";

// A table read from the file as a whole: a damaged one is refused with its label and what is
// wrong, a read past the data's end being the one damage that names no cause of its own.
// `overrun` says what such a read means for this table.
template <class Read>
void ReadLabelled(const char* label, const char* overrun, Read&& read)
{
    try {
        read();
    } catch (const CDamagedData& e) {
        RaiseDamaged(std::string(label) + " " + e.Reason());
    } catch (const CWin32Exception& e) {
        if (e.m_dwError != Win32Error::InvalidData)
            throw;
        RaiseDamaged(std::string(label) + " " + overrun);
    }
}

constexpr const char* kPastTheEnd = "runs past the end of the file";

// A start address read from VMGI_MAT, checked to lie behind it and inside the file.
size_t CheckedAddress(uint32_t address, size_t fileSize)
{
    if (address < CVmgiMat::kSize)
        RaiseDamaged("starts at byte " + std::to_string(address) + ", inside the file's header");
    if (address >= fileSize)
        RaiseDamaged("starts at byte " + std::to_string(address) + ", past the end of the file (" +
                     std::to_string(fileSize) + " bytes)");
    return address;
}

// RTR_VMGI comes first and is read first: VMGI_MAT keeps the other tables' start addresses, each
// in a field of its own among the bytes from 226 on.
constexpr size_t kStartAddressesAt = 226;
static_assert(!kTables.front().start && kTables.front().presence == Presence::EveryFile);
static_assert(std::all_of(kTables.begin() + 1, kTables.end(), [](const Table& table) {
    return table.start && table.start->offset >= kStartAddressesAt && table.start->offset + 4 <= CVmgiMat::kSize;
}));

}  // namespace

// ---- VMGI_MAT ----

void CVmgiMat::Read(ByteReader& r)
{
    const auto block = r.bytes(kSize);
    if (!std::equal(kIdentifier.begin(), kIdentifier.end(), block.begin()))
        RaiseDamaged("does not start with DVD_RTR_VMG0, as DVD-VR management information does");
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
    ReadKept(f, kSize - kStartAddressesAt);  // 226 the tables' start addresses, read by the root
}

void CVmgiMat::Write(ByteWriter& w) const
{
    const RtrVmgLayout layout = m_pRtrVmg->GetLayout();
    const size_t at = w.size();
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
    WriteKept(w, m_abRaw, kStartAddressesAt, kSize - kStartAddressesAt);  // 226
    for (const Table& table : kTables)
        if (table.start)
            w.putU32At(at + table.start->offset, layout.*table.start->field);
}

uint16_t CVmgiMat::GetTimeZoneWord() const
{
    const uint8_t type = m_pRtrVmg->m_nTimeZoneType & kTimeZoneTypeMask;
    const auto& kept = m_pRtrVmg->m_nTimeZoneOffset;
    const int offset = kept ? *kept : type != 0 ? GetLocalUtcOffsetMinutes() : 0;
    return static_cast<uint16_t>(type << 8 | (offset & kTimeZoneOffsetMask));
}

uint32_t CVmgiMat::GetStoredAddress(size_t offset) const { return LoadBE32(&m_abRaw[offset]); }

bool CVmgiMat::DeclaresCopyProtection() const
{
    constexpr size_t kProtectionAt = 264;
    constexpr size_t kProtectionSize = 14;
    const auto protection = std::span<const uint8_t>(m_abRaw).subspan(kProtectionAt, kProtectionSize);
    return std::any_of(protection.begin(), protection.end(), [](uint8_t b) { return b != 0; });
}

// ---- RTR_VMGI ----

void CRtrVmgi::Initialize()
{
    m_pVmgiMat = std::make_unique<CVmgiMat>(m_pRtrVmg);
    m_pVmgiMat->Initialize();
    m_pPlSrpt = std::make_unique<CPlSrpt>(m_pRtrVmg);
    m_pPlSrpt->Initialize();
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

void CRtrVmg::Initialize()
{
    for (const Table& table : kTables)
        if (table.presence == Presence::EveryFile)
            table.make(*this);
}

// The tree being replaced waits in another root, its links to this one intact, until the file
// has been read whole; a refused file puts it back.
void CRtrVmg::Read(ByteReader& r)
{
    CRtrVmg kept;
    SwapTree(kept);
    try {
        Initialize();
        ReadTables(r);
    } catch (...) {
        SwapTree(kept);
        throw;
    }
}

// VMGI_MAT first, which gives the other tables' start addresses; then each table at its address,
// where its reader checks its own bytes. A damaged optional table is left out; any other damage
// refuses the file.
void CRtrVmg::ReadTables(ByteReader& r)
{
    const size_t base = r.position();
    const size_t fileSize = r.size() - base;
    ReadLabelled(kTables.front().label, kPastTheEnd, [&] { m_pRtrVmgi->m_pVmgiMat->Read(r); });
    ReadPlaylistTable(r, base);
    for (const Table& table : std::span(kTables).subspan(1)) {
        const uint32_t address = m_pRtrVmgi->m_pVmgiMat->GetStoredAddress(table.start->offset);
        const auto ofKind = [&](const UnreadTable& unread) { return unread.table == *table.optional; };
        const bool leftOut = table.optional && std::any_of(m_unreadTables.begin(), m_unreadTables.end(), ofKind);
        if (address == 0 || leftOut)
            continue;
        try {
            ReadLabelled(table.label, kPastTheEnd, [&] {
                r.seek(base + CheckedAddress(address, fileSize));
                if (!table.get(*this))
                    table.make(*this);
                table.get(*this)->Read(r);
            });
        } catch (const CDamagedData& e) {
            if (!table.optional)
                throw;
            LeaveOut(*table.optional, e.Reason());
        }
    }
}

// PL_SRPT has no start address: it fills the room behind VMGI_MAT up to the first table. A
// file with no room there has no play lists (it does not lend the next table's bytes to them).
void CRtrVmg::ReadPlaylistTable(ByteReader& r, size_t base)
{
    const size_t room = GetPlaylistRoom(r.size() - base);
    if (room < CPlSrpti::kSize)
        return;
    try {
        ReadLabelled(kPlaylistLabel, "holds more play lists than fit before the table behind it", [&] {
            r.seek(base + CVmgiMat::kSize);
            ByteReader table = r.sub(room);
            m_pRtrVmgi->m_pPlSrpt->Read(table);
        });
    } catch (const CDamagedData& e) {
        LeaveOut(OptionalTable::Playlists, e.Reason());
    }
}

size_t CRtrVmg::GetPlaylistRoom(size_t fileSize) const
{
    size_t end = fileSize;
    for (const Table& table : kTables)
        if (table.start) {
            const uint32_t address = m_pRtrVmgi->m_pVmgiMat->GetStoredAddress(table.start->offset);
            if (address >= CVmgiMat::kSize && address < end)
                end = address;
        }
    return end > CVmgiMat::kSize ? end - CVmgiMat::kSize : 0;
}

// A damaged play-list table takes the PGC table behind its play lists with it and the other way
// round: one names the PGCs of the other.
void CRtrVmg::LeaveOut(OptionalTable table, std::string what)
{
    switch (table) {
    case OptionalTable::Playlists:
        m_pRtrVmgi->m_pPlSrpt = std::make_unique<CPlSrpt>(this);
        m_pRtrVmgi->m_pPlSrpt->Initialize();
        m_pUdPgcit.reset();
        break;
    case OptionalTable::Texts: m_pTxtdtMg.reset(); break;
    case OptionalTable::Makers:
        m_pMnfit = std::make_unique<CMnfit>(this);
        m_pMnfit->Initialize();
        break;
    }
    m_unreadTables.push_back({table, std::move(what)});
}

void CRtrVmg::SwapTree(CRtrVmg& other) noexcept
{
    std::swap(m_nTimeZoneType, other.m_nTimeZoneType);
    std::swap(m_nTimeZoneOffset, other.m_nTimeZoneOffset);
    std::swap(m_nCharSet, other.m_nCharSet);
    std::swap(m_unreadTables, other.m_unreadTables);
    for (const Table& table : kTables)
        table.swap(*this, other);
}

void CRtrVmg::Write(ByteWriter& w) const
{
    for (const Table& table : kTables)
        if (const CRtrVmgInformation* node = table.get(*this))
            node->Write(w);
}

RtrVmgLayout CRtrVmg::GetLayout() const
{
    RtrVmgLayout layout;
    layout.nRtrVmgi = m_pRtrVmgi->GetSize();
    for (const Table& table : kTables) {
        if (!table.get(*this))
            continue;
        if (table.start)
            layout.*table.start->field = layout.nSize;
        layout.nSize += table.size(*this);
    }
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

bool CRtrVmg::HoldsSameRecording(const CRtrVmg& other) const
{
    const auto bytesOf = [](const CRtrVmgInformation& table) {
        ByteWriter w;
        table.Write(w);
        return w.take();
    };
    return m_nCharSet == other.m_nCharSet &&
           std::all_of(kTables.begin(), kTables.end(), [&](const Table& table) {
               return !table.start || table.optional || bytesOf(*table.get(*this)) == bytesOf(*table.get(other));
           });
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

std::optional<int> CRtrVmg::GetDeclaredUtcOffset() const
{
    if (m_nTimeZoneType == 0 || !m_nTimeZoneOffset)
        return std::nullopt;
    return OffsetMinutes(*m_nTimeZoneOffset);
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
    return FitInSet(primary, GetCharSet()) == TextFit::Whole && FitInSet(secondary, GetCharSet()) == TextFit::Whole;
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
    if (field[kTextHalfSize] != 0)
        secondary = DecodeHalf(field.subspan(kTextHalfSize, kTextHalfSize), set);
}

void CRtrVmg::EncodeText(const std::wstring& primary, const std::wstring& secondary, std::span<uint8_t> field) const
{
    const CharSet set = GetCharSet();
    std::fill(field.begin(), field.begin() + kTextFieldSize, uint8_t{0});
    EncodeHalf(primary, set, field.first(kTextHalfSize));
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

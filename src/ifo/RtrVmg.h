// The root of the management information, standing for the whole VR_MANGR.IFO: RTR_VMGI
// (VMGI_MAT and the play lists), M_AVFIT, S_AVFIT, ORG_PGCI, the optional UD_PGCIT and TXTDT_MG,
// and MNFIT, laid out one after the other without gaps.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/BigEndian.h"
#include "ifo/Avfit.h"
#include "ifo/Mnfit.h"
#include "ifo/Pgci.h"
#include "ifo/PlSrpt.h"
#include "ifo/RtrVmgInformation.h"
#include "ifo/Tmapi.h"
#include "ifo/TxtdtMg.h"
#include "ifo/UdPgcit.h"
#include "platform/Text.h"

// VMGI_MAT, the 512 bytes at the start of the file.
class CVmgiMat : public CRtrVmgInformation {
public:
    static constexpr size_t kSize = 512;

    explicit CVmgiMat(CRtrVmg* root) : m_pRtrVmg(root) {}
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    // Bits 15-12 the time-zone type; with a local-time type, bits 11-0 the offset from UTC in
    // minutes (12-bit two's complement) of the zone the file's times are in: the file's own as
    // read, the machine's for a new tree.
    uint16_t GetTimeZoneWord() const;
    // The start address kept at `offset` of the block as read; 0 for an absent table.
    uint32_t GetStoredAddress(size_t offset) const;
    // Whether the block as read carries copy-protection data: recorders that protect a recording
    // against copying fill bytes 264-277 with its protection flags and encrypted title key. This
    // system never writes them; it carries them as read (zero for a new tree).
    bool DeclaresCopyProtection() const;

    CRtrVmg* m_pRtrVmg;
    uint16_t m_nVersion = 0x0010;
    uint8_t m_nByte66 = 0;
    std::array<uint8_t, 15> m_abOpaque68 = Filled15();
    std::array<uint8_t, 15> m_abOpaque83 = Filled15();
    std::wstring m_strPrimaryText;
    std::wstring m_strSecondaryText;
    // The whole block as read: the bytes the system does not interpret (recorders keep the
    // title key and copy-protection flags at 264-277) are written back from it. Zero when new.
    std::array<uint8_t, kSize> m_abRaw{};

private:
    static std::array<uint8_t, 15> Filled15()
    {
        std::array<uint8_t, 15> a;
        a.fill(0xFF);
        return a;
    }
};

// RTR_VMGI: VMGI_MAT and PL_SRPT.
class CRtrVmgi : public CRtrVmgInformation {
public:
    explicit CRtrVmgi(CRtrVmg* root) : m_pRtrVmg(root) {}
    void Initialize() override;
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    uint32_t GetSize() const;

    std::unique_ptr<CVmgiMat> m_pVmgiMat;
    std::unique_ptr<CPlSrpt> m_pPlSrpt;
    CRtrVmg* m_pRtrVmg;
};

// Where each table lands when the tree is written, from the file's first byte; 0 for a table
// that is absent.
struct RtrVmgLayout {
    uint32_t nRtrVmgi = 0;  // size of RTR_VMGI = start of M_AVFIT
    uint32_t nMAvfitSa = 0;
    uint32_t nSAvfitSa = 0;
    uint32_t nOrgPgciSa = 0;
    uint32_t nUdPgcitSa = 0;
    uint32_t nTxtdtMgSa = 0;
    uint32_t nMnfitSa = 0;
    uint32_t nSize = 0;  // the whole file
};

// The tables a file can be read without: a damaged one hides what it holds, never the rest.
enum class OptionalTable {
    Playlists,  // PL_SRPT and UD_PGCIT: the play lists and the PGCs behind them
    Texts,      // TXTDT_MG: the item texts
    Makers,     // MNFIT: the manufacturers' records
};

// An optional table that a read found damaged and left out.
struct UnreadTable {
    OptionalTable table;
    std::string what;  // the table and what is wrong with it, for people
};

// How a text fits a 64-byte half of a text field, best first.
enum class TextFit { Whole, TooLong, Unrepresentable };

class CRtrVmg : public CRtrVmgInformation {
public:
    static constexpr uint8_t kCharSetLatin1 = 0x11;
    static constexpr uint8_t kCharSetShiftJis = 0x12;
    static constexpr uint8_t kCharSetEucKr = 0x13;

    CRtrVmg() = default;
    // Creates the tables every file has (all but UD_PGCIT and TXTDT_MG), empty.
    void Initialize() override;
    // Replaces the tree with the one in `r` (the whole file). A table whose start address is 0 is
    // absent. A damaged optional table is left out (empty, or absent where a file may lack it)
    // and listed in m_unreadTables; a damaged table of any other kind refuses the file with a
    // CDamagedData (13) that names it, leaving this tree as it was. Links into the old tree (to
    // its Original PGC, say) are no longer valid after a successful Read.
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    uint32_t GetSize() const;
    RtrVmgLayout GetLayout() const;

    // Read of the whole file at `path`.
    void ReadFromFile(const std::wstring& path);
    // Writes a temporary file beside `path`, forces it to the device and renames it over `path`;
    // a failure leaves the file at `path` as it was.
    void WriteToFile(const std::wstring& path) const;
    // The file's bytes.
    std::vector<uint8_t> ToBytes() const;
    // Whether `other` holds the same VOBs, still pictures and programs, in the same character
    // set: the same recording, whatever its optional tables hold.
    bool HoldsSameRecording(const CRtrVmg& other) const;

    // The current time as the file keeps its times: UTC, the local time of the zone the file
    // was recorded in, or the machine's local time for a new tree.
    void StampNow(RecordTime& time) const;
    // A stored time as local time for the host.
    void ToLocalSystemTime(const RecordTime& time, RtavSystemTime* out) const;
    // The offset from UTC, in minutes east, of the zone whose local times ToLocalSystemTime
    // gives, when the file as read names it; none when they are the machine's (times stored in
    // UTC, or a new tree).
    std::optional<int> GetDeclaredUtcOffset() const;
    // A 128-byte text field to its two texts, both in the file's set; a half whose first byte is
    // 0 leaves its text as it was.
    void DecodeText(std::span<const uint8_t> field, std::wstring& primary, std::wstring& secondary) const;
    // Two texts to a 128-byte text field, each cut at 64 bytes; RTAV_E_TEXT_UNREPRESENTABLE for
    // a character the file's set cannot hold.
    void EncodeText(const std::wstring& primary, const std::wstring& secondary, std::span<uint8_t> field) const;
    void ReadText(ByteReader& r, std::wstring& primary, std::wstring& secondary) const;
    void WriteText(ByteWriter& w, const std::wstring& primary, const std::wstring& secondary) const;
    CharSet GetCharSet() const;
    // Whether the file's text fields hold both texts whole: every character in the file's set,
    // at most 64 bytes each there.
    bool HoldsTexts(std::wstring_view primary, std::wstring_view secondary) const;
    // How `text` fits a text field in the best of the character sets a file can declare.
    static TextFit FitInAnyCharSet(std::wstring_view text);

    // The type bits of the time-zone word, as the high nibble of byte 64 (0x10 for a new tree);
    // 0: times in the file are UTC.
    uint8_t m_nTimeZoneType = 0x10;
    // The low 12 bits of the time-zone word as read, which the times in the file are relative to;
    // none for a new tree, which takes the machine's offset.
    std::optional<uint16_t> m_nTimeZoneOffset;
    uint8_t m_nCharSet = kCharSetShiftJis;
    // The tables in file order. Every pass over them (create, read, write, lay out, exchange)
    // walks the one table list in RtrVmg.cpp: a new table is a member here and an entry there.
    std::unique_ptr<CRtrVmgi> m_pRtrVmgi;
    std::unique_ptr<CMAvfit> m_pMAvfit;
    std::unique_ptr<CSAvfit> m_pSAvfit;
    std::unique_ptr<CPgci> m_pOrgPgci;
    std::unique_ptr<CUdPgcit> m_pUdPgcit;  // null when the recording has none
    std::unique_ptr<CTxtdtMg> m_pTxtdtMg;  // null when the recording has none
    std::unique_ptr<CMnfit> m_pMnfit;
    // The optional tables the last Read left out, in file order; none for a new tree.
    std::vector<UnreadTable> m_unreadTables;

private:
    void ReadTables(ByteReader& r);
    void ReadPlaylistTable(ByteReader& r, size_t base);
    // The bytes between VMGI_MAT and the first table behind it, which PL_SRPT fills.
    size_t GetPlaylistRoom(size_t fileSize) const;
    // Leaves out every table of `table`'s kind, noting why.
    void LeaveOut(OptionalTable table, std::string what);
    // Exchanges every table and the file-wide settings with `other`; no node changes its root.
    void SwapTree(CRtrVmg& other) noexcept;
};

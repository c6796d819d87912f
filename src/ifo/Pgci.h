// PGC information (the Original PGC and every user-defined PGC share it): programs, cell search
// pointers and the cells with their entry points.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "ifo/RtrVmgInformation.h"

class CPgci;
class CPgi;
class CCi;
class CMCi;
class CMVobi;
class CSCi;

// PGC_GI, 4 bytes: program and cell counts.
class CPgcGi : public CRtrVmgInformation {
public:
    static constexpr size_t kSize = 4;
    explicit CPgcGi(CPgci* owner) : m_pPgci(owner) {}
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;

    uint8_t m_nPgNs = 0;       // as read; kept in step by RemoveCell
    uint16_t m_nCiSrpNs = 0;   // as read; kept in step by RemoveCell
    CPgci* m_pPgci;
};

// PGI, 142 bytes: one program of the Original PGC.
class CPgi : public CRtrVmgInformation {
public:
    static constexpr size_t kSize = 142;
    // Bit of the program type: the program and its cells may not be deleted.
    static constexpr uint8_t kProtected = 0x80;

    CPgi(CPgci* owner, std::wstring primary, std::wstring secondary)
        : m_pPgci(owner), m_strPrimaryText(std::move(primary)), m_strSecondaryText(std::move(secondary))
    {
    }
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    // Bytes 0-1 of the representative picture: a cell number, 0xFFFF for none.
    uint16_t GetRepPictureCell() const;
    void SetRepPictureCell(uint16_t cell);

    CPgci* m_pPgci;
    uint16_t m_nCellCount = 0;  // the program's cells; kept in step by CreateMovieCell, RemoveCell
    std::wstring m_strPrimaryText;
    std::wstring m_strSecondaryText;
    uint8_t m_nProgramType = 0;
    uint16_t m_nItemTextNumber = 0;  // 0 = none
    std::array<uint8_t, 8> m_abRepPicture{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
};

// A cell: a movie cell (CMCi) or a still picture cell (CSCi).
class CCi : public CRtrVmgInformation {
public:
    CCi(CPgci* pgc, CPgi* pgi) : m_pPgci(pgc), m_pPgi(pgi) {}
    virtual uint32_t GetSize() const = 0;

    CPgci* m_pPgci;
    CPgi* m_pPgi;  // null in user-defined PGCs and past the programs' cell counts
};

// M_C_GI, 18 bytes.
class CMCGi : public CRtrVmgInformation {
public:
    static constexpr size_t kSize = 18;
    CMCGi(CMCi* cell, CMVobi* vobi) : m_pMVobi(vobi), m_pCi(cell) {}
    // Takes the VOB's start and end time, when the cell has a VOB.
    void Initialize() override;
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;

    CMVobi* m_pMVobi;
    uint16_t m_nEpiCount = 0;  // as read
    uint64_t m_nStartPtm = 0;
    uint64_t m_nEndPtm = 0;
    CMCi* m_pCi;
};

// M_C_EPI, 7 bytes, 135 with its text.
class CMCEpi : public CRtrVmgInformation {
public:
    static constexpr size_t kSize = 7;
    static constexpr uint8_t kWithText = 0x40;
    // Texts are UTF-8, null for empty; the type says "with text" when either is non-empty.
    CMCEpi(CMCi* cell, const char* primary, const char* secondary);
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    uint32_t GetSize() const { return m_nEpType ? kSize + kTextFieldSize : kSize; }

    uint64_t m_nPtm = 0;
    std::wstring m_strPrimaryText;
    std::wstring m_strSecondaryText;
    CMCi* m_pCi;
    uint8_t m_nEpType = 0;  // non-zero: a text field follows
};

class CMCi : public CCi {
public:
    static constexpr size_t kMaxEntryPoints = 999;

    CMCi(CPgci* pgc, CPgi* pgi, CMVobi* vobi) : CCi(pgc, pgi), m_pMVobi(vobi) {}
    void Initialize() override;
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    uint32_t GetSize() const override;

    // The entry point at `ptm` (27 MHz), added in time order; an existing one takes the texts.
    CMCEpi* AddEntryPoint(uint64_t ptm, const char* primary = nullptr, const char* secondary = nullptr);
    // The entry point numbered `number`, null for 0 or a number past the count.
    CMCEpi* GetEntryPoint(size_t number) const;
    // Deletes the entry point numbered `number` (from 1, at most the count).
    void RemoveEntryPoint(size_t number);

    NodeList<CMCEpi> m_listEpi;  // ascending time
    CMVobi* m_pMVobi;
    std::unique_ptr<CMCGi> m_pMCGi;
};

// S_C_GI, 8 bytes.
class CSCGi : public CRtrVmgInformation {
public:
    static constexpr size_t kSize = 8;
    explicit CSCGi(CSCi* cell) : m_pCi(cell) {}
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;

    uint16_t m_nEpiCount = 0;  // as read
    uint16_t m_nSVogNumber = 0;
    CSCi* m_pCi;
    uint8_t m_nCellType = 0;
    uint8_t m_nByte6 = 0;
    uint8_t m_nByte7 = 0;
};

// S_C_EPI, 2 bytes, 130 with its text.
class CSCEpi : public CRtrVmgInformation {
public:
    static constexpr size_t kSize = 2;
    explicit CSCEpi(CCi* cell) : m_pCi(cell) {}
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    uint32_t GetSize() const { return m_nEpType ? kSize + kTextFieldSize : kSize; }

    std::wstring m_strPrimaryText;
    std::wstring m_strSecondaryText;
    CCi* m_pCi;
    uint8_t m_nEpType = 0;
    uint8_t m_nByte1 = 0;
};

class CSCi : public CCi {
public:
    CSCi(CPgci* pgc, CPgi* pgi) : CCi(pgc, pgi) {}
    void Initialize() override;
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    uint32_t GetSize() const override;

    NodeList<CSCEpi> m_listEpi;
    std::unique_ptr<CSCGi> m_pSCGi;
};

// Looks at the cell type byte ahead and makes a still cell (non-zero) or a movie cell.
std::unique_ptr<CCi> CreateCellFromFile(const ByteReader& r, CPgci* pgc, CPgi* pgi);

// PGC information.
class CPgci : public CRtrVmgInformation {
public:
    static constexpr size_t kMaxPrograms = 99;
    static constexpr size_t kMaxMovieCells = 999;

    explicit CPgci(CRtrVmg* root) : m_pRtrVmg(root) {}
    void Initialize() override;
    void Read(ByteReader& r) override;
    void Write(ByteWriter& w) const override;
    uint32_t GetSize() const;

    // A new program at the end (texts null for empty); the 100th raises RTAV_E_TABLE_FULL.
    CPgi* CreatePgi(const wchar_t* primary, const wchar_t* secondary);
    // A movie cell of `pgi` playing the whole of `vobi`, at the end; the program counts it.
    CMCi* CreateMovieCell(CPgi* pgi, CMVobi* vobi);
    // A movie cell of no program (a user-defined PGC's) playing `vobi` from `startPtm` to
    // `endPtm`, inserted before the cell at list index `index` (the end when it is the count);
    // the 1000th movie cell raises RTAV_E_TABLE_FULL.
    CMCi* InsertMovieCell(size_t index, CMVobi* vobi, uint64_t startPtm, uint64_t endPtm);
    // Moves the cell at list index `from` to index `to` (both below the count), the cells
    // between moving up or down one place.
    void MoveCell(size_t from, size_t to);
    // The program numbered `number`, null for 0 or a number past the count.
    CPgi* GetPgi(size_t number) const;
    // The cell numbered `number`, or null.
    CCi* GetCi(unsigned number) const;
    // Deletes `cell` of `pgi` (may be null); true when the program went with its last cell.
    bool RemoveCell(CPgi* pgi, CCi* cell);
    // The program whose run of cells holds cell `number`, from the programs' cell counts.
    CPgi* FindPgiOfCell(uint16_t number) const;
    CPgi* FindPgiByItemText(uint16_t itemText) const;
    // The movie cells of the PGC.
    size_t CountMovieCells() const;
    // Cells of `pgi`, counted in the cell list.
    uint16_t CountCells(const CPgi* pgi) const;

    CRtrVmg* m_pRtrVmg;
    NodeList<CPgi> m_listPgi;
    NodeList<CCi> m_listCi;
    std::unique_ptr<CPgcGi> m_pPgcGi;
};

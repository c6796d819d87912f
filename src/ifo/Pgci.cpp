#include "ifo/Pgci.h"

#include <algorithm>

#include "ifo/DamagedData.h"
#include "ifo/RtrVmg.h"
#include "platform/Text.h"

namespace {

constexpr size_t kCiSrpSize = 4;

std::wstring FromHost(const char* text) { return text ? Utf8ToWide(text) : std::wstring(); }
std::wstring FromHost(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

}  // namespace

// ---- PGC_GI and PGI ----

void CPgcGi::Read(ByteReader& r)
{
    r.skip(1);              // 0
    m_nPgNs = r.u8();       // 1
    m_nCiSrpNs = r.u16();   // 2
}

void CPgcGi::Write(ByteWriter& w) const
{
    w.u8(0);
    w.u8(static_cast<uint8_t>(m_pPgci->m_listPgi.size()));
    w.u16(static_cast<uint16_t>(m_pPgci->m_listCi.size()));
}

void CPgi::Read(ByteReader& r)
{
    r.skip(1);                                                              // 0
    m_nProgramType = r.u8();                                                // 1
    m_nCellCount = r.u16();                                                 // 2
    m_pPgci->m_pRtrVmg->ReadText(r, m_strPrimaryText, m_strSecondaryText);  // 4
    m_nItemTextNumber = r.u16();                                            // 132
    const auto picture = r.bytes(m_abRepPicture.size());                    // 134
    std::copy(picture.begin(), picture.end(), m_abRepPicture.begin());
}

void CPgi::Write(ByteWriter& w) const
{
    w.u8(0);
    w.u8(m_nProgramType);
    w.u16(m_pPgci->CountCells(this));
    m_pPgci->m_pRtrVmg->WriteText(w, m_strPrimaryText, m_strSecondaryText);
    w.u16(m_nItemTextNumber);
    w.bytes(m_abRepPicture);
}

uint16_t CPgi::GetRepPictureCell() const { return LoadBE16(m_abRepPicture.data()); }

void CPgi::SetRepPictureCell(uint16_t cell) { StoreBE16(m_abRepPicture.data(), cell); }

// ---- PGC information ----

void CPgci::Initialize()
{
    m_pPgcGi = std::make_unique<CPgcGi>(this);
    m_pPgcGi->Initialize();
}

// The cells follow the search pointers directly; the stored addresses are rebuilt when written.
void CPgci::Read(ByteReader& r)
{
    m_pPgcGi->Read(r);
    ReadNodes(r, m_pPgcGi->m_nPgNs, CPgi::kSize, m_listPgi,
              [&] { return std::make_unique<CPgi>(this, std::wstring(), std::wstring()); });
    const size_t cellCount = m_pPgcGi->m_nCiSrpNs;
    r.Need(cellCount * kCiSrpSize);
    r.skip(cellCount * kCiSrpSize);
    r.Need(cellCount * CSCGi::kSize);
    m_listCi.reserve(cellCount);
    for (size_t number = 1; number <= cellCount; ++number) {
        CPgi* pgi = m_listPgi.empty() ? nullptr : FindPgiOfCell(static_cast<uint16_t>(number));
        std::unique_ptr<CCi> cell = CreateCellFromFile(r, this, pgi);
        cell->Initialize();
        cell->Read(r);
        m_listCi.push_back(std::move(cell));
    }
}

void CPgci::Write(ByteWriter& w) const
{
    m_pPgcGi->Write(w);
    WriteNodes(w, m_listPgi);
    uint32_t address = static_cast<uint32_t>(CPgcGi::kSize + CPgi::kSize * m_listPgi.size() + kCiSrpSize * m_listCi.size());
    for (const auto& cell : m_listCi) {
        w.u32(address);
        address += cell->GetSize();
    }
    WriteNodes(w, m_listCi);
}

uint32_t CPgci::GetSize() const
{
    uint32_t size = static_cast<uint32_t>(CPgcGi::kSize + CPgi::kSize * m_listPgi.size() + kCiSrpSize * m_listCi.size());
    for (const auto& cell : m_listCi)
        size += cell->GetSize();
    return size;
}

CPgi* CPgci::CreatePgi(const wchar_t* primary, const wchar_t* secondary)
{
    if (m_listPgi.size() >= kMaxPrograms)
        RaiseError(RTAV_E_TABLE_FULL);
    auto pgi = std::make_unique<CPgi>(this, FromHost(primary), FromHost(secondary));
    pgi->Initialize();
    m_listPgi.push_back(std::move(pgi));
    return m_listPgi.back().get();
}

size_t CPgci::CountMovieCells() const
{
    return static_cast<size_t>(std::count_if(m_listCi.begin(), m_listCi.end(),
                                             [](const auto& cell) { return dynamic_cast<const CMCi*>(cell.get()); }));
}

CMCi* CPgci::CreateMovieCell(CPgi* pgi, CMVobi* vobi)
{
    if (CountMovieCells() >= kMaxMovieCells)
        RaiseError(RTAV_E_TABLE_FULL);
    auto cell = std::make_unique<CMCi>(this, pgi, vobi);
    cell->Initialize();
    CMCi* created = cell.get();
    m_listCi.push_back(std::move(cell));
    if (pgi)
        ++pgi->m_nCellCount;
    return created;
}

CMCi* CPgci::InsertMovieCell(size_t index, CMVobi* vobi, uint64_t startPtm, uint64_t endPtm)
{
    if (CountMovieCells() >= kMaxMovieCells)
        RaiseError(RTAV_E_TABLE_FULL);
    auto cell = std::make_unique<CMCi>(this, nullptr, vobi);
    cell->Initialize();
    cell->m_pMCGi->m_nStartPtm = startPtm;
    cell->m_pMCGi->m_nEndPtm = endPtm;
    return static_cast<CMCi*>(m_listCi.insert(m_listCi.begin() + static_cast<std::ptrdiff_t>(index), std::move(cell))->get());
}

void CPgci::MoveCell(size_t from, size_t to)
{
    const auto begin = m_listCi.begin();
    const auto f = static_cast<std::ptrdiff_t>(from), t = static_cast<std::ptrdiff_t>(to);
    if (from < to)
        std::rotate(begin + f, begin + f + 1, begin + t + 1);
    else
        std::rotate(begin + t, begin + f, begin + f + 1);
}

CPgi* CPgci::GetPgi(size_t number) const { return NodeAt(m_listPgi, number); }

CCi* CPgci::GetCi(unsigned number) const { return NodeAt(m_listCi, number); }

bool CPgci::RemoveCell(CPgi* pgi, CCi* cell)
{
    const unsigned number = NumberOf(m_listCi, cell);
    if (number == 0)
        return false;
    if (m_pPgcGi->m_nCiSrpNs > 0)
        --m_pPgcGi->m_nCiSrpNs;
    bool programRemoved = false;
    if (pgi && pgi->m_nCellCount > 0 && --pgi->m_nCellCount == 0) {
        if (m_pPgcGi->m_nPgNs > 0)
            --m_pPgcGi->m_nPgNs;
        programRemoved = EraseNode(m_listPgi, pgi);
    }
    m_listCi.erase(m_listCi.begin() + (number - 1));
    // Representative pictures name cells by number; those behind the removed cell move up.
    for (const auto& other : m_listPgi) {
        const uint16_t picture = other->GetRepPictureCell();
        if (picture != 0xFFFF && picture > number)
            other->SetRepPictureCell(static_cast<uint16_t>(picture - 1));
    }
    return programRemoved;
}

CPgi* CPgci::FindPgiOfCell(uint16_t number) const
{
    uint16_t sum = 0;
    for (const auto& pgi : m_listPgi) {
        if (sum < number && number <= sum + pgi->m_nCellCount)
            return pgi.get();
        sum = static_cast<uint16_t>(sum + pgi->m_nCellCount);
    }
    return nullptr;
}

CPgi* CPgci::FindPgiByItemText(uint16_t itemText) const
{
    for (const auto& pgi : m_listPgi)
        if (pgi->m_nItemTextNumber == itemText)
            return pgi.get();
    return nullptr;
}

uint16_t CPgci::CountCells(const CPgi* pgi) const
{
    return static_cast<uint16_t>(
        std::count_if(m_listCi.begin(), m_listCi.end(), [&](const auto& cell) { return cell->m_pPgi == pgi; }));
}

// ---- cells ----

std::unique_ptr<CCi> CreateCellFromFile(const ByteReader& r, CPgci* pgc, CPgi* pgi)
{
    if (r.peek(1) != 0)
        return std::make_unique<CSCi>(pgc, pgi);
    return std::make_unique<CMCi>(pgc, pgi, nullptr);
}

void CMCGi::Initialize()
{
    if (m_pMVobi) {
        m_nStartPtm = m_pMVobi->m_pMVobGi->m_nStartPtm;
        m_nEndPtm = m_pMVobi->m_pMVobGi->m_nEndPtm;
    }
}

void CMCGi::Read(ByteReader& r)
{
    r.skip(2);                              // 0, 1 the cell type
    const uint16_t vobNumber = r.u16();     // 2
    m_nEpiCount = r.u16();                  // 4
    m_nStartPtm = r.ptm();                  // 6
    m_nEndPtm = r.ptm();                    // 12
    m_pMVobi = m_pCi->m_pPgci->m_pRtrVmg->m_pMAvfit->m_pMAvfi->GetVobi(vobNumber);
    if (!m_pMVobi)
        RaiseDamaged("has a cell that plays VOB " + std::to_string(vobNumber) + ", which the recording does not hold");
}

void CMCGi::Write(ByteWriter& w) const
{
    w.u8(0);
    w.u8(0);
    w.u16(static_cast<uint16_t>(m_pMVobi ? m_pMVobi->GetNumber() : 0));
    w.u16(static_cast<uint16_t>(m_pCi->m_listEpi.size()));
    w.ptm(m_nStartPtm);
    w.ptm(m_nEndPtm);
}

CMCEpi::CMCEpi(CMCi* cell, const char* primary, const char* secondary)
    : m_strPrimaryText(FromHost(primary)), m_strSecondaryText(FromHost(secondary)), m_pCi(cell),
      m_nEpType(m_strPrimaryText.empty() && m_strSecondaryText.empty() ? 0 : kWithText)
{
}

void CMCEpi::Read(ByteReader& r)
{
    m_nEpType = r.u8();  // 0
    m_nPtm = r.ptm();    // 1
    if (m_nEpType != 0)  // 7
        m_pCi->m_pPgci->m_pRtrVmg->ReadText(r, m_strPrimaryText, m_strSecondaryText);
}

void CMCEpi::Write(ByteWriter& w) const
{
    w.u8(m_nEpType);
    w.ptm(m_nPtm);
    if (m_nEpType != 0)
        m_pCi->m_pPgci->m_pRtrVmg->WriteText(w, m_strPrimaryText, m_strSecondaryText);
}

void CMCi::Initialize()
{
    m_pMCGi = std::make_unique<CMCGi>(this, m_pMVobi);
    m_pMCGi->Initialize();
}

void CMCi::Read(ByteReader& r)
{
    m_pMCGi->Read(r);
    m_pMVobi = m_pMCGi->m_pMVobi;
    ReadNodes(r, m_pMCGi->m_nEpiCount, CMCEpi::kSize, m_listEpi,
              [&] { return std::make_unique<CMCEpi>(this, nullptr, nullptr); });
}

void CMCi::Write(ByteWriter& w) const
{
    m_pMCGi->Write(w);
    WriteNodes(w, m_listEpi);
}

uint32_t CMCi::GetSize() const
{
    uint32_t size = CMCGi::kSize;
    for (const auto& epi : m_listEpi)
        size += epi->GetSize();
    return size;
}

CMCEpi* CMCi::AddEntryPoint(uint64_t ptm, const char* primary, const char* secondary)
{
    const auto at = std::lower_bound(m_listEpi.begin(), m_listEpi.end(), ptm,
                                     [](const auto& epi, uint64_t value) { return epi->m_nPtm < value; });
    if (at != m_listEpi.end() && (*at)->m_nPtm == ptm) {
        (*at)->m_strPrimaryText = FromHost(primary);
        (*at)->m_strSecondaryText = FromHost(secondary);
        return at->get();
    }
    if (m_listEpi.size() >= kMaxEntryPoints)
        RaiseError(RTAV_E_TABLE_FULL);
    auto epi = std::make_unique<CMCEpi>(this, primary, secondary);
    epi->Initialize();
    epi->m_nPtm = ptm;
    return m_listEpi.insert(at, std::move(epi))->get();
}

CMCEpi* CMCi::GetEntryPoint(size_t number) const { return NodeAt(m_listEpi, number); }

void CMCi::RemoveEntryPoint(size_t number) { m_listEpi.erase(m_listEpi.begin() + static_cast<std::ptrdiff_t>(number - 1)); }

void CSCGi::Read(ByteReader& r)
{
    r.skip(1);                  // 0
    m_nCellType = r.u8();       // 1
    m_nSVogNumber = r.u16();    // 2
    m_nEpiCount = r.u16();      // 4
    m_nByte6 = r.u8();          // 6
    m_nByte7 = r.u8();          // 7
}

void CSCGi::Write(ByteWriter& w) const
{
    w.u8(0);
    w.u8(m_nCellType);
    w.u16(m_nSVogNumber);
    w.u16(static_cast<uint16_t>(m_pCi->m_listEpi.size()));
    w.u8(m_nByte6);
    w.u8(m_nByte7);
}

void CSCEpi::Read(ByteReader& r)
{
    m_nEpType = r.u8();  // 0
    m_nByte1 = r.u8();   // 1
    if (m_nEpType != 0)  // 2
        m_pCi->m_pPgci->m_pRtrVmg->ReadText(r, m_strPrimaryText, m_strSecondaryText);
}

void CSCEpi::Write(ByteWriter& w) const
{
    w.u8(m_nEpType);
    w.u8(m_nByte1);
    if (m_nEpType != 0)
        m_pCi->m_pPgci->m_pRtrVmg->WriteText(w, m_strPrimaryText, m_strSecondaryText);
}

void CSCi::Initialize()
{
    m_pSCGi = std::make_unique<CSCGi>(this);
    m_pSCGi->Initialize();
}

void CSCi::Read(ByteReader& r)
{
    m_pSCGi->Read(r);
    ReadNodes(r, m_pSCGi->m_nEpiCount, CSCEpi::kSize, m_listEpi, [&] { return std::make_unique<CSCEpi>(this); });
}

void CSCi::Write(ByteWriter& w) const
{
    m_pSCGi->Write(w);
    WriteNodes(w, m_listEpi);
}

uint32_t CSCi::GetSize() const
{
    uint32_t size = CSCGi::kSize;
    for (const auto& epi : m_listEpi)
        size += epi->GetSize();
    return size;
}

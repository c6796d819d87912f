#include "support/RichTree.h"

#include <string>

namespace {

constexpr uint64_t kSecond = 27000000;

// A VOB of `vobus` VOBUs of `units` fields and `sectors` sectors each, starting at `start`.
CMVobi* AddVob(CRtrVmg& vmg, CMVobSti* sti, unsigned vobus, unsigned units, unsigned sectors, uint64_t start)
{
    CMVobi* vobi = vmg.m_pMAvfit->m_pMAvfi->AddVobi(sti);
    CTmapi& map = *vobi->m_pTmapi;
    for (unsigned i = 0; i < vobus; ++i)
        map.AddVobu(static_cast<uint8_t>(0x10 + i % 3), units, sectors + i % 7);
    map.FinishTimeMap();
    vobi->m_pMVobGi->m_nStartPtm = start;
    vobi->m_pMVobGi->m_nEndPtm = start + uint64_t{vobus} * units * map.m_nTimeUnit;
    return vobi;
}

CMCi* AddMovieCell(CPgci& pgci, CPgi* pgi, CMVobi* vobi, unsigned entryPoints, const char* text)
{
    CMCi* cell = pgci.CreateMovieCell(pgi, vobi);
    for (unsigned i = 0; i < entryPoints; ++i)
        cell->AddEntryPoint(cell->m_pMCGi->m_nStartPtm + i * kSecond, i == 1 ? text : nullptr, nullptr);
    return cell;
}

void AddStillCell(CPgci& pgci, CPgi* pgi)
{
    auto cell = std::make_unique<CSCi>(&pgci, pgi);
    cell->Initialize();
    cell->m_pSCGi->m_nCellType = 1;
    cell->m_pSCGi->m_nSVogNumber = 7;
    cell->m_pSCGi->m_nByte6 = 0x5A;
    cell->m_pSCGi->m_nByte7 = 0xA5;
    for (uint8_t i = 0; i < 2; ++i) {
        auto epi = std::make_unique<CSCEpi>(cell.get());
        epi->m_nByte1 = static_cast<uint8_t>(0x30 + i);
        if (i == 1) {
            epi->m_nEpType = 0x40;
            epi->m_strPrimaryText = L"still mark";
        }
        cell->m_listEpi.push_back(std::move(epi));
    }
    pgci.m_listCi.push_back(std::move(cell));
    if (pgi)
        ++pgi->m_nCellCount;
}

std::unique_ptr<CPgci> UserPgc(CRtrVmg& vmg, std::initializer_list<CMVobi*> vobs)
{
    auto pgci = std::make_unique<CPgci>(&vmg);
    pgci->Initialize();
    for (CMVobi* vobi : vobs)
        AddMovieCell(*pgci, nullptr, vobi, 2, "playlist mark");
    return pgci;
}

void AddPlaylist(CRtrVmg& vmg, uint8_t pgc, uint16_t itemText, const wchar_t* name)
{
    auto plSrp = std::make_unique<CPlSrp>(&vmg);
    plSrp->m_nPlType = 0;
    plSrp->m_nPgcNumber = pgc;
    vmg.StampNow(plSrp->m_recTime);
    plSrp->m_strPrimaryText = name;
    plSrp->m_strSecondaryText = L"\x30D7\x30EC\x30A4";  // katakana
    plSrp->m_nItemTextNumber = itemText;
    plSrp->m_dwOpaque138 = 0x01020304u + pgc;
    plSrp->m_dwOpaque142 = 0xA0B0C0D0u;
    vmg.m_pRtrVmgi->m_pPlSrpt->m_listPlSrp.push_back(std::move(plSrp));
}

void AddItemText(CTxtdtMg& table, const std::string& text)
{
    auto item = std::make_unique<CItTxt>(&table, static_cast<uint32_t>(text.size()));
    item->m_abData.assign(text.begin(), text.end());
    table.m_listItTxt.push_back(std::move(item));
}

}  // namespace

void BuildRichTree(CRtrVmg& vmg)
{
    CVmgiMat& mat = *vmg.m_pRtrVmgi->m_pVmgiMat;
    mat.m_strPrimaryText = L"Disc \x65E5\x672C";  // kanji
    mat.m_strSecondaryText = L"second";
    for (size_t i = 264; i < 278; ++i)  // what a recorder keeps as title key and flags
        mat.m_abRaw[i] = static_cast<uint8_t>(0xC0 + i);
    mat.m_abRaw[20] = 0x77;
    mat.m_abRaw[400] = 0x99;

    CMAvfit& avfit = *vmg.m_pMAvfit;
    VobVideoAttr ntsc, pal;
    ntsc.Set(true, false, false, 720, 480);
    pal.Set(true, true, true, 720, 576);
    VobAudioAttr mpeg, ac3;
    mpeg.Set(2, 1, 224);
    ac3.Set(0, 5, 448);
    CMVobSti* ntscSti = avfit.FindOrAddSti(ntsc.m_wValue, mpeg.m_dwValue);
    CMVobSti* palSti = avfit.FindOrAddSti(pal.m_wValue, ac3.m_dwValue);
    CMVobSti* dualSti = avfit.FindOrAddSti(ntsc.m_wValue, ac3.m_dwValue);
    dualSti->m_nAudioStreams = 2;
    dualSti->m_dwAudioAttr1 = mpeg.m_dwValue;
    dualSti->m_nSubpictureStreams = 1;
    for (size_t i = 0; i < dualSti->m_abSubpictureInfo.size(); ++i)
        dualSti->m_abSubpictureInfo[i] = static_cast<uint8_t>(i + 1);

    CMVobi* vob1 = AddVob(vmg, ntscSti, 40, 30, 200, 0);
    CMVobi* vob2 = AddVob(vmg, palSti, 35, 25, 300, 5 * kSecond);
    CMVobi* vob3 = AddVob(vmg, dualSti, 12, 60, 500, 0);
    CMVobi* vob4 = AddVob(vmg, ntscSti, 3, 20, 100, 1000);
    CMVobi* vob5 = AddVob(vmg, palSti, 25, 30, 250, 0);
    vob2->m_pMVobGi->m_wVobType = CMVobGi::kHasSmli | 0x0008;
    vob2->m_pSmli = std::make_unique<CSmli>(vob2);
    vob2->m_pSmli->m_nPtmA = 123456789;
    vob2->m_pSmli->m_nPtmB = 987654321;
    vob2->m_pAgapi = std::make_unique<CAgapi>(vob2);
    vob2->m_pAgapi->m_nPtmA = 4242;
    vob2->m_pAgapi->m_nPtmB = 8484;
    vob2->m_pAgapi->m_wValueA = 0x1234;
    vob2->m_pAgapi->m_wValueB = 0xFEDC;
    vob3->m_pMVobGi->m_nByte7 = 0x42;
    vob3->m_pMVobGi->m_abByte21 = {0x12, 0x1C};

    CPgci& org = *vmg.m_pOrgPgci;
    CPgi* first = org.CreatePgi(L"\x756A\x7D44 one", L"first");
    CPgi* second = org.CreatePgi(L"protected", nullptr);
    CPgi* third = org.CreatePgi(nullptr, nullptr);
    first->m_nItemTextNumber = 1;
    third->m_nItemTextNumber = 3;
    second->m_nProgramType = CPgi::kProtected | 0x05;
    first->SetRepPictureCell(2);
    first->m_abRepPicture[5] = 0x33;
    AddMovieCell(org, first, vob1, 3, "goal");
    AddMovieCell(org, first, vob2, 1, nullptr);
    AddMovieCell(org, second, vob3, 2, "\xE6\x97\xA5\xE6\x9C\xAC");  // UTF-8 kanji
    AddMovieCell(org, second, vob4, 1, nullptr);
    AddMovieCell(org, third, vob1, 2, "again");
    AddStillCell(org, third);

    vmg.m_pUdPgcit = std::make_unique<CUdPgcit>(&vmg);
    vmg.m_pUdPgcit->Initialize();
    vmg.m_pUdPgcit->m_listUdPgci.push_back(UserPgc(vmg, {vob3, vob1}));
    vmg.m_pUdPgcit->m_listUdPgci.push_back(UserPgc(vmg, {vob5}));
    AddPlaylist(vmg, 1, 2, L"List one");
    AddPlaylist(vmg, 2, 0, L"List two");

    vmg.m_pTxtdtMg = std::make_unique<CTxtdtMg>(&vmg);
    vmg.m_pTxtdtMg->Initialize();
    vmg.m_pTxtdtMg->m_pTxtdti->m_nCharSet = 0x12;
    AddItemText(*vmg.m_pTxtdtMg, std::string("\x00\x01" "first item text", 17));
    AddItemText(*vmg.m_pTxtdtMg, "playlist item text, somewhat longer");
    AddItemText(*vmg.m_pTxtdtMg, "third");

    CSAvfit& savfit = *vmg.m_pSAvfit;
    savfit.m_pSAvfiti->m_abHeader = {0, 1, 0, 2};
    savfit.m_abBody.assign(20, 0xAB);
    savfit.m_pSAvfiti->m_nEndAddress = 7 + 20;

    const std::string makerA = "MAKER-A";
    const std::string makerB(32, 'B');
    const std::string data = "free-form data of maker A";
    vmg.m_pMnfit->SetManufacturerInfo(makerA.data(), static_cast<uint32_t>(makerA.size()), data.data(),
                                      static_cast<uint32_t>(data.size()));
    vmg.m_pMnfit->SetManufacturerInfo(makerB.data(), static_cast<uint32_t>(makerB.size()), nullptr, 0);
}

std::vector<uint8_t> BuildRichFile()
{
    CRtrVmg vmg;
    vmg.Initialize();
    BuildRichTree(vmg);
    return vmg.ToBytes();
}

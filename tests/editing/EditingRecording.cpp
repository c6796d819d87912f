/*
 * Builds a whole recording in memory from the spec tables and writes it out as one management
 * file, while small helpers compute the times, sizes and names that the tests then expect. VOBs
 * point at attribute sets and cells look up VOBs by number, so the sets come first, then the VOBs,
 * then programs and user-defined PGCs. Numbers start at 1 and follow the order of insertion, so an
 * addition in the middle renumbers what comes after it and breaks the test tables.
 */
#include "editing/EditingRecording.h"

#include <memory>

#include "ifo/RtrVmg.h"

namespace editing {

const char kLongText[] =
    "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみ";
// Each character takes 3 bytes in UTF-8, so 21 of them fill 63 of the 65 bytes and a 22nd would
// need 66.
const char kLongTextCut[] = "あいうえおかきくけこさしすせそたちつてとな";
const char kFullText[] = "あ" "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";

namespace {
// Has to spell the same text as kFullText: this one goes into the recording, the other is what the
// tests compare with.
const wchar_t kFullTextWide[] = L"あ" L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
}  // namespace

namespace {

RecordTime Time(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second)
{
    RecordTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

RtavSystemTime SystemTime(const RecordTime& t)
{
    // The zeros are fields not filled from RecordTime; SameTime compares all bytes, so the library
    // has to return zeros there too.
    return RtavSystemTime{t.year, t.month, 0, t.day, t.hour, t.minute, t.second, 0};
}

RecordTime VobTime(unsigned vob) { return Time(2012, 7, static_cast<uint8_t>(vob), 10, 20, 30); }
RecordTime PlaylistTime(unsigned playlist) { return Time(2011, 1, static_cast<uint8_t>(playlist), 8, 0, 0); }

void AddAttributeSets(CMAvfit& avfit)
{
    for (const StiSpec& spec : kStis) {
        auto sti = std::make_unique<CMVobSti>(&avfit, spec.video, spec.audio0);
        sti->m_nAudioStreams = spec.audioStreams;
        sti->m_dwAudioAttr1 = spec.audio1;
        avfit.m_listSti.push_back(std::move(sti));
    }
}

void AddVobs(CMAvfit& avfit)
{
    for (unsigned n = 1; n <= kVobs.size(); ++n) {
        // The VOB gets a plain pointer to a set that m_listSti owns. Set numbers are 1-based: VOB
        // 4 names set 3 and takes index 2.
        CMVobi* vobi = avfit.m_pMAvfi->AddVobi(avfit.m_listSti[kVobs[n - 1].sti - 1].get());
        for (unsigned vobu = 1; vobu <= kVobs[n - 1].vobus; ++vobu)
            vobi->m_pTmapi->AddVobu(VobuRefInfo(vobu), kVobuUnits, VobuSize(vobu));
        vobi->m_pTmapi->FinishTimeMap();
        vobi->m_pMVobGi->m_recTime = VobTime(n);
        vobi->m_pMVobGi->m_nStartPtm = VobStartPtm(n);
        vobi->m_pMVobGi->m_nEndPtm = VobEndPtm(n);
    }
}

CSCi* AddStillCell(CPgci& pgc, CPgi* pgi)
{
    auto cell = std::make_unique<CSCi>(&pgc, pgi);
    cell->Initialize();
    cell->m_pSCGi->m_nCellType = 1;
    cell->m_pSCGi->m_nSVogNumber = kStillVogNumber;
    for (int i = 0; i < 2; ++i)
        cell->m_listEpi.push_back(std::make_unique<CSCEpi>(cell.get()));
    // The cell goes straight into the PGC's list below, so the program's count is raised by hand.
    // In a user-defined PGC there is no program to count for.
    if (pgi)
        ++pgi->m_nCellCount;
    pgc.m_listCi.push_back(std::move(cell));
    // `cell` is empty after the move, so the pointer comes from the list, which now owns the
    // object.
    return static_cast<CSCi*>(pgc.m_listCi.back().get());
}

void AddPrograms(CRtrVmg& vmg)
{
    CPgci& org = *vmg.m_pOrgPgci;
    auto vob = [&](unsigned n) { return vmg.m_pMAvfit->m_pMAvfi->GetVobi(static_cast<uint16_t>(n)); };
    auto movieCell = [&](CPgi* pgi, unsigned n) {
        CMCi* cell = org.CreateMovieCell(pgi, vob(n));
        cell->AddEntryPoint(VobStartPtm(n));
        return cell;
    };

    CPgi* first = org.CreatePgi(L"Morning news", L"Sub one");
    first->m_nItemTextNumber = 1;
    CMCi* opening = movieCell(first, 1);
    // 60 fields of 450450 ticks put this entry point at 27,000,000 + 27,027,000 = 54,027,000.
    opening->AddEntryPoint(VobStartPtm(1) + kGoalUnits * VobUnit(1), "Goal", "Replay");
    opening->AddEntryPoint(VobStartPtm(1) + kLongTextUnits * VobUnit(1), kLongText, nullptr);
    movieCell(first, 1);

    CPgi* second = org.CreatePgi(L"日本語の番組", nullptr);
    second->m_nItemTextNumber = 2;
    movieCell(second, 2);
    movieCell(second, 3);

    CPgi* third = org.CreatePgi(L"Still life", kFullTextWide);
    movieCell(third, 4);
    AddStillCell(org, third);

    CPgi* kept = org.CreatePgi(L"Kept", nullptr);
    kept->m_nProgramType = CPgi::kProtected | 0x01;
    movieCell(kept, 5);
    movieCell(kept, 6);
}

void AddUserDefinedPgcs(CRtrVmg& vmg)
{
    vmg.m_pUdPgcit = std::make_unique<CUdPgcit>(&vmg);
    vmg.m_pUdPgcit->Initialize();
    auto pgc = [&] {
        auto added = std::make_unique<CPgci>(&vmg);
        added->Initialize();
        vmg.m_pUdPgcit->m_listUdPgci.push_back(std::move(added));
        return vmg.m_pUdPgcit->m_listUdPgci.back().get();
    };
    auto vob = [&](unsigned n) { return vmg.m_pMAvfit->m_pMAvfi->GetVobi(static_cast<uint16_t>(n)); };
    CPgci* both = pgc();
    both->CreateMovieCell(nullptr, vob(2))->AddEntryPoint(VobStartPtm(2));
    // Gets no entry point, so that CellInfo also meets a movie cell with a count of 0.
    both->CreateMovieCell(nullptr, vob(5));
    pgc()->CreateMovieCell(nullptr, vob(2));
    AddStillCell(*pgc(), nullptr);
    // Takes number 4 without getting a cell, which makes the next one PGC 5.
    pgc();
    pgc()->CreateMovieCell(nullptr, vob(6));

    CPlSrpt& playlists = *vmg.m_pRtrVmgi->m_pPlSrpt;
    for (unsigned n = 1; n <= kPlaylists.size(); ++n) {
        auto entry = std::make_unique<CPlSrp>(&vmg);
        entry->m_nPlType = kPlaylists[n - 1].type;
        entry->m_nPgcNumber = kPlaylists[n - 1].pgcNumber;
        entry->m_nItemTextNumber = kPlaylists[n - 1].itemText;
        entry->m_recTime = PlaylistTime(n);
        const std::string name = PlaylistName(n);
        entry->m_strPrimaryText.assign(name.begin(), name.end());
        entry->m_strSecondaryText = L"Second";
        playlists.m_listPlSrp.push_back(std::move(entry));
    }
}

void AddItemTexts(CRtrVmg& vmg)
{
    vmg.m_pTxtdtMg = std::make_unique<CTxtdtMg>(&vmg);
    vmg.m_pTxtdtMg->Initialize();
    for (uint32_t size : kItemTextSizes) {
        auto text = std::make_unique<CItTxt>(vmg.m_pTxtdtMg.get(), size);
        // The list has not grown yet, so text 1 is filled with 'A', text 2 with 'B' and text 3
        // with 'C'.
        text->m_abData.assign(size, static_cast<uint8_t>('A' + vmg.m_pTxtdtMg->m_listItTxt.size()));
        vmg.m_pTxtdtMg->m_listItTxt.push_back(std::move(text));
    }
}

}  // namespace

// VOB 3 uses set 2, whose 0x5010 has bit 0x1000 and gives kPalUnit; VOB 1 uses set 1, whose 0x4000
// lacks it and gives kNtscUnit.
uint64_t VobUnit(unsigned vob) { return kStis[kVobs[vob - 1].sti - 1].video & 0x1000 ? kPalUnit : kNtscUnit; }
uint64_t VobStartPtm(unsigned vob) { return vob * uint64_t{27'000'000}; }
// For VOB 1: 27,000,000 + 45 * 30 * 450450 = 635,107,500.
uint64_t VobEndPtm(unsigned vob) { return VobStartPtm(vob) + kVobs[vob - 1].vobus * kVobuUnits * VobUnit(vob); }

uint32_t VobSectors(unsigned vob)
{
    uint32_t sectors = 0;
    for (unsigned vobu = 1; vobu <= kVobs[vob - 1].vobus; ++vobu)
        sectors += VobuSize(vobu);
    return sectors;
}

uint32_t VobuSize(unsigned vobu) { return 99 + vobu; }
uint8_t VobuRefInfo(unsigned vobu) { return static_cast<uint8_t>(0x10 + vobu); }
RtavSystemTime VobRecorded(unsigned vob) { return SystemTime(VobTime(vob)); }
RtavSystemTime PlaylistCreated(unsigned playlist) { return SystemTime(PlaylistTime(playlist)); }
std::string PlaylistName(unsigned playlist) { return "List " + std::to_string(playlist); }

std::filesystem::path WriteRecording(const std::filesystem::path& folder, Options options)
{
    CRtrVmg vmg;
    vmg.Initialize();
    AddAttributeSets(*vmg.m_pMAvfit);
    AddVobs(*vmg.m_pMAvfit);
    AddPrograms(vmg);
    // Has to follow AddPrograms, so that the empty program becomes number 5 and the others keep
    // theirs.
    if (options.emptyProgram)
        vmg.m_pOrgPgci->CreatePgi(L"Empty", nullptr)->m_nItemTextNumber = 3;
    if (options.userDefinedPgcs)
        AddUserDefinedPgcs(vmg);
    AddItemTexts(vmg);
    vmg.m_pMnfit->SetManufacturerInfo("REC0", 4, "x", 1);

    const std::filesystem::path rtav = folder / "DVD_RTAV";
    std::filesystem::create_directories(rtav);
    // create_symlink accepts a target that does not exist but throws when the link itself does, so
    // a folder can take only one recording.
    std::filesystem::create_symlink(folder / "missing" / "VR_MOVIE.VRO", rtav / "VR_MOVIE.VRO");
    const std::filesystem::path ifo = rtav / "VR_MANGR.IFO";
    vmg.WriteToFile(ifo.wstring());
    return ifo;
}

}  // namespace editing

/*
 * Edits the management information of a finished recording in place. Each public function loads
 * VR_MANGR.IFO into a CRtrVmg, changes the objects in memory and passes them to Save, which writes
 * both files from the same object so that they agree. The movie file is not touched, and calls
 * share no state but the files, so edits add up.
 */
#include "EditedRecording.h"

#include <memory>

#include "ifo/RtrVmg.h"

namespace tooltest {

namespace {

void Save(const CRtrVmg& vmg, const std::filesystem::path& folder)
{
    for (const char* name : {"VR_MANGR.IFO", "VR_MANGR.BUP"})
        vmg.WriteToFile((folder / name).wstring());
}

}  // namespace

void AddPlaylist(const std::filesystem::path& folder, const std::string& title, const std::vector<PlaylistCell>& cells)
{
    constexpr double kTicksPerSecond = 27e6;
    CRtrVmg vmg;
    vmg.ReadFromFile((folder / "VR_MANGR.IFO").wstring());
    // The table is created only when missing, so a further play list joins the earlier ones.
    if (!vmg.m_pUdPgcit) {
        vmg.m_pUdPgcit = std::make_unique<CUdPgcit>(&vmg);
        vmg.m_pUdPgcit->Initialize();
    }
    auto pgc = std::make_unique<CPgci>(&vmg);
    pgc->Initialize();
    for (const PlaylistCell& spec : cells) {
        CMVobi* vobi = vmg.m_pMAvfit->m_pMAvfi->GetVobi(static_cast<uint16_t>(spec.vob));
        CMCi* cell = pgc->CreateMovieCell(nullptr, vobi);
        CMCGi& times = *cell->m_pMCGi;
        // Kept before the start is overwritten, because both `from` and `to` count from it: 0.5 s
        // adds 13,500,000 ticks.
        const uint64_t vobStart = times.m_nStartPtm;
        times.m_nStartPtm = vobStart + static_cast<uint64_t>(spec.from * kTicksPerSecond);
        if (spec.to >= 0)
            times.m_nEndPtm = vobStart + static_cast<uint64_t>(spec.to * kTicksPerSecond);
        cell->AddEntryPoint(times.m_nStartPtm);
    }
    vmg.m_pUdPgcit->m_listUdPgci.push_back(std::move(pgc));

    auto entry = std::make_unique<CPlSrp>(&vmg);
    // Read after the push, so the size is the new PGC's number counted from 1.
    entry->m_nPgcNumber = static_cast<uint8_t>(vmg.m_pUdPgcit->m_listUdPgci.size());
    entry->m_recTime.year = 2026;
    entry->m_recTime.month = 12;
    entry->m_recTime.day = 24;
    entry->m_strSecondaryText.assign(title.begin(), title.end());
    vmg.m_pRtrVmgi->m_pPlSrpt->m_listPlSrp.push_back(std::move(entry));
    Save(vmg, folder);
}

void SetRecordingTimes(const std::filesystem::path& folder)
{
    CRtrVmg vmg;
    vmg.ReadFromFile((folder / "VR_MANGR.IFO").wstring());
    // VOB numbers start at 1, and the null after the last VOB ends the loop.
    for (size_t n = 1; CMVobi* vobi = vmg.m_pMAvfit->m_pMAvfi->GetVobi(n); ++n) {
        RecordTime& time = vobi->m_pMVobGi->m_recTime;
        time.year = 2026;
        time.month = 12;
        time.day = 18;
        time.hour = 11;
        time.minute = 56;
        time.second = 23;
    }
    Save(vmg, folder);
}

void SetTimeZone(const std::filesystem::path& folder, std::optional<int> utcOffset)
{
    constexpr uint8_t kLocalTime = 0x10;
    constexpr uint16_t kOffsetBits = 0x0FFF;  // 12-bit two's complement
    CRtrVmg vmg;
    vmg.ReadFromFile((folder / "VR_MANGR.IFO").wstring());
    vmg.m_nTimeZoneType = utcOffset ? kLocalTime : 0;
    // The mask keeps the low 12 bits of a negative offset: -300 becomes 4096 - 300 = 3796, or
    // 0xED4.
    vmg.m_nTimeZoneOffset = static_cast<uint16_t>(utcOffset.value_or(0) & kOffsetBits);
    Save(vmg, folder);
}

}  // namespace tooltest

// From the multiplexer's VOBU table to the VOB information: times, time map, entry points.
#include <gtest/gtest.h>

#include <vector>

#include "ifo/RtrVmg.h"
#include "mux/Vob.h"
#include "platform/Win32Exception.h"
#include "tolvane/tolvane.h"

namespace {

RtavEsCallbackSource Source(bool pal)
{
    RtavEsCallbackSource r{};
    r.video.mpegVersion = 2;
    r.video.width = 720;
    r.video.height = pal ? 576 : 480;
    r.video.bitRate = 6000000;
    r.video.framePeriod = pal ? 3600 : 3003;
    r.video.displayAspectNumerator = 16;
    r.video.displayAspectDenominator = 9;
    r.video.profile = 2;
    r.video.level = 2;
    r.audio.kind = RTAV_AUDIO_AC3;
    r.audio.samplingFrequency = 48000;
    r.audio.channels = 2;
    r.audio.bitRate = 448000;
    r.audio.ac3Acmod = 2;
    return r;
}

_tagMuxVobu V(uint32_t pack, uint32_t time, uint8_t ref)
{
    _tagMuxVobu vobu{};
    vobu.startPack = pack;
    vobu.startTime = time;
    vobu.referenceInfo = ref;
    return vobu;
}

struct Recording {
    explicit Recording(bool pal = false, std::vector<int64_t> entries = {})
        : record(Source(pal)), times(std::move(entries))
    {
        vmg.Initialize();
        const RtavSourceInfo source{sizeof source, RTAV_SOURCE_ES_CALLBACK, &record, 0,
                                    static_cast<int32_t>(times.size()), times.data()};
        vob = CreateVob(&vmg, &source);
        vob->CreateVobi();
    }
    // A table of VOBUs, each {start pack, start time, reference byte}, plus the end entry.
    void Apply(std::vector<_tagMuxVobu> entries)
    {
        const _tagMuxVobuTable table{static_cast<uint32_t>(entries.size() - 1), entries.data()};
        vob->ApplyVobuTable(table);
    }
    CMCi* AddCell()
    {
        CPgi* pgi = vmg.m_pOrgPgci->CreatePgi(L"p", nullptr);
        CMCi* cell = vmg.m_pOrgPgci->CreateMovieCell(pgi, vob->m_pVobi);
        vob->AddEntryPoints(cell);
        return cell;
    }
    CMVobGi& gi() { return *vob->m_pVobi->m_pMVobGi; }
    CTmapi& tmap() { return *vob->m_pVobi->m_pTmapi; }

    CRtrVmg vmg;
    RtavEsCallbackSource record;
    std::vector<int64_t> times;
    std::unique_ptr<CVob> vob;
};

std::vector<uint64_t> EntryPtms(const CMCi& cell)
{
    std::vector<uint64_t> ptms;
    for (const auto& ep : cell.m_listEpi)
        ptms.push_back(ep->m_nPtm);
    return ptms;
}

TEST(VobInformation, AttributesOfTheNewVob)
{
    Recording rec(true);
    EXPECT_EQ(rec.vob->m_pSti->m_wVideoAttr, 0x5400);      // MPEG-2, 625 lines, 16:9, 720 wide
    EXPECT_EQ(rec.vob->m_pSti->m_dwAudioAttr0, 0x00C10Cu);  // AC-3, 2 channels, 448 kbit/s
    EXPECT_EQ(rec.vob->m_pVobi->GetNumber(), 1u);
    EXPECT_EQ(rec.vmg.m_pMAvfit->m_listSti.size(), 1u);
}

TEST(VobInformation, LpcmBitRateAndDualMono)
{
    Recording rec;
    rec.record.audio = RtavAudioInfo{};
    rec.record.audio.kind = RTAV_AUDIO_LPCM;
    rec.record.audio.samplingFrequency = 48000;
    rec.record.audio.channels = 1;
    rec.record.audio.bitsPerSample = 16;
    rec.record.audio.lpcmFlags = 1;  // dual mono counts two channels
    const RtavSourceInfo source{sizeof source, RTAV_SOURCE_ES_CALLBACK, &rec.record, 0, 0, nullptr};
    auto vob = CreateVob(&rec.vmg, &source);
    vob->CreateVobi();
    EXPECT_EQ(vob->m_pSti->m_dwAudioAttr0, 0x80090Eu);  // LPCM, channel code 9, 1536 kbit/s
    EXPECT_EQ(rec.vmg.m_pMAvfit->m_listSti.size(), 2u);
}

TEST(VobInformation, EmptyTableSetsOnlyTheEnd)
{
    Recording rec;
    rec.Apply({V(0, 90000, 0)});
    EXPECT_EQ(rec.gi().m_nStartPtm, 0u);
    EXPECT_EQ(rec.gi().m_nEndPtm, 27000000u);
    EXPECT_TRUE(rec.tmap().m_listVobuEnt.empty());
}

TEST(VobInformation, PlaybackTimesAreTheNearestWholeFields)
{
    // 90 kHz times fall short of a field's end by a fraction of a tick: the nearest field counts.
    const struct {
        bool pal;
        uint32_t duration;
        unsigned fields;
    } cases[] = {{false, 45045, 30}, {false, 45046, 30}, {false, 45044, 30}, {false, 55555, 37},
                 {false, 45790, 30}, {false, 45800, 31}, {true, 45000, 25}, {true, 44999, 25}, {true, 44000, 24}};
    for (const auto& c : cases) {
        Recording rec(c.pal);
        rec.Apply({V(0, 1000, 3), V(100, 1000 + c.duration, 0)});
        ASSERT_EQ(rec.tmap().m_listVobuEnt.size(), 1u);
        EXPECT_EQ(rec.tmap().m_listVobuEnt[0].m_nPlaybackTime, c.fields) << c.duration;
        EXPECT_EQ(rec.tmap().m_listVobuEnt[0].m_nSize, 100u);
        EXPECT_EQ(rec.tmap().m_listVobuEnt[0].m_nRefInfo, 3u);
        EXPECT_EQ(rec.gi().m_nStartPtm, 300000u);
        EXPECT_EQ(rec.gi().m_nEndPtm, uint64_t{1000 + c.duration} * 300);
    }
}

// Ten minutes of film telecined by 3:2 pull-down: frames of three and two fields in turn, VOBUs
// of 15 frames (37 or 38 fields) whose 90 kHz times are cut down from the exact ones, as the
// multiplexer hands them over.
TEST(VobInformation, PullDownTimeMapKeepsTheVobTime)
{
    constexpr uint64_t kField = 450450;
    constexpr uint32_t kStart = 3003;
    constexpr int kFrames = 10 * 60 * 24000 / 1001;
    std::vector<_tagMuxVobu> table;
    std::vector<unsigned> fields;
    uint64_t field = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        if (frame % 15 == 0) {
            table.push_back(V(static_cast<uint32_t>(table.size()) * 40, kStart + static_cast<uint32_t>(field * kField / 300), 1));
            fields.push_back(0);
        }
        const unsigned repeat = frame % 2 == 0 ? 3 : 2;
        field += repeat;
        fields.back() += repeat;
    }
    table.push_back(V(static_cast<uint32_t>(table.size()) * 40, kStart + static_cast<uint32_t>(field * kField / 300), 0));
    Recording rec;
    rec.Apply(table);

    const CTmapi& map = rec.tmap();
    ASSERT_EQ(map.m_listVobuEnt.size(), fields.size());
    uint64_t sum = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        ASSERT_EQ(map.m_listVobuEnt[i].m_nPlaybackTime, fields[i]) << "VOBU " << i;
        sum += map.m_listVobuEnt[i].m_nPlaybackTime;
    }
    EXPECT_EQ(sum, field);
    const uint64_t vobTicks = rec.gi().m_nEndPtm - rec.gi().m_nStartPtm;
    EXPECT_LT(vobTicks > sum * kField ? vobTicks - sum * kField : sum * kField - vobTicks, kField);
    // A time is found in the VOBU that plays it, also at the end of the ten minutes.
    for (const size_t i : {size_t{1}, fields.size() / 2, fields.size() - 1}) {
        uint64_t ptm = uint64_t{table[i].startTime} * 300 + kField / 2;
        VobuLocation where;
        ASSERT_TRUE(map.FindVobu(ptm, where));
        EXPECT_EQ(where.address, table[i].startPack) << "VOBU " << i;
        EXPECT_EQ(where.offset, 0u) << "VOBU " << i;
    }
}

TEST(VobInformation, OverlongVobuIsRefusedNotWrapped)
{
    Recording rec;
    // 300 fields would wrap to 44 in an 8-bit field; the time map refuses it instead.
    EXPECT_THROW(rec.Apply({V(0, 0, 1), V(10, 300 * 1501 + 100, 0)}), CWin32Exception);
}

TEST(VobInformation, EntryPoints)
{
    constexpr int64_t kField = 450450;
    // Four VOBUs of 30 fields: the VOB lasts 120 fields.
    const std::vector<_tagMuxVobu> table = {V(0, 3003, 1), V(50, 3003 + 45045, 1), V(100, 3003 + 2 * 45045, 1),
                                            V(150, 3003 + 3 * 45045, 1), V(200, 3003 + 4 * 45045, 0)};
    const uint64_t start = 3003 * 300;
    {
        Recording rec(false, {0, 3 * kField, 3 * kField + 1, 31 * kField});  // 0 merges; 3 fields align to 2
        rec.Apply(table);
        EXPECT_EQ(EntryPtms(*rec.AddCell()),
                  (std::vector<uint64_t>{start, start + 2 * kField, start + 30 * kField}));
    }
    {
        Recording rec(false, {121 * kField});
        rec.Apply(table);
        try {
            rec.AddCell();
            FAIL() << "an entry beyond the VOB was accepted";
        } catch (const CWin32Exception& e) {
            EXPECT_EQ(static_cast<int>(e.m_dwError), RTAV_E_BAD_SOURCE);
        }
    }
}

}  // namespace

// The time map: built from VOBUs, its bytes, and the lookups from time to VOBU.
#include "ifo/IfoTestUtil.h"

namespace {

constexpr uint16_t kPalVideo = 0x5400;   // 625 lines: 20 ms fields, entries every 500
constexpr uint16_t kNtscVideo = 0x4000;  // 525 lines: 1/59.94 s fields, entries every 600
constexpr uint64_t kPalUnit = 540000;
constexpr uint64_t kStart = 90000 * 300;  // 1 s

struct Vob {
    explicit Vob(uint16_t video = kPalVideo)
    {
        vobi = t.vmg.m_pMAvfit->m_pMAvfi->AddVobi(t.vmg.m_pMAvfit->FindOrAddSti(video, 0));
    }
    CTmapi& Map() { return *vobi->m_pTmapi; }
    uint64_t At(uint64_t units, uint64_t ticks = 0) { return kStart + units * Map().m_nTimeUnit + ticks; }

    FreshTree t;
    CMVobi* vobi;
};

std::vector<unsigned> Times(unsigned count, unsigned units) { return std::vector<unsigned>(count, units); }

void BuildFrom(Vob& vob, const std::vector<unsigned>& units, unsigned extra = 0)
{
    for (unsigned u : units)
        vob.Map().AddVobu(0x20, u, 100);
    vob.Map().FinishTimeMap();
    unsigned total = extra;
    for (unsigned u : units)
        total += u;
    vob.vobi->m_pMVobGi->m_nStartPtm = kStart;
    vob.vobi->m_pMVobGi->m_nEndPtm = kStart + total * vob.Map().m_nTimeUnit;
}

TEST(Tmapi, TimeUnitFollowsTheLineSystem)
{
    Vob pal(kPalVideo), ntsc(kNtscVideo);
    EXPECT_EQ(pal.Map().m_nTimeUnit, kPalUnit);
    EXPECT_EQ(pal.Map().m_nTmEntInterval, 500u);
    EXPECT_EQ(ntsc.Map().m_nTimeUnit, 450450u);
    EXPECT_EQ(ntsc.Map().m_nTmEntInterval, 600u);
}

TEST(Tmapi, TimePointAtTheVobEndGetsNoEntry)
{
    Vob vob;
    BuildFrom(vob, Times(20, 50));  // 1000 units: points 0 and 500, and 1000 at the very end
    EXPECT_EQ(vob.Map().m_listTmEnt, (std::vector<CTmEnt>{{1, 0, 0}, {11, 0, 1000}}));
    EXPECT_EQ(vob.Map().m_listVobuEnt.size(), 20u);
}

TEST(Tmapi, TimePointInsideAVobuGetsItsDifference)
{
    Vob vob;
    for (int i = 0; i < 8; ++i)
        vob.Map().AddVobu(0x20, 60, 100);  // 480 units
    vob.Map().AddVobu(0x21, 40, 100);      // the point 500 lies 20 units into it
    EXPECT_EQ(vob.Map().m_nSincePoint, 20u);
    vob.Map().FinishTimeMap();
    EXPECT_EQ(vob.Map().m_listTmEnt, (std::vector<CTmEnt>{{1, 0, 0}, {9, 20, 800}}));
}

TEST(Tmapi, WritesItsEntriesBitPacked)
{
    Vob vob;
    vob.Map().AddVobu(0xAB, 63, 1023);
    vob.Map().AddVobu(0x01, 1, 2);
    vob.Map().m_pTmapGi->m_nAddressOffset = 0x01020304;
    EXPECT_EQ(vob.Map().GetSize(), 10u + 7 + 6);
    const Bytes expected = B({0, 1, 0, 2, 0, 0, 1, 2, 3, 4,  // TMAP_GI; the pending entry is counted
                              0, 1, 0, 0, 0, 0, 0,           // TM_ENT
                              0xAB, 0xFF, 0xFF, 0x01, 0x04, 0x02});
    EXPECT_EQ(BytesOf(vob.Map()), expected);

    Vob again;
    ByteReader r(expected);
    again.Map().Read(r);
    EXPECT_EQ(again.Map().m_listVobuEnt, (std::vector<CVobuEnt>{{0xAB, 63, 1023}, {0x01, 1, 2}}));
    EXPECT_EQ(BytesOf(again.Map()), expected);
}

TEST(Tmapi, RefusesVobusBeyondTheFormat)
{
    Vob vob;
    const auto full = static_cast<uint32_t>(RTAV_E_TABLE_FULL);
    EXPECT_EQ(ErrorOf([&] { vob.Map().AddVobu(0, 64, 1); }), full);
    EXPECT_EQ(ErrorOf([&] { vob.Map().AddVobu(0, 1, 1024); }), full);
    for (uint32_t i = 0; i < CTmapi::kMaxEntries; ++i)
        vob.Map().AddVobu(0, 1, 1);
    EXPECT_EQ(ErrorOf([&] { vob.Map().AddVobu(0, 1, 1); }), full);
    EXPECT_EQ(vob.Map().m_listVobuEnt.size(), CTmapi::kMaxEntries);
}

TEST(Tmapi, LocatePtmAlignsToAFrame)
{
    Vob vob;
    BuildFrom(vob, Times(20, 50));
    PtmLocation at;
    ASSERT_TRUE(vob.Map().LocatePtm(vob.At(3), at));
    EXPECT_EQ(at.alignedPtm, vob.At(2));
    EXPECT_EQ(at.tmEntNumber, 1);
    EXPECT_EQ(at.vobuEntNumber, 1);
    EXPECT_EQ(at.offset, 2);

    ASSERT_TRUE(vob.Map().LocatePtm(vob.At(777, 123), at));
    EXPECT_EQ(at.alignedPtm, vob.At(776));
    EXPECT_EQ(at.tmEntNumber, 2);
    EXPECT_EQ(at.vobuEntNumber, 16);  // 750..800
    EXPECT_EQ(at.offset, 26);
}

TEST(Tmapi, LocatePtmInTheVobuOfTheNextEntry)
{
    Vob vob;
    BuildFrom(vob, {60, 60, 60, 60, 60, 60, 60, 60, 40, 60});  // point 500 lies inside VOBU 9
    PtmLocation at;
    ASSERT_TRUE(vob.Map().LocatePtm(vob.At(490), at));
    EXPECT_EQ(at.tmEntNumber, 2);
    EXPECT_EQ(at.vobuEntNumber, 9);
    EXPECT_EQ(at.offset, 10);
}

TEST(Tmapi, FindVobuFromStartToEnd)
{
    Vob vob;
    BuildFrom(vob, Times(20, 50), 200);  // the VOB runs 200 units past its VOBUs
    uint64_t ptm = kStart;
    VobuLocation at;
    ASSERT_TRUE(vob.Map().FindVobu(ptm, at));
    EXPECT_EQ(ptm, kStart);
    EXPECT_EQ(at.address, 0u);
    EXPECT_EQ(at.offset, 0u);
    EXPECT_EQ(at.vobu, (CVobuEnt{0x20, 50, 100}));

    ptm = vob.At(123, 77);
    ASSERT_TRUE(vob.Map().FindVobu(ptm, at));
    EXPECT_EQ(ptm, vob.At(123));  // field aligned, not frame aligned
    EXPECT_EQ(at.address, 200u);
    EXPECT_EQ(at.offset, 23u);

    ptm = vob.vobi->m_pMVobGi->m_nEndPtm;  // past the last VOBU of the last range
    ASSERT_TRUE(vob.Map().FindVobu(ptm, at));
    EXPECT_EQ(at.address, 2000u);
    EXPECT_EQ(at.offset, 200u);
    EXPECT_EQ(at.vobu, (CVobuEnt{0x20, 50, 100}));
}

TEST(Tmapi, LookupsOutsideTheVobOrTheMapFail)
{
    Vob vob;
    PtmLocation located;
    VobuLocation found;
    uint64_t ptm = kStart;
    EXPECT_FALSE(vob.Map().LocatePtm(kStart, located));  // no entries yet
    BuildFrom(vob, Times(4, 50));
    ptm = kStart - 1;
    EXPECT_FALSE(vob.Map().FindVobu(ptm, found));
    ptm = vob.vobi->m_pMVobGi->m_nEndPtm + 1;
    EXPECT_FALSE(vob.Map().FindVobu(ptm, found));
    EXPECT_EQ(ptm, vob.vobi->m_pMVobGi->m_nEndPtm + 1);  // untouched

    // A map read from a file whose time entry names no VOBU of its own.
    for (uint16_t number : {uint16_t{0}, uint16_t{5}}) {
        vob.Map().m_listTmEnt[0].m_nVobuEntNumber = number;
        ptm = kStart;
        EXPECT_FALSE(vob.Map().FindVobu(ptm, found)) << number;
        EXPECT_FALSE(vob.Map().LocatePtm(kStart, located)) << number;
    }
}

TEST(Tmapi, ExtentRunsFromTheLastTimeEntry)
{
    FreshTree t;
    CMAvfi& avfi = *t.vmg.m_pMAvfit->m_pMAvfi;
    CMVobSti* sti = t.vmg.m_pMAvfit->FindOrAddSti(kPalVideo, 0);
    CTmapi& first = *avfi.AddVobi(sti)->m_pTmapi;
    uint32_t start = 1, size = 1;
    first.GetVobExtent(start, size);
    EXPECT_EQ(size, 0u);  // no time entry

    first.m_listVobuEnt = {{0, 10, 300}, {0, 10, 310}, {0, 10, 320}};
    first.m_listTmEnt = {{1, 0, 0}, {3, 0, 610}};
    first.GetVobExtent(start, size);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(size, 930u);

    CMVobi* second = avfi.AddVobi(sti);
    EXPECT_EQ(second->m_pTmapi->m_pTmapGi->m_nAddressOffset, 930u);
    second->m_pTmapi->AddVobu(0, 10, 40);  // not finished: the pending entry counts
    second->m_pTmapi->GetVobExtent(start, size);
    EXPECT_EQ(start, 930u);
    EXPECT_EQ(size, 40u);
    avfi.RemoveVobi(avfi.GetVobi(1));
    EXPECT_EQ(second->m_pTmapi->m_pTmapGi->m_nAddressOffset, 0u);
}

// Other writers leave the time entries out of a short VOB's map: its size and its lookups come
// from the VOBU entries alone, and a VOB recorded behind it starts behind all of them.
TEST(Tmapi, AMapWithoutTimeEntriesIsMeasuredAndWalkedByItsVobus)
{
    Vob vob;
    const Bytes map = B({0, 0, 0, 3, 0, 0, 0, 0, 0, 0,  // TMAP_GI: no time entries, three VOBUs
                         0x11, 0x78, 0x64,              // 30 fields, 100 sectors
                         0x12, 0x78, 0x6E,              // 30, 110
                         0x13, 0x78, 0x78});            // 30, 120
    ByteReader r(map);
    vob.Map().Read(r);
    vob.vobi->m_pMVobGi->m_nStartPtm = kStart;
    vob.vobi->m_pMVobGi->m_nEndPtm = vob.At(90);
    uint32_t start = 1, size = 0;
    vob.Map().GetVobExtent(start, size);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(size, 330u);

    uint64_t ptm = vob.At(45, 9);
    VobuLocation found;
    ASSERT_TRUE(vob.Map().FindVobu(ptm, found));
    EXPECT_EQ(ptm, vob.At(45));
    EXPECT_EQ(found.address, 100u);
    EXPECT_EQ(found.offset, 15u);
    EXPECT_EQ(found.vobu, (CVobuEnt{0x12, 30, 110}));
    PtmLocation located;
    ASSERT_TRUE(vob.Map().LocatePtm(vob.At(61), located));
    EXPECT_EQ(located.alignedPtm, vob.At(60));
    EXPECT_EQ(located.tmEntNumber, 0);  // there is none to name
    EXPECT_EQ(located.vobuEntNumber, 3);
    EXPECT_EQ(located.offset, 0);

    CMVobi* next = vob.t.vmg.m_pMAvfit->m_pMAvfi->AddVobi(vob.vobi->m_pSti);
    EXPECT_EQ(next->m_pTmapi->m_pTmapGi->m_nAddressOffset, 330u);
}

}  // namespace

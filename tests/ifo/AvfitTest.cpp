// M_AVFIT and S_AVFIT: attribute words and sets, VOB information and its search pointers, VOB
// removal, the still-picture table carried whole.
#include "ifo/IfoTestUtil.h"

namespace {

uint16_t Video(bool mpeg2, bool is625, bool wide, unsigned width, unsigned height)
{
    VobVideoAttr attr;
    attr.Set(mpeg2, is625, wide, width, height);
    return attr.m_wValue;
}

uint32_t Audio(unsigned mode, unsigned channels, unsigned kbps)
{
    VobAudioAttr attr;
    attr.Set(mode, channels, kbps);
    return attr.m_dwValue;
}

TEST(VobAttr, BuildsTheVideoWord)
{
    EXPECT_EQ(Video(true, true, true, 720, 576), 0x5400);
    EXPECT_EQ(Video(true, false, false, 352, 240), 0x4018);
    EXPECT_EQ(Video(true, false, false, 352, 480), 0x4010);
    EXPECT_EQ(Video(false, true, false, 352, 576), 0x1010);
    EXPECT_EQ(Video(true, false, false, 480, 480), 0x4028);
    EXPECT_EQ(Video(true, false, false, 544, 480), 0x4020);
    EXPECT_EQ(Video(true, false, false, 704, 480), 0x4008);
    EXPECT_EQ(Video(true, false, false, 640, 480), 0x4000);
}

TEST(VobAttr, BuildsTheAudioValue)
{
    EXPECT_EQ(Audio(0, 5, 448), 0x00C50Cu);
    EXPECT_EQ(Audio(2, 1, 224), 0x400108u);
    EXPECT_EQ(Audio(4, 1, 1536), 0x80010Eu);
    EXPECT_EQ(Audio(2, 1, 64) & 0xF, 1u);
    EXPECT_EQ(Audio(2, 1, 100) & 0xF, 15u);
}

// The decoder beside the encoder gives back what was encoded; an unlisted size or rate gives 0.
TEST(VobAttr, DecodesWhatItEncodes)
{
    struct VideoCase {
        bool mpeg2, is625, wide;
        unsigned width, height, decodedWidth, decodedHeight;
    };
    const VideoCase videoCases[] = {
        {true, true, true, 720, 576, 720, 576},   {true, false, false, 704, 480, 704, 480},
        {true, false, false, 352, 480, 352, 480}, {true, false, false, 352, 240, 352, 240},
        {false, true, false, 352, 288, 352, 288}, {true, true, false, 544, 576, 544, 576},
        {true, false, true, 480, 480, 480, 480},  {true, false, false, 640, 480, 720, 480},
    };
    for (const VideoCase& c : videoCases) {
        const RtavVideoAttributes d = VobVideoAttr::Decode(Video(c.mpeg2, c.is625, c.wide, c.width, c.height));
        EXPECT_EQ(d.mpeg2, c.mpeg2 ? 1u : 0u) << c.width << "x" << c.height;
        EXPECT_EQ(d.lines625, c.is625 ? 1u : 0u) << c.width << "x" << c.height;
        EXPECT_EQ(d.wide, c.wide ? 1u : 0u) << c.width << "x" << c.height;
        EXPECT_EQ(d.width, c.decodedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(d.height, c.decodedHeight) << c.width << "x" << c.height;
    }
    // Codes 6 and 7 name no size.
    EXPECT_EQ(VobVideoAttr::Decode(0x4030).width, 0u);
    EXPECT_EQ(VobVideoAttr::Decode(0x4038).height, 0u);

    struct AudioCase {
        unsigned coding, channels, kbps, decodedKbps;
    };
    const AudioCase audioCases[] = {
        {VobAudioAttr::kCodingAc3, 5, 448, 448},
        {VobAudioAttr::kCodingMpegAudio, 1, 224, 224},
        {VobAudioAttr::kCodingLpcm, VobAudioAttr::kChannelsDualMono, 1536, 1536},
        {VobAudioAttr::kCodingMpegAudio, 0, 64, 64},
        {VobAudioAttr::kCodingMpegAudio, 1, 100, 0},
    };
    for (const AudioCase& c : audioCases) {
        const RtavAudioAttributes d = VobAudioAttr::Decode(Audio(c.coding, c.channels, c.kbps));
        EXPECT_EQ(d.coding, c.coding) << c.kbps;
        EXPECT_EQ(d.channels, c.channels) << c.kbps;
        EXPECT_EQ(d.bitRate, c.decodedKbps) << c.kbps;
    }
}

TEST(VobAttr, CodingOfEachAudioKind)
{
    EXPECT_EQ(VobAudioAttr::CodingOf(RTAV_AUDIO_AC3), VobAudioAttr::kCodingAc3);
    EXPECT_EQ(VobAudioAttr::CodingOf(RTAV_AUDIO_MPEG), VobAudioAttr::kCodingMpegAudio);
    EXPECT_EQ(VobAudioAttr::CodingOf(RTAV_AUDIO_LPCM), VobAudioAttr::kCodingLpcm);
    EXPECT_EQ(VobAudioAttr::kCodingAc3, 0u);
    EXPECT_EQ(VobAudioAttr::kCodingMpegAudio, 2u);
    EXPECT_EQ(VobAudioAttr::kCodingLpcm, 4u);
}

// A VOB of `vobus` VOBUs of `units` fields and `sectors` sectors, finished.
CMVobi* AddVob(CRtrVmg& vmg, CMVobSti* sti, unsigned vobus, unsigned units, unsigned sectors)
{
    CMVobi* vobi = vmg.m_pMAvfit->m_pMAvfi->AddVobi(sti);
    for (unsigned i = 0; i < vobus; ++i)
        vobi->m_pTmapi->AddVobu(0, units, sectors);
    vobi->m_pTmapi->FinishTimeMap();
    return vobi;
}

TEST(MAvfit, EqualStreamsShareOneSet)
{
    FreshTree t;
    CMAvfit& avfit = *t.vmg.m_pMAvfit;
    CMVobSti* a = avfit.FindOrAddSti(0x4000, Audio(2, 1, 224));
    EXPECT_EQ(avfit.FindOrAddSti(0x4000, Audio(2, 1, 224)), a);
    CMVobSti* b = avfit.FindOrAddSti(0x4000, Audio(2, 1, 192));
    EXPECT_NE(b, a);
    EXPECT_EQ(a->GetNumber(), 1u);
    EXPECT_EQ(b->GetNumber(), 2u);
    EXPECT_EQ(avfit.GetSti(0), nullptr);
    EXPECT_EQ(avfit.GetSti(3), nullptr);

    // A set with two audio streams never matches a new VOB's.
    b->m_nAudioStreams = 2;
    EXPECT_NE(avfit.FindOrAddSti(0x4000, Audio(2, 1, 192)), b);
}

TEST(MAvfit, SixtyFifthSetIsRefused)
{
    FreshTree t;
    for (uint16_t i = 0; i < 64; ++i)
        t.vmg.m_pMAvfit->FindOrAddSti(i, 0);
    EXPECT_EQ(ErrorOf([&] { t.vmg.m_pMAvfit->FindOrAddSti(0x4000, 1); }), static_cast<uint32_t>(RTAV_E_TABLE_FULL));
    EXPECT_EQ(t.vmg.m_pMAvfit->m_listSti.size(), 64u);
}

TEST(MAvfit, SetKeepsSecondAudioAndSubpicturesOnlyWhenCounted)
{
    FreshTree t;
    const Bytes two = Concat({B({0x40, 0x00, 2, 1, 0x40, 0x01, 0x08, 0xAA, 0xBB, 0xCC, 0, 0}), Repeat(0x55, 48)});
    CMVobSti sti(t.vmg.m_pMAvfit.get());
    ByteReader r(two);
    sti.Read(r);
    EXPECT_EQ(BytesOf(sti), two);

    Bytes one = two;
    one[2] = 1;
    one[3] = 0;
    CMVobSti single(t.vmg.m_pMAvfit.get());
    ByteReader r1(one);
    single.Read(r1);
    EXPECT_EQ(BytesOf(single), Concat({B({0x40, 0x00, 1, 0, 0x40, 0x01, 0x08, 0, 0, 0, 0, 0}), Repeat(0, 48)}));
}

TEST(MAvfit, EmptyTableIsTenBytes)
{
    FreshTree t;
    EXPECT_EQ(BytesOf(*t.vmg.m_pMAvfit), B({0, 0, 0, 0, 0, 0, 0, 9, 0, 0}));
    EXPECT_EQ(t.vmg.m_pMAvfit->GetSize(), 10u);
}

TEST(MAvfit, SearchPointersAddressEachVobFromTheTableStart)
{
    FreshTree t;
    CMVobSti* sti = t.vmg.m_pMAvfit->FindOrAddSti(0x4000, Audio(2, 1, 224));
    CMVobi* a = AddVob(t.vmg, sti, 20, 10, 100);
    CMVobi* b = AddVob(t.vmg, sti, 30, 10, 100);
    ASSERT_EQ(a->GetSize(), 100u);
    ASSERT_EQ(b->GetSize(), 130u);
    const Bytes table = BytesOf(*t.vmg.m_pMAvfit);
    EXPECT_EQ(table.size(), t.vmg.m_pMAvfit->GetSize());
    EXPECT_EQ(Bytes(table.begin(), table.begin() + 8), B({0, 0, 1, 1, 0, 0, 0x01, 0x33}));  // end 307
    EXPECT_EQ(Bytes(table.begin() + 68, table.begin() + 78), B({0, 2, 0, 0, 0, 78, 0, 0, 0, 178}));
}

TEST(MAvfit, RemovingAVobMovesTheVobsBehindIt)
{
    FreshTree t;
    CMVobSti* sti = t.vmg.m_pMAvfit->FindOrAddSti(0x4000, 0);
    CMVobi* first = AddVob(t.vmg, sti, 3, 50, 300);
    CMVobi* second = AddVob(t.vmg, sti, 2, 50, 200);
    CMVobi* third = AddVob(t.vmg, sti, 1, 50, 100);
    EXPECT_EQ(second->m_pTmapi->m_pTmapGi->m_nAddressOffset, 900u);
    EXPECT_EQ(third->m_pTmapi->m_pTmapGi->m_nAddressOffset, 1300u);

    t.vmg.m_pMAvfit->m_pMAvfi->RemoveVobi(first);
    EXPECT_EQ(second->m_pTmapi->m_pTmapGi->m_nAddressOffset, 0u);
    EXPECT_EQ(third->m_pTmapi->m_pTmapGi->m_nAddressOffset, 400u);
    EXPECT_EQ(second->GetNumber(), 1u);
    EXPECT_EQ(t.vmg.m_pMAvfit->m_pMAvfi->GetVobi(3), nullptr);
}

TEST(MAvfit, ANewVobGoesBehindTheFurthestVob)
{
    // A file whose first VOB lies behind its second, as another recorder may lay them out: the
    // new VOB must not overlap the first.
    FreshTree t;
    CMVobSti* sti = t.vmg.m_pMAvfit->FindOrAddSti(0x4000, 0);
    CMVobi* first = AddVob(t.vmg, sti, 3, 50, 300);
    CMVobi* second = AddVob(t.vmg, sti, 2, 50, 200);
    first->m_pTmapi->m_pTmapGi->m_nAddressOffset = 400;
    second->m_pTmapi->m_pTmapGi->m_nAddressOffset = 0;
    EXPECT_EQ(t.vmg.m_pMAvfit->m_pMAvfi->GetDescribedSectors(), 1300u);
    CMVobi* third = AddVob(t.vmg, sti, 1, 50, 100);
    EXPECT_EQ(third->m_pTmapi->m_pTmapGi->m_nAddressOffset, 1300u);
    EXPECT_EQ(t.vmg.m_pMAvfit->m_pMAvfi->GetDescribedSectors(), 1400u);
}

TEST(MAvfit, UnusedSetIsRemovedAndLaterSetsRenumbered)
{
    FreshTree t;
    CMAvfit& avfit = *t.vmg.m_pMAvfit;
    CMVobSti* a = avfit.FindOrAddSti(0x4000, 1);
    CMVobSti* b = avfit.FindOrAddSti(0x4000, 2);
    CMVobi* va = AddVob(t.vmg, a, 1, 10, 10);
    CMVobi* vb = AddVob(t.vmg, b, 1, 10, 10);
    EXPECT_FALSE(avfit.RemoveStiIfUnused(a));
    EXPECT_EQ(BytesOf(*vb->m_pMVobGi)[8], 2);

    avfit.m_pMAvfi->RemoveVobi(va);
    EXPECT_TRUE(avfit.RemoveStiIfUnused(a));
    EXPECT_EQ(BytesOf(*vb->m_pMVobGi)[8], 1);
    EXPECT_FALSE(avfit.RemoveStiIfUnused(a));
}

TEST(MAvfit, ThousandthVobIsRefused)
{
    FreshTree t;
    CMVobSti* sti = t.vmg.m_pMAvfit->FindOrAddSti(0x4000, 0);
    for (int i = 0; i < 999; ++i)
        t.vmg.m_pMAvfit->m_pMAvfi->AddVobi(sti);
    EXPECT_EQ(ErrorOf([&] { t.vmg.m_pMAvfit->m_pMAvfi->AddVobi(sti); }), static_cast<uint32_t>(RTAV_E_TABLE_FULL));
    EXPECT_EQ(t.vmg.m_pMAvfit->m_pMAvfi->m_listVobi.size(), 999u);
}

TEST(MVobGi, WritesItsFieldsAndCarriesTheUninterpretedOnes)
{
    FreshTree t;
    CMVobSti* sti = t.vmg.m_pMAvfit->FindOrAddSti(0x4000, 0);
    CMVobi* vobi = AddVob(t.vmg, sti, 1, 10, 10);
    CMVobGi& gi = *vobi->m_pMVobGi;
    gi.m_recTime = RecordTime{2012, 7, 31, 23, 59, 58};
    gi.m_nStartPtm = 27000299;
    gi.m_nEndPtm = 300;
    gi.m_nByte7 = 0x42;
    gi.m_abByte21 = {0x12, 0x1C};
    const Bytes expected = B({0, 0, 0x1F, 0x71, 0xFF, 0x7E, 0xFA, 0x42, 1, 0x00, 0x01, 0x5F, 0x90, 0x01, 0x2B, 0, 0, 0,
                              1, 0, 0, 0x12, 0x1C});
    EXPECT_EQ(BytesOf(gi), expected);

    CMVobGi again(vobi, nullptr);
    ByteReader r(expected);
    again.Read(r);
    EXPECT_EQ(BytesOf(again), expected);
    EXPECT_EQ(again.m_pSti, sti);
}

TEST(SAvfit, NewTableIsItsHeader)
{
    FreshTree t;
    EXPECT_EQ(BytesOf(*t.vmg.m_pSAvfit), B({0, 0, 0, 0, 0, 0, 0, 7}));
}

TEST(SAvfit, CarriesItsBodyWhole)
{
    FreshTree t;
    Bytes table = Concat({B({1, 2, 3, 4, 0, 0, 0x03, 0xEF}), Bytes(1000)});  // end address 1007
    for (size_t i = 8; i < table.size(); ++i)
        table[i] = static_cast<uint8_t>(i);
    ByteReader r(table);
    t.vmg.m_pSAvfit->Read(r);
    EXPECT_EQ(t.vmg.m_pSAvfit->GetSize(), 1008u);
    EXPECT_EQ(BytesOf(*t.vmg.m_pSAvfit), table);
}

TEST(SAvfit, RefusesAnEndAddressBelowItsHeader)
{
    for (uint32_t end : {0u, 6u, 0xFFFFFFFFu}) {
        FreshTree t;
        Bytes table = B({0, 0, 0, 0, 0, 0, 0, 0});
        StoreBE32(&table[4], end);
        ByteReader r(table);
        EXPECT_EQ(ErrorOf([&] { t.vmg.m_pSAvfit->Read(r); }), 13u) << end;
    }
}

}  // namespace

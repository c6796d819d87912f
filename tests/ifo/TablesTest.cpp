// The tables of play lists, user-defined PGCs, item texts and manufacturers.
#include <string>

#include "ifo/IfoTestUtil.h"

namespace {

// ---- PL_SRPT ----

CPlSrp* AddPlaylist(CRtrVmg& vmg, uint8_t pgc, uint16_t itemText = 0)
{
    auto plSrp = std::make_unique<CPlSrp>(&vmg);
    plSrp->m_nPgcNumber = pgc;
    plSrp->m_nItemTextNumber = itemText;
    auto& list = vmg.m_pRtrVmgi->m_pPlSrpt->m_listPlSrp;
    list.push_back(std::move(plSrp));
    return list.back().get();
}

TEST(PlSrpt, SizeFollowsThePlaylists)
{
    FreshTree t;
    CPlSrpt& table = *t.vmg.m_pRtrVmgi->m_pPlSrpt;
    EXPECT_EQ(BytesOf(table), B({0, 0, 0, 0, 0, 0, 0, 7}));
    for (uint8_t pgc = 1; pgc <= 3; ++pgc)
        AddPlaylist(t.vmg, pgc);
    const Bytes bytes = BytesOf(table);
    EXPECT_EQ(bytes.size(), 446u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), B({0, 0, 0, 3, 0, 0, 0x01, 0xBD}));
}

TEST(PlSrpt, RemovingAPlaylistRenumbersTheLaterPgcs)
{
    FreshTree t;
    CPlSrpt& table = *t.vmg.m_pRtrVmgi->m_pPlSrpt;
    AddPlaylist(t.vmg, 1);
    CPlSrp* second = AddPlaylist(t.vmg, 2);
    CPlSrp* third = AddPlaylist(t.vmg, 3);
    const uint32_t avfitBefore = t.vmg.GetLayout().nMAvfitSa;
    table.RemovePlSrp(second);
    ASSERT_EQ(table.m_listPlSrp.size(), 2u);
    EXPECT_EQ(table.GetPlSrp(1)->m_nPgcNumber, 1);
    EXPECT_EQ(table.GetPlSrp(2), third);
    EXPECT_EQ(third->m_nPgcNumber, 2);
    EXPECT_EQ(t.vmg.GetLayout().nMAvfitSa, avfitBefore - 146);
    EXPECT_EQ(table.GetPlSrp(0), nullptr);
    EXPECT_EQ(table.GetPlSrp(3), nullptr);
    EXPECT_EQ(table.GetPlSrp(257), nullptr);  // a number is never cut to its low bits
}

TEST(PlSrpt, PlaylistCarriesItsOpaqueBytes)
{
    FreshTree t;
    const Bytes entry = Concat({B({0, 1, 2, 0x1F, 0x71, 0xFF, 0x7E, 0xFA, 'N', 'a', 'm', 'e'}), Repeat(0, 60),
                                B({'s', 'u', 'b'}), Repeat(0, 61), B({0, 4, 1, 2, 3, 4, 5, 6, 7, 8})});
    CPlSrp plSrp(&t.vmg);
    ByteReader r(entry);
    plSrp.Read(r);
    EXPECT_EQ(plSrp.m_nPlType, 1);
    EXPECT_EQ(plSrp.m_strPrimaryText, L"Name");
    EXPECT_EQ(plSrp.m_strSecondaryText, L"sub");
    EXPECT_EQ(plSrp.m_nItemTextNumber, 4);
    EXPECT_EQ(BytesOf(plSrp), entry);
    AddPlaylist(t.vmg, 1, 4);
    EXPECT_EQ(t.vmg.m_pRtrVmgi->m_pPlSrpt->FindPlSrpByItemText(4), t.vmg.m_pRtrVmgi->m_pPlSrpt->GetPlSrp(1));
    EXPECT_EQ(t.vmg.m_pRtrVmgi->m_pPlSrpt->FindPlSrpByItemText(5), nullptr);
}

// ---- UD_PGCIT ----

struct UserPgcs {
    UserPgcs()
    {
        t.vmg.m_pUdPgcit = std::make_unique<CUdPgcit>(&t.vmg);
        t.vmg.m_pUdPgcit->Initialize();
        CMVobSti* sti = t.vmg.m_pMAvfit->FindOrAddSti(0x4000, 0);
        vob1 = t.vmg.m_pMAvfit->m_pMAvfi->AddVobi(sti);
        vob2 = t.vmg.m_pMAvfit->m_pMAvfi->AddVobi(sti);
    }
    CPgci* Add(CMVobi* vobi)
    {
        auto pgci = std::make_unique<CPgci>(&t.vmg);
        pgci->Initialize();
        if (vobi)
            pgci->CreateMovieCell(nullptr, vobi)->AddEntryPoint(0);
        Table().m_listUdPgci.push_back(std::move(pgci));
        return Table().m_listUdPgci.back().get();
    }
    CUdPgcit& Table() { return *t.vmg.m_pUdPgcit; }

    FreshTree t;
    CMVobi* vob1;
    CMVobi* vob2;
};

TEST(UdPgcit, SearchPointersFollowThePgcSizes)
{
    UserPgcs u;
    EXPECT_EQ(BytesOf(u.Table()), B({0, 0, 0, 0, 0, 5}));
    u.Add(u.vob1);
    u.Add(u.vob1);
    const Bytes bytes = BytesOf(u.Table());
    ASSERT_EQ(bytes.size(), 80u);
    EXPECT_EQ(u.Table().GetSize(), 80u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 14), B({0, 2, 0, 0, 0, 79, 0, 0, 0, 14, 0, 0, 0, 47}));
}

TEST(UdPgcit, RemovingAPgcMovesTheNextUp)
{
    UserPgcs u;
    u.Add(u.vob1);
    CPgci* second = u.Add(u.vob2);
    u.Table().RemoveUdPgci(u.Table().GetUdPgci(1));
    EXPECT_EQ(u.Table().GetUdPgci(1), second);
    EXPECT_EQ(u.Table().GetUdPgci(2), nullptr);
    EXPECT_EQ(u.Table().GetUdPgci(0), nullptr);
    EXPECT_EQ(u.Table().GetUdPgci(257), nullptr);  // a number is never cut to its low bits
}

TEST(UdPgcit, OnlyMovieCellsOfUserPgcsReferenceAVob)
{
    UserPgcs u;
    CPgci* pgc = u.Add(nullptr);
    auto still = std::make_unique<CSCi>(pgc, nullptr);
    still->Initialize();
    pgc->m_listCi.push_back(std::move(still));
    u.t.vmg.m_pOrgPgci->CreateMovieCell(u.t.vmg.m_pOrgPgci->CreatePgi(nullptr, nullptr), u.vob1);
    EXPECT_FALSE(u.Table().IsVobiReferenced(u.vob1));
    u.Add(u.vob1);
    EXPECT_TRUE(u.Table().IsVobiReferenced(u.vob1));
    EXPECT_FALSE(u.Table().IsVobiReferenced(u.vob2));
}

// ---- TXTDT_MG ----

struct ItemTexts {
    ItemTexts()
    {
        t.vmg.m_pTxtdtMg = std::make_unique<CTxtdtMg>(&t.vmg);
        t.vmg.m_pTxtdtMg->Initialize();
        Table().m_pTxtdti->m_nCharSet = 0x12;
    }
    void Add(size_t size, uint8_t fill)
    {
        auto text = std::make_unique<CItTxt>(&Table(), static_cast<uint32_t>(size));
        text->m_abData.assign(size, fill);
        Table().m_listItTxt.push_back(std::move(text));
    }
    CTxtdtMg& Table() { return *t.vmg.m_pTxtdtMg; }

    FreshTree t;
};

TEST(TxtdtMg, SearchPointersGiveAddressAndSize)
{
    ItemTexts x;
    EXPECT_EQ(BytesOf(x.Table()), B({0x12, 0, 0, 0, 0, 0, 0, 7}));
    x.Add(20, 0xA1);
    x.Add(30, 0xB2);
    const Bytes bytes = BytesOf(x.Table());
    EXPECT_EQ(x.Table().GetSize(), 66u);
    EXPECT_EQ(Concat({B({0x12, 0, 0, 2, 0, 0, 0, 65, 0, 0x10, 0, 0x14, 0, 0x24, 0, 0x1E}), Repeat(0xA1, 20),
                      Repeat(0xB2, 30)}),
              bytes);

    ItemTexts again;
    ByteReader r(bytes);
    again.Table().Read(r);
    EXPECT_EQ(BytesOf(again.Table()), bytes);
}

TEST(TxtdtMg, RemovingAnItemTextKeepsTheOthersNamed)
{
    ItemTexts x;
    x.Add(20, 1);
    x.Add(30, 2);
    x.Add(40, 3);
    CPgi* program = x.t.vmg.m_pOrgPgci->CreatePgi(nullptr, nullptr);
    program->m_nItemTextNumber = 3;
    CPlSrp* playlist = AddPlaylist(x.t.vmg, 1, 2);

    EXPECT_FALSE(x.Table().RemoveItemText(4));
    EXPECT_FALSE(x.Table().RemoveItemText(0));
    EXPECT_EQ(x.Table().m_listItTxt.size(), 3u);

    EXPECT_TRUE(x.Table().RemoveItemText(1));
    ASSERT_EQ(x.Table().m_listItTxt.size(), 2u);
    EXPECT_EQ(x.Table().m_listItTxt[0]->m_abData[0], 2);
    EXPECT_EQ(program->m_nItemTextNumber, 2);
    EXPECT_EQ(playlist->m_nItemTextNumber, 1);
}

// ---- MNFIT ----

CMnfi* SetMaker(CRtrVmg& vmg, const std::string& id, const std::string& data)
{
    return vmg.m_pMnfit->SetManufacturerInfo(id.data(), static_cast<uint32_t>(id.size()), data.data(),
                                             static_cast<uint32_t>(data.size()));
}

TEST(Mnfit, EmptyTableNamesNoWriter)
{
    FreshTree t;
    EXPECT_EQ(BytesOf(*t.vmg.m_pMnfit), Concat({B({0, 0, 0, 0, 0, 0x25}), Repeat(0, 32)}));
}

TEST(Mnfit, AddsOneRecordPerIdentifier)
{
    FreshTree t;
    CMnfi* first = SetMaker(t.vmg, "ABCD", "0123456789");
    const Bytes bytes = BytesOf(*t.vmg.m_pMnfit);
    ASSERT_EQ(bytes.size(), 87u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 10), B({0, 1, 0, 0, 0, 86, 'A', 'B', 'C', 'D'}));
    EXPECT_EQ(Bytes(bytes.begin() + 38, bytes.begin() + 44), B({0, 40, 'A', 'B', 'C', 'D'}));
    EXPECT_EQ(first->GetSize(), 47u);

    const RecordTime stamped = first->m_recTime;
    EXPECT_EQ(SetMaker(t.vmg, "ABCD", "other"), first);  // kept as it was
    EXPECT_EQ(first->m_abData.size(), 10u);
    EXPECT_EQ(first->m_recTime, stamped);

    CMnfi* anonymous = SetMaker(t.vmg, "", "");
    EXPECT_NE(anonymous, first);
    EXPECT_EQ(SetMaker(t.vmg, "", "x"), anonymous);
    EXPECT_EQ(t.vmg.m_pMnfit->m_pMnfiti->m_abId, (std::array<uint8_t, 32>{}));
    EXPECT_EQ(t.vmg.m_pMnfit->m_listMnfi.size(), 2u);
}

TEST(Mnfit, RecordSizesComeFromTheSearchPointers)
{
    FreshTree t;
    const Bytes table = Concat({B({0, 2, 0, 0, 0, 150}), Repeat('H', 32), B({0, 42, 0, 100}), Repeat('a', 32),
                                B({0x1F, 0x71, 0xFF, 0x7E, 0xFA}), Repeat(1, 21), Repeat('b', 32),
                                B({0x1F, 0x71, 0xFF, 0x7E, 0xFA}), Repeat(2, 14)});
    ByteReader r(table);
    t.vmg.m_pMnfit->Read(r);
    ASSERT_EQ(t.vmg.m_pMnfit->m_listMnfi.size(), 2u);
    EXPECT_EQ(t.vmg.m_pMnfit->m_listMnfi[0]->GetSize(), 58u);
    EXPECT_EQ(t.vmg.m_pMnfit->m_listMnfi[1]->GetSize(), 51u);
    EXPECT_EQ((t.vmg.m_pMnfit->m_listMnfi[1]->m_recTime), (RecordTime{2012, 7, 31, 23, 59, 58}));
    EXPECT_EQ(BytesOf(*t.vmg.m_pMnfit), table);

    // Identifiers read back match the host's, whether 32 bytes long or shorter.
    EXPECT_EQ(SetMaker(t.vmg, std::string(32, 'a'), ""), t.vmg.m_pMnfit->m_listMnfi[0].get());
    FreshTree u;
    SetMaker(u.vmg, "short", "");
    FreshTree reread;
    const Bytes file = u.vmg.ToBytes();
    ByteReader rf(file);
    reread.vmg.Read(rf);
    SetMaker(reread.vmg, "short", "");
    EXPECT_EQ(reread.vmg.m_pMnfit->m_listMnfi.size(), 1u);
}

TEST(Mnfit, RefusesARecordShorterThanItsFixedPart)
{
    FreshTree t;
    const Bytes table = Concat({B({0, 2, 0, 0, 0, 120}), Repeat(0, 32), B({0, 42, 0, 60}), Repeat(0, 79)});
    ByteReader r(table);
    EXPECT_EQ(ErrorOf([&] { t.vmg.m_pMnfit->Read(r); }), 13u);
}

TEST(Mnfit, RecordItsSearchPointerCannotReachIsRefused)
{
    FreshTree t;
    const std::string data(10240, 'd');
    for (char id = 'A'; id < 'A' + 7; ++id)
        SetMaker(t.vmg, std::string(1, id), data);
    EXPECT_EQ(ErrorOf([&] { SetMaker(t.vmg, "H", data); }), static_cast<uint32_t>(RTAV_E_TABLE_FULL));
    EXPECT_EQ(t.vmg.m_pMnfit->m_listMnfi.size(), 7u);
    EXPECT_EQ(t.vmg.m_pMnfit->m_pMnfiti->m_abId[0], 'G');  // the refused writer is not named
}

}  // namespace

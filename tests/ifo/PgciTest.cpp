// PGC information: programs, cells, entry points, their bytes and the numbering kept when cells
// go.
#include "ifo/IfoTestUtil.h"

namespace {

constexpr uint64_t kStart = 27000299;  // PTM bytes 00 01 5F 90 01 2B
constexpr uint64_t kEnd = 300;         // PTM bytes 00 00 00 01 00 00

struct Tree {
    Tree()
    {
        sti = t.vmg.m_pMAvfit->FindOrAddSti(0x4000, 0);
    }
    CMVobi* Vob()
    {
        CMVobi* vobi = t.vmg.m_pMAvfit->m_pMAvfi->AddVobi(sti);
        vobi->m_pMVobGi->m_nStartPtm = kStart;
        vobi->m_pMVobGi->m_nEndPtm = kEnd;
        return vobi;
    }
    CPgci& Org() { return *t.vmg.m_pOrgPgci; }

    FreshTree t;
    CMVobSti* sti;
};

// Reads `bytes` as a PGC of `tree`.
std::unique_ptr<CPgci> ReadPgc(Tree& tree, const Bytes& bytes)
{
    auto pgci = std::make_unique<CPgci>(&tree.t.vmg);
    pgci->Initialize();
    ByteReader r(bytes);
    pgci->Read(r);
    EXPECT_EQ(r.remaining(), 0u);
    return pgci;
}

TEST(Pgci, EmptyPgcIsFourBytes)
{
    Tree tree;
    EXPECT_EQ(BytesOf(tree.Org()), B({0, 0, 0, 0}));
    EXPECT_EQ(tree.Org().GetSize(), 4u);
}

TEST(Pgci, NewProgramWritesItsDefaults)
{
    Tree tree;
    const CPgi* pgi = tree.Org().CreatePgi(nullptr, nullptr);
    EXPECT_EQ(BytesOf(*pgi), Concat({B({0, 0, 0, 0}), Repeat(0, 128), B({0, 0}), Repeat(0xFF, 8)}));
}

TEST(Pgci, CellSearchPointersFollowTheCellSizes)
{
    Tree tree;
    CPgi* first = tree.Org().CreatePgi(L"one", nullptr);
    CPgi* second = tree.Org().CreatePgi(L"two", nullptr);
    for (CPgi* pgi : {first, first, second})
        tree.Org().CreateMovieCell(pgi, tree.Vob())->AddEntryPoint(kStart);
    EXPECT_EQ(first->m_nCellCount, 2);
    EXPECT_EQ(second->m_nCellCount, 1);

    const Bytes pgc = BytesOf(tree.Org());
    ASSERT_EQ(pgc.size(), 375u);
    EXPECT_EQ(tree.Org().GetSize(), 375u);
    EXPECT_EQ(Bytes(pgc.begin(), pgc.begin() + 4), B({0, 2, 0, 3}));
    EXPECT_EQ(Bytes(pgc.begin() + 288, pgc.begin() + 300), B({0, 0, 1, 0x2C, 0, 0, 1, 0x45, 0, 0, 1, 0x5E}));
    // The third cell: VOB 3, one entry point without text at the start.
    EXPECT_EQ(Bytes(pgc.begin() + 350, pgc.end()),
              B({0, 0, 0, 3, 0, 1, 0x00, 0x01, 0x5F, 0x90, 0x01, 0x2B, 0, 0, 0, 1, 0, 0, 0x00, 0x00, 0x01, 0x5F, 0x90,
                 0x01, 0x2B}));
    EXPECT_EQ(pgc[4 + 2], 0);
    EXPECT_EQ(pgc[4 + 3], 2);  // the first program's cells
}

TEST(Pgci, ProgramsAndMovieCellsAreLimited)
{
    Tree tree;
    const auto full = static_cast<uint32_t>(RTAV_E_TABLE_FULL);
    for (int i = 0; i < 99; ++i)
        tree.Org().CreatePgi(nullptr, nullptr);
    EXPECT_EQ(ErrorOf([&] { tree.Org().CreatePgi(nullptr, nullptr); }), full);

    auto still = std::make_unique<CSCi>(&tree.Org(), nullptr);
    still->Initialize();
    tree.Org().m_listCi.push_back(std::move(still));  // still cells do not count
    CMVobi* vobi = tree.Vob();
    for (int i = 0; i < 999; ++i)
        tree.Org().CreateMovieCell(nullptr, vobi);
    EXPECT_EQ(ErrorOf([&] { tree.Org().CreateMovieCell(nullptr, vobi); }), full);
    EXPECT_EQ(tree.Org().m_listCi.size(), 1000u);
}

TEST(Pgci, ReadingAssignsCellsByTheProgramsCounts)
{
    Tree tree;
    CPgi* first = tree.Org().CreatePgi(nullptr, nullptr);
    CPgi* second = tree.Org().CreatePgi(nullptr, nullptr);
    CMVobi* vobi = tree.Vob();
    for (CPgi* pgi : {first, first, second, second, second, static_cast<CPgi*>(nullptr)})
        tree.Org().CreateMovieCell(pgi, vobi);
    const auto pgc = ReadPgc(tree, BytesOf(tree.Org()));
    ASSERT_EQ(pgc->m_listCi.size(), 6u);
    const CPgi* expected[] = {pgc->GetPgi(1), pgc->GetPgi(1), pgc->GetPgi(2), pgc->GetPgi(2), pgc->GetPgi(2), nullptr};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(pgc->m_listCi[i]->m_pPgi, expected[i]) << i;
    EXPECT_EQ(pgc->GetPgi(2)->m_nCellCount, 3);
    EXPECT_EQ(pgc->GetPgi(257), nullptr);  // a number is never cut to its low bits
    EXPECT_EQ(pgc->GetPgi(0), nullptr);
    EXPECT_EQ(pgc->GetPgi(3), nullptr);
}

TEST(Pgci, RemovingACellRenumbersRepresentativePictures)
{
    Tree tree;
    CMVobi* vobi = tree.Vob();
    std::vector<CPgi*> programs;
    for (uint16_t picture : {5, 3, 2, 0xFFFF}) {
        CPgi* pgi = tree.Org().CreatePgi(nullptr, nullptr);
        pgi->SetRepPictureCell(picture);
        tree.Org().CreateMovieCell(pgi, vobi);
        tree.Org().CreateMovieCell(pgi, vobi);
        programs.push_back(pgi);
    }
    tree.Org().m_pPgcGi->m_nCiSrpNs = 8;
    EXPECT_FALSE(tree.Org().RemoveCell(programs[1], tree.Org().GetCi(3)));
    EXPECT_EQ(programs[0]->GetRepPictureCell(), 4);
    EXPECT_EQ(programs[1]->GetRepPictureCell(), 3);
    EXPECT_EQ(programs[2]->GetRepPictureCell(), 2);
    EXPECT_EQ(programs[3]->GetRepPictureCell(), 0xFFFF);
    EXPECT_EQ(programs[1]->m_nCellCount, 1);
    EXPECT_EQ(tree.Org().m_listCi.size(), 7u);
    EXPECT_EQ(tree.Org().m_pPgcGi->m_nCiSrpNs, 7);

    // The program's last cell takes the program with it; the next program takes its number.
    EXPECT_TRUE(tree.Org().RemoveCell(programs[1], tree.Org().GetCi(3)));
    EXPECT_EQ(tree.Org().GetPgi(2), programs[2]);
    EXPECT_EQ(tree.Org().m_listPgi.size(), 3u);
}

TEST(Pgci, FindsProgramsByItemText)
{
    Tree tree;
    tree.Org().CreatePgi(nullptr, nullptr);
    CPgi* second = tree.Org().CreatePgi(nullptr, nullptr);
    second->m_nItemTextNumber = 4;
    EXPECT_EQ(tree.Org().FindPgiByItemText(4), second);
    EXPECT_EQ(tree.Org().FindPgiByItemText(3), nullptr);
}

TEST(Cells, EntryPointsStayInTimeOrder)
{
    Tree tree;
    CMCi* cell = tree.Org().CreateMovieCell(nullptr, tree.Vob());
    for (uint64_t ptm : {900, 300, 600})
        cell->AddEntryPoint(ptm);
    CMCEpi* again = cell->AddEntryPoint(600, "named");
    ASSERT_EQ(cell->m_listEpi.size(), 3u);
    EXPECT_EQ(cell->GetEntryPoint(1)->m_nPtm, 300u);
    EXPECT_EQ(cell->GetEntryPoint(2), again);
    EXPECT_EQ(cell->GetEntryPoint(3)->m_nPtm, 900u);
    EXPECT_EQ(again->m_strPrimaryText, L"named");
    EXPECT_EQ(again->m_nEpType, 0);  // the type is not changed
    EXPECT_EQ(cell->GetEntryPoint(65537), nullptr);  // a number is never cut to its low bits
    EXPECT_EQ(cell->GetEntryPoint(0), nullptr);
    EXPECT_EQ(cell->GetEntryPoint(4), nullptr);
}

TEST(Cells, EntryPointsAreLimited)
{
    Tree tree;
    CMCi* cell = tree.Org().CreateMovieCell(nullptr, tree.Vob());
    for (uint64_t ptm = 0; ptm < 999; ++ptm)
        cell->AddEntryPoint(ptm);
    EXPECT_EQ(ErrorOf([&] { cell->AddEntryPoint(5000); }), static_cast<uint32_t>(RTAV_E_TABLE_FULL));
    EXPECT_NE(cell->AddEntryPoint(5), nullptr);  // an existing time is not counted
}

TEST(Cells, EntryPointWithTextCarriesItsTextField)
{
    Tree tree;
    CMCi* cell = tree.Org().CreateMovieCell(nullptr, tree.Vob());
    CMCEpi* epi = cell->AddEntryPoint(kStart, "Goal");
    EXPECT_EQ(cell->GetSize(), 18u + 135);
    EXPECT_EQ(BytesOf(*epi), Concat({B({0x40, 0x00, 0x01, 0x5F, 0x90, 0x01, 0x2B, 'G', 'o', 'a', 'l'}), Repeat(0, 124)}));

    // Any non-zero type read from a file has the text field and keeps its type.
    Bytes bytes = Concat({B({0, 0, 0, 1, 0, 1}), Repeat(0, 12), B({0x80, 0, 0, 0, 0, 0, 9, 'x'}), Repeat(0, 127)});
    Bytes pgc = Concat({B({0, 0, 0, 1, 0, 0, 0, 8}), bytes});
    const auto read = ReadPgc(tree, pgc);
    EXPECT_EQ(BytesOf(*read), pgc);
    EXPECT_EQ(static_cast<const CMCi*>(read->GetCi(1))->GetEntryPoint(1)->m_strPrimaryText, L"x");
}

TEST(Cells, StillCellIsCarriedWhole)
{
    Tree tree;
    const Bytes pgc = B({0, 0, 0, 1, 0, 0, 0, 8,   // no program, one cell at 8
                         0, 1, 0, 7, 0, 2, 0x5A, 0xA5, 0, 0x30, 0, 0x31});
    const auto read = ReadPgc(tree, pgc);
    const auto* still = dynamic_cast<const CSCi*>(read->GetCi(1));
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->GetSize(), 12u);
    EXPECT_EQ(still->m_pSCGi->m_nSVogNumber, 7);
    EXPECT_EQ(BytesOf(*read), pgc);
}

}  // namespace

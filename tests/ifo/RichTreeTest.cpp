// The rich tree of tests/support through a whole file: read back byte for byte, what it holds
// after reading, and every damaged form refused.
#include <optional>
#include <string>

#include "ifo/IfoTestUtil.h"
#include "support/RichTree.h"

namespace {

// Whether `text` names `part` (the Windows build of these tests has no gmock).
bool Names(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class RichFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_file = BuildRichFile();
        m_vmg.Initialize();
        ByteReader r(m_file);
        m_vmg.Read(r);
    }

    Bytes m_file;
    CRtrVmg m_vmg;
};

TEST_F(RichFile, IsWrittenBackByteForByte) { EXPECT_EQ(m_vmg.ToBytes(), m_file); }

// Every start address comes from the sizes, so each table's size must be what it writes.
TEST_F(RichFile, EveryTableWritesItsSize)
{
    EXPECT_EQ(BytesOf(*m_vmg.m_pRtrVmgi).size(), m_vmg.m_pRtrVmgi->GetSize());
    EXPECT_EQ(BytesOf(*m_vmg.m_pMAvfit).size(), m_vmg.m_pMAvfit->GetSize());
    EXPECT_EQ(BytesOf(*m_vmg.m_pSAvfit).size(), m_vmg.m_pSAvfit->GetSize());
    EXPECT_EQ(BytesOf(*m_vmg.m_pOrgPgci).size(), m_vmg.m_pOrgPgci->GetSize());
    EXPECT_EQ(BytesOf(*m_vmg.m_pUdPgcit).size(), m_vmg.m_pUdPgcit->GetSize());
    EXPECT_EQ(BytesOf(*m_vmg.m_pTxtdtMg).size(), m_vmg.m_pTxtdtMg->GetSize());
    EXPECT_EQ(BytesOf(*m_vmg.m_pMnfit).size(), m_vmg.m_pMnfit->GetSize());
    for (const auto& vobi : m_vmg.m_pMAvfit->m_pMAvfi->m_listVobi)
        EXPECT_EQ(BytesOf(*vobi).size(), vobi->GetSize());
    for (const auto& cell : m_vmg.m_pOrgPgci->m_listCi)
        EXPECT_EQ(BytesOf(*cell).size(), cell->GetSize());
    const RtrVmgLayout layout = m_vmg.GetLayout();
    EXPECT_EQ(LoadBE32(&m_file[356]), layout.nMnfitSa);
    EXPECT_EQ(LoadBE32(&m_file[12]), m_file.size() - 1);
}

TEST_F(RichFile, ReadsEveryTable)
{
    using namespace rich_tree;
    const CPgci& org = *m_vmg.m_pOrgPgci;
    ASSERT_EQ(org.m_listPgi.size(), kPrograms);
    ASSERT_EQ(org.m_listCi.size(), kOrgCells);
    for (unsigned cell = 1; cell <= kOrgCells; ++cell)
        EXPECT_EQ(org.GetCi(cell)->m_pPgi, org.GetPgi((cell + 1) / 2)) << cell;
    EXPECT_NE(org.GetPgi(kProtectedProgram)->m_nProgramType & CPgi::kProtected, 0);
    EXPECT_EQ(org.GetPgi(1)->m_strPrimaryText, L"\x756A\x7D44 one");
    EXPECT_NE(dynamic_cast<const CSCi*>(org.GetCi(kOrgCells)), nullptr);

    const auto* first = dynamic_cast<const CMCi*>(org.GetCi(1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_pMVobi, m_vmg.m_pMAvfit->m_pMAvfi->GetVobi(1));
    ASSERT_EQ(first->m_listEpi.size(), 3u);
    EXPECT_EQ(first->GetEntryPoint(2)->m_strPrimaryText, L"goal");
    const auto* third = dynamic_cast<const CMCi*>(org.GetCi(3));
    EXPECT_EQ(third->GetEntryPoint(2)->m_strPrimaryText, L"\x65E5\x672C");

    EXPECT_EQ(m_vmg.m_pMAvfit->m_listSti.size(), kStiSets);
    EXPECT_EQ(m_vmg.m_pMAvfit->m_pMAvfi->m_listVobi.size(), kVobs);
    ASSERT_NE(m_vmg.m_pUdPgcit, nullptr);
    EXPECT_EQ(m_vmg.m_pUdPgcit->m_listUdPgci.size(), kUdPgcs);
    EXPECT_EQ(m_vmg.m_pRtrVmgi->m_pPlSrpt->m_listPlSrp.size(), kPlaylists);
    ASSERT_NE(m_vmg.m_pTxtdtMg, nullptr);
    EXPECT_EQ(m_vmg.m_pTxtdtMg->m_listItTxt.size(), kItemTexts);
    EXPECT_EQ(m_vmg.m_pMnfit->m_listMnfi.size(), kMnfis);
}

TEST_F(RichFile, UserDefinedPgcsShareTheOriginalVobs)
{
    const CMAvfi& avfi = *m_vmg.m_pMAvfit->m_pMAvfi;
    EXPECT_TRUE(m_vmg.m_pUdPgcit->IsVobiReferenced(avfi.GetVobi(1)));
    EXPECT_TRUE(m_vmg.m_pUdPgcit->IsVobiReferenced(avfi.GetVobi(5)));
    EXPECT_FALSE(m_vmg.m_pUdPgcit->IsVobiReferenced(avfi.GetVobi(2)));
    const auto* shared = dynamic_cast<const CMCi*>(m_vmg.m_pUdPgcit->GetUdPgci(1)->GetCi(1));
    EXPECT_EQ(shared->m_pMVobi, avfi.GetVobi(3));
}

// A cut file is refused while the cut takes a table every file needs, and read without the
// optional tables it took otherwise: it never reads as the whole file.
TEST_F(RichFile, EveryPrefixIsRefusedOrReadWithoutWhatWasCut)
{
    const RtrVmgLayout layout = m_vmg.GetLayout();
    const size_t requiredEnd = layout.nOrgPgciSa + m_vmg.m_pOrgPgci->GetSize();
    for (size_t length = 0; length < m_file.size(); ++length) {
        const Bytes prefix(m_file.begin(), m_file.begin() + static_cast<std::ptrdiff_t>(length));
        if (length < requiredEnd) {
            ASSERT_TRUE(Names(RefusalOf(prefix), "(")) << length;  // names the table
            continue;
        }
        CRtrVmg vmg;
        vmg.Initialize();
        ByteReader r(prefix);
        ASSERT_EQ(ErrorOf([&] { vmg.Read(r); }), 0u) << length;
        ASSERT_FALSE(vmg.m_unreadTables.empty()) << length;
        ASSERT_TRUE(vmg.HoldsSameRecording(m_vmg)) << length;
    }
}

// A cell or a VOB that names information the file does not hold.
TEST_F(RichFile, RefusesReferencesToMissingInformation)
{
    const RtrVmgLayout layout = m_vmg.GetLayout();
    const size_t firstVobi = layout.nMAvfitSa + LoadBE32(&m_file[layout.nMAvfitSa + m_vmg.m_pMAvfit->GetMAvfiOffset() + 2]);
    const size_t firstCell = layout.nOrgPgciSa + LoadBE32(&m_file[layout.nOrgPgciSa + 4 + 142 * 3]);
    struct Case {
        size_t offset;
        Bytes value;
    };
    for (const Case& c : {Case{firstVobi + 8, B({0})}, Case{firstVobi + 8, B({4})}, Case{firstCell + 2, B({0, 0})},
                          Case{firstCell + 2, B({0, 6})}}) {
        Bytes bad = m_file;
        std::copy(c.value.begin(), c.value.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.offset));
        EXPECT_EQ(ReadError(bad), 13u) << c.offset;
    }
}

// A count that runs a table past its data: a table every file needs refuses the file, naming
// it; an optional one is left out alone (the play lists with the PGCs behind them).
TEST_F(RichFile, CountsPastTheDataRefuseTheFileOrLeaveOutTheirTable)
{
    const RtrVmgLayout layout = m_vmg.GetLayout();
    struct Case {
        size_t offset;
        const char* table;
        std::optional<OptionalTable> leftOut;
    };
    for (const Case& c : {Case{512 + 3, "(PL_SRPT)", OptionalTable::Playlists},
                          Case{layout.nMAvfitSa + 3, "(M_AVFIT)", std::nullopt},
                          Case{layout.nOrgPgciSa + 1, "(ORG_PGCI)", std::nullopt},
                          Case{layout.nUdPgcitSa + 1, "(UD_PGCIT)", OptionalTable::Playlists},
                          Case{layout.nTxtdtMgSa + 2, "(TXTDT_MG)", OptionalTable::Texts},
                          Case{layout.nMnfitSa + 1, "(MNFIT)", OptionalTable::Makers}}) {
        Bytes bad = m_file;
        bad[c.offset] = 0xFF;
        if (!c.leftOut) {
            EXPECT_TRUE(Names(RefusalOf(bad), c.table)) << RefusalOf(bad);
            continue;
        }
        CRtrVmg vmg;
        vmg.Initialize();
        ByteReader r(bad);
        ASSERT_EQ(ErrorOf([&] { vmg.Read(r); }), 0u) << c.table;
        ASSERT_EQ(vmg.m_unreadTables.size(), 1u) << c.table;
        EXPECT_EQ(vmg.m_unreadTables[0].table, *c.leftOut);
        EXPECT_TRUE(Names(vmg.m_unreadTables[0].what, c.table)) << vmg.m_unreadTables[0].what;
        EXPECT_TRUE(vmg.HoldsSameRecording(m_vmg)) << c.table;
        const bool playlists = c.leftOut == OptionalTable::Playlists;
        EXPECT_EQ(vmg.m_pRtrVmgi->m_pPlSrpt->m_listPlSrp.size(), playlists ? 0u : rich_tree::kPlaylists) << c.table;
        EXPECT_EQ(vmg.m_pUdPgcit == nullptr, playlists) << c.table;
        EXPECT_EQ(vmg.m_pTxtdtMg == nullptr, c.leftOut == OptionalTable::Texts) << c.table;
        EXPECT_EQ(vmg.m_pMnfit->m_listMnfi.size(), c.leftOut == OptionalTable::Makers ? 0u : rich_tree::kMnfis);
        // Written again, the file holds what was read, and reads whole.
        const Bytes again = vmg.ToBytes();
        CRtrVmg reread;
        reread.Initialize();
        ByteReader ra(again);
        reread.Read(ra);
        EXPECT_TRUE(reread.m_unreadTables.empty()) << c.table;
    }
}

}  // namespace

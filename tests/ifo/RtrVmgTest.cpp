// The root: the layout of the whole file, VMGI_MAT, reading and writing files, the file-wide
// time services.
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "TestFolder.h"
#include "ScopedTimeZone.h"
#include "ifo/IfoTestUtil.h"
#include "platform/FileSystem.h"
#include "platform/Time.h"
#include "support/RichTree.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

void Put(Bytes& bytes, size_t offset, const Bytes& value) { std::copy(value.begin(), value.end(), bytes.begin() + offset); }

TEST(RtrVmg, EmptyTreeIsA580ByteFile)
{
    ScopedTimeZone utc("UTC0");
    FreshTree t;
    Bytes expected(580, 0);
    Put(expected, 0, B({'D', 'V', 'D', '_', 'R', 'T', 'R', '_', 'V', 'M', 'G', '0'}));
    Put(expected, 12, B({0, 0, 0x02, 0x43}));   // file end 579
    Put(expected, 28, B({0, 0, 0x02, 0x07}));   // VMGI end 519
    Put(expected, 32, B({0x00, 0x10}));         // version
    Put(expected, 64, B({0x10, 0x00}));         // local times, offset 0
    Put(expected, 67, B({0x12}));               // Shift-JIS
    Put(expected, 68, Repeat(0xFF, 30));
    Put(expected, 256, B({0, 0, 0x02, 0x08}));  // M_AVFIT 520
    Put(expected, 260, B({0, 0, 0x02, 0x12}));  // S_AVFIT 530
    Put(expected, 304, B({0, 0, 0x02, 0x1A}));  // ORG_PGCI 538
    Put(expected, 356, B({0, 0, 0x02, 0x1E}));  // MNFIT 542; UD_PGCIT and TXTDT_MG 0
    Put(expected, 512, B({0, 0, 0, 0, 0, 0, 0, 7}));             // PL_SRPT
    Put(expected, 520, B({0, 0, 0, 0, 0, 0, 0, 9, 0, 0}));       // M_AVFIT with M_AVFI
    Put(expected, 530, B({0, 0, 0, 0, 0, 0, 0, 7}));             // S_AVFIT
    Put(expected, 538, B({0, 0, 0, 0}));                         // ORG_PGCI
    Put(expected, 542, B({0, 0, 0, 0, 0, 0x25}));                // MNFIT, 32 zero bytes follow
    EXPECT_EQ(t.vmg.ToBytes(), expected);
    EXPECT_EQ(t.vmg.GetSize(), 580u);
}

TEST(RtrVmg, TimeZoneWordCarriesTheLocalOffset)
{
    struct Case {
        const char* zone;
        uint8_t type;
        uint16_t word;
    };
    for (const Case& c : {Case{"JST-9", 0x10, 0x121C}, Case{"EST5", 0x10, 0x1ED4}, Case{"JST-9", 0x00, 0x0000}}) {
        ScopedTimeZone zone(c.zone);
        FreshTree t;
        t.vmg.m_nTimeZoneType = c.type;
        const Bytes file = t.vmg.ToBytes();
        EXPECT_EQ(LoadBE16(&file[64]), c.word) << c.zone;
    }
}

// A real recorder's word (0x121C, UTC+9:00 in a Japanese file) and others: an edited file keeps
// its zone exactly, whatever the machine's zone and however many machines edit it in turn.
TEST(RtrVmg, TimeZoneWordIsKeptThroughEditsInEveryZone)
{
    for (const Bytes& word : {B({0x12, 0x1C}), B({0x1E, 0xD4}), B({0x10, 0x00}), B({0x00, 0x00}), B({0x1F, 0xC4}),
                              B({0x50, 0x1C})}) {
        Bytes file = BuildRichFile();
        Put(file, 64, word);
        for (const char* zone : {"UTC0", "America/New_York", "Asia/Tokyo", "EST5", "JST-9", "UTC0"}) {
            ScopedTimeZone machine(zone);
            FreshTree t;
            ByteReader r(file);
            t.vmg.Read(r);
            t.vmg.m_pOrgPgci->CreatePgi(L"edited", nullptr);  // an edit changes the file
            const Bytes saved = t.vmg.ToBytes();
            EXPECT_EQ(Bytes(saved.begin() + 64, saved.begin() + 66), word) << zone << " " << int{word[0]};
            file = saved;
        }
    }
}

TEST(RtrVmg, ANewTreeTakesTheMachinesOffsetWhole)
{
    for (auto [zone, word] : {std::pair{"JST-9", B({0x12, 0x1C})}, {"EST5", B({0x1E, 0xD4})}, {"UTC0", B({0x10, 0})}}) {
        ScopedTimeZone machine(zone);
        FreshTree t;
        const Bytes file = t.vmg.ToBytes();
        EXPECT_EQ(Bytes(file.begin() + 64, file.begin() + 66), word) << zone;
    }
}

TEST(RtrVmg, RefusesAWrongIdentifier)
{
    const Bytes good = BuildRichFile();
    for (size_t i = 0; i < 12; ++i) {
        Bytes bad = good;
        bad[i] ^= 0x20;
        EXPECT_EQ(ReadError(bad), 13u) << i;
    }
}

TEST(RtrVmg, CarriesTheVmgiMatBytesItDoesNotInterpret)
{
    FreshTree t;
    Bytes file = t.vmg.ToBytes();
    // Reserved ranges, version, byte 66 and the two opaque groups.
    for (auto [from, to] : {std::pair{16, 28}, {32, 64}, {66, 67}, {68, 98}, {226, 256}, {264, 304}, {312, 352},
                            {360, 512}})
        for (int i = from; i < to; ++i)
            file[i] = static_cast<uint8_t>(i * 7 + 1);
    FreshTree again;
    ByteReader r(file);
    again.vmg.Read(r);
    EXPECT_EQ(again.vmg.ToBytes(), file);
}

// A table every file needs refuses the file when its address lies inside VMGI_MAT or past the
// file's end; the message names the table and why.
TEST(RtrVmg, RefusesTableAddressesOutsideTheFile)
{
    const Bytes good = BuildRichFile();
    struct Field {
        size_t offset;
        const char* table;
    };
    for (const Field field : {Field{256, "(M_AVFIT)"}, Field{260, "(S_AVFIT)"}, Field{304, "(ORG_PGCI)"}}) {
        for (uint32_t address : {uint32_t{100}, uint32_t{511}, static_cast<uint32_t>(good.size() + 1), 0xFFFFFFFFu}) {
            Bytes bad = good;
            StoreBE32(&bad[field.offset], address);
            const std::string refusal = RefusalOf(bad);
            EXPECT_THAT(refusal, HasSubstr(field.table)) << field.offset << " " << address;
            EXPECT_THAT(refusal, HasSubstr("starts at byte " + std::to_string(address) + ", ")) << refusal;
            EXPECT_THAT(refusal, HasSubstr(address < 512 ? "inside the file's header" : "past the end of the file"))
                << refusal;
        }
    }
}

// An optional table whose address lies outside the file is left out, with the reason; the other
// tables read as they are.
TEST(RtrVmg, OptionalTableAddressesOutsideTheFileLeaveOnlyThatTableOut)
{
    const Bytes good = BuildRichFile();
    FreshTree whole;
    ByteReader all(good);
    whole.vmg.Read(all);
    struct Field {
        size_t offset;
        OptionalTable table;
        const char* name;
    };
    for (const Field field : {Field{308, OptionalTable::Playlists, "(UD_PGCIT)"},
                              Field{352, OptionalTable::Texts, "(TXTDT_MG)"},
                              Field{356, OptionalTable::Makers, "(MNFIT)"}}) {
        for (uint32_t address : {uint32_t{100}, static_cast<uint32_t>(good.size()), 0xFFFFFFFFu}) {
            Bytes bad = good;
            StoreBE32(&bad[field.offset], address);
            FreshTree t;
            ByteReader r(bad);
            ASSERT_EQ(ErrorOf([&] { t.vmg.Read(r); }), 0u) << field.name << " " << address;
            ASSERT_EQ(t.vmg.m_unreadTables.size(), 1u) << field.name;
            EXPECT_EQ(t.vmg.m_unreadTables[0].table, field.table);
            EXPECT_THAT(t.vmg.m_unreadTables[0].what, HasSubstr(field.name));
            EXPECT_THAT(t.vmg.m_unreadTables[0].what, HasSubstr("starts at byte " + std::to_string(address)));
            EXPECT_TRUE(t.vmg.HoldsSameRecording(whole.vmg)) << field.name;
            EXPECT_EQ(t.vmg.m_pTxtdtMg != nullptr, field.table != OptionalTable::Texts) << field.name;
            EXPECT_EQ(t.vmg.m_pMnfit->m_listMnfi.size(), field.table == OptionalTable::Makers ? 0u : 2u);
            EXPECT_EQ(t.vmg.m_pRtrVmgi->m_pPlSrpt->m_listPlSrp.size(), field.table == OptionalTable::Playlists ? 0u : 2u);
        }
    }
}

// PL_SRPT has no start address of its own: it fills the bytes between VMGI_MAT and the first
// table. A file whose first table starts right behind VMGI_MAT has no play lists; the bytes of
// that table are never read as play lists.
TEST(RtrVmg, AFileWithoutRoomForPlaylistsHasNone)
{
    FreshTree whole;
    const Bytes rich = BuildRichFile();
    ByteReader all(rich);
    whole.vmg.Read(all);
    const size_t playlists = LoadBE32(&rich[512 + 4]) + 1;
    Bytes without = rich;
    without.erase(without.begin() + 512, without.begin() + 512 + static_cast<std::ptrdiff_t>(playlists));
    for (size_t field : {256, 260, 304, 308, 352, 356})
        StoreBE32(&without[field], LoadBE32(&without[field]) - static_cast<uint32_t>(playlists));
    ASSERT_NE(without[512 + 3], 0);  // M_AVFIT's attribute set count, where a count of play lists would be

    FreshTree t;
    ByteReader r(without);
    t.vmg.Read(r);
    EXPECT_TRUE(t.vmg.m_pRtrVmgi->m_pPlSrpt->m_listPlSrp.empty());
    EXPECT_TRUE(t.vmg.m_unreadTables.empty());
    EXPECT_TRUE(t.vmg.HoldsSameRecording(whole.vmg));
    ASSERT_NE(t.vmg.m_pUdPgcit, nullptr);
    EXPECT_EQ(t.vmg.m_pUdPgcit->m_listUdPgci.size(), 2u);
}

// Recorders fill bytes 264-277 of VMGI_MAT when they protect a recording against copying.
TEST(RtrVmg, CopyProtectionIsDeclaredByTheProtectionBytes)
{
    FreshTree fresh;
    EXPECT_FALSE(fresh.vmg.m_pRtrVmgi->m_pVmgiMat->DeclaresCopyProtection());
    const Bytes file = fresh.vmg.ToBytes();
    for (size_t offset : {size_t{255}, size_t{264}, size_t{270}, size_t{277}, size_t{278}}) {
        Bytes marked = file;
        marked[offset] = 0x80;
        FreshTree t;
        ByteReader r(marked);
        t.vmg.Read(r);
        EXPECT_EQ(t.vmg.m_pRtrVmgi->m_pVmgiMat->DeclaresCopyProtection(), offset >= 264 && offset <= 277) << offset;
        EXPECT_EQ(t.vmg.ToBytes(), marked) << offset;  // carried as read
    }
}

TEST(RtrVmg, OptionalTablesAreWrittenOnlyWhenTheyWereRead)
{
    FreshTree t;
    t.vmg.m_pTxtdtMg = std::make_unique<CTxtdtMg>(&t.vmg);
    t.vmg.m_pTxtdtMg->Initialize();
    const Bytes file = t.vmg.ToBytes();
    EXPECT_EQ(LoadBE32(&file[308]), 0u);    // no UD_PGCIT
    EXPECT_EQ(LoadBE32(&file[352]), 542u);  // TXTDT_MG where MNFIT was
    EXPECT_EQ(LoadBE32(&file[356]), 550u);

    FreshTree again;
    ByteReader r(file);
    again.vmg.Read(r);
    EXPECT_NE(again.vmg.m_pTxtdtMg, nullptr);
    EXPECT_EQ(again.vmg.m_pUdPgcit, nullptr);
}

// A file cut inside a table every file needs.
Bytes CutInsidePrograms()
{
    FreshTree rich;
    BuildRichTree(rich.vmg);
    Bytes file = rich.vmg.ToBytes();
    file.resize(rich.vmg.GetLayout().nOrgPgciSa + 10);
    return file;
}

TEST(RtrVmg, RefusedReadLeavesTheTreeAsItWas)
{
    FreshTree t;
    t.vmg.m_pOrgPgci->CreatePgi(L"mine", nullptr);
    const Bytes before = t.vmg.ToBytes();
    const Bytes truncated = CutInsidePrograms();
    EXPECT_EQ(ErrorOf([&] {
                  ByteReader r(truncated);
                  t.vmg.Read(r);
              }),
              13u);
    EXPECT_EQ(t.vmg.ToBytes(), before);
}

// Files that are refused only after VMGI_MAT has given its zone and character set, and after
// some tables were read: the tree keeps its own settings and every node keeps its root.
TEST(RtrVmg, RefusedLateReadKeepsTheSettingsAndTheLinks)
{
    const Bytes rich = BuildRichFile();
    Bytes truncated = CutInsidePrograms();
    Bytes programsOutside = rich;
    StoreBE32(&programsOutside[304], static_cast<uint32_t>(rich.size() + 1));
    for (const Bytes* bad : {&truncated, &programsOutside}) {
        FreshTree t;
        t.vmg.m_nCharSet = CRtrVmg::kCharSetLatin1;
        t.vmg.m_nTimeZoneType = 0;
        t.vmg.m_pOrgPgci->CreatePgi(L"mine", nullptr);
        const Bytes before = t.vmg.ToBytes();
        EXPECT_EQ(ErrorOf([&] {
                      ByteReader r(*bad);
                      t.vmg.Read(r);
                  }),
                  13u);
        EXPECT_EQ(t.vmg.m_nCharSet, CRtrVmg::kCharSetLatin1);
        EXPECT_EQ(t.vmg.m_nTimeZoneType, 0);
        EXPECT_EQ(t.vmg.ToBytes(), before);
        EXPECT_EQ(t.vmg.m_pOrgPgci->m_pRtrVmg, &t.vmg);
        EXPECT_EQ(t.vmg.m_pMnfit->m_pRtrVmg, &t.vmg);
        EXPECT_EQ(t.vmg.m_pRtrVmgi->m_pVmgiMat->m_pRtrVmg, &t.vmg);
        EXPECT_EQ(t.vmg.m_pUdPgcit, nullptr);
        EXPECT_TRUE(t.vmg.m_unreadTables.empty());
    }
}

TEST(RtrVmg, ReadReplacesWhatTheTreeHeld)
{
    FreshTree t;
    t.vmg.m_pOrgPgci->CreatePgi(L"mine", nullptr);
    const Bytes rich = BuildRichFile();
    ByteReader r(rich);
    t.vmg.Read(r);
    EXPECT_EQ(t.vmg.ToBytes(), rich);
    EXPECT_EQ(t.vmg.m_pOrgPgci->m_pRtrVmg, &t.vmg);
    EXPECT_EQ(t.vmg.m_pRtrVmgi->m_pPlSrpt->m_listPlSrp[0]->m_pRtrVmg, &t.vmg);
}

class RtrVmgFiles : public ::testing::Test {
protected:
    TestFolder m_folder;
    std::wstring m_path = (m_folder / "VR_MANGR.IFO").wstring();
};

TEST_F(RtrVmgFiles, WritesAndReadsAWholeFile)
{
    CRtrVmg vmg;
    vmg.Initialize();
    BuildRichTree(vmg);
    vmg.WriteToFile(m_path);
    const Bytes written = ReadBytes(m_path);
    EXPECT_EQ(written, vmg.ToBytes());
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.path()), fs::directory_iterator()), 1);  // no temporary left

    FreshTree t;
    t.vmg.ReadFromFile(m_path);
    EXPECT_EQ(t.vmg.ToBytes(), written);
}

TEST_F(RtrVmgFiles, FailedWriteLeavesTheOldFile)
{
    FreshTree t;
    t.vmg.WriteToFile(m_path);
    const Bytes old = ReadBytes(m_path);
    t.vmg.m_pOrgPgci->CreatePgi(L"new", nullptr);
    {
        // The longer file does not fit: its temporary fails half-written.
        const ScopedFileSizeLimit limit(old.size());
        EXPECT_EQ(ErrorOf([&] { t.vmg.WriteToFile(m_path); }), 112u);
    }
    EXPECT_EQ(ReadBytes(m_path), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.path()), fs::directory_iterator()), 1);  // no temporary left
}

TEST_F(RtrVmgFiles, WritingNeverGoesThroughALinkOrATemporaryName)
{
    // Someone's files where the temporary's first names would be (the old fixed name, then
    // the process's first unique ones, in turn a link to a file outside and a plain file): the
    // write replaces the file at the path and leaves every one of them as it was.
    const fs::path outside = m_folder / "outside";
    const Bytes theirs{1, 2, 3};
    const auto plant = [&](const fs::path& path) { std::ofstream(path, std::ios::binary).write("\1\2\3", 3); };
    plant(outside);
    std::vector<fs::path> planted{m_path + L".tmp"};
    for (int n = 0; n < 8; ++n)
        planted.push_back(m_path + L"." + std::to_wstring(getpid()) + L"." + std::to_wstring(n) + L".tmp");
    for (size_t i = 0; i < planted.size(); ++i) {
        if (i % 2 == 1)
            fs::create_symlink(outside, planted[i]);
        else
            plant(planted[i]);
    }
    FreshTree t;
    t.vmg.WriteToFile(m_path);
    EXPECT_EQ(ReadBytes(m_path), t.vmg.ToBytes());
    EXPECT_EQ(ReadBytes(outside), theirs);
    for (const fs::path& path : planted)
        EXPECT_EQ(ReadBytes(path), theirs) << path;
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.path()), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(planted.size() + 2));
}

TEST_F(RtrVmgFiles, MissingFileIsNotFound)
{
    FreshTree t;
    EXPECT_EQ(ErrorOf([&] { t.vmg.ReadFromFile(m_path); }), 2u);
}

TEST(RtrVmgTime, StampsLocalOrUniversalTimeAsTheFileKeeps)
{
    ScopedTimeZone zone("JST-9");
    FreshTree t;
    RecordTime local, utc;
    t.vmg.StampNow(local);
    t.vmg.m_nTimeZoneType = 0;
    t.vmg.StampNow(utc);
    EXPECT_EQ((local.hour + 24 - utc.hour) % 24, 9);
}

time_t Seconds(const RecordTime& t) { return UtcSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second); }

// A time added to a read file is in the file's zone, not the machine's: the new VOB of a
// Japanese recording edited in New York is stamped UTC+9, like the ones already in it.
TEST(RtrVmgTime, StampsNewTimesInTheZoneTheFileKeeps)
{
    struct Case {
        Bytes word;
        const char* machine;
        int offsetMinutes;
    };
    for (const Case& c : {Case{B({0x12, 0x1C}), "America/New_York", 540}, Case{B({0x12, 0x1C}), "UTC0", 540},
                          Case{B({0x1E, 0xD4}), "Asia/Tokyo", -300}, Case{B({0x10, 0x00}), "JST-9", 0},
                          Case{B({0x00, 0x00}), "JST-9", 0}, Case{B({0x1F, 0xC4}), "JST-9", -60}}) {
        ScopedTimeZone machine(c.machine);
        Bytes file = BuildRichFile();
        Put(file, 64, c.word);
        FreshTree t;
        ByteReader r(file);
        t.vmg.Read(r);
        const time_t before = std::time(nullptr);
        RecordTime stamped;
        t.vmg.StampNow(stamped);
        const time_t after = std::time(nullptr);
        const time_t instant = Seconds(stamped) - c.offsetMinutes * 60;
        EXPECT_GE(instant, before) << c.machine << " " << c.offsetMinutes;
        EXPECT_LE(instant, after) << c.machine << " " << c.offsetMinutes;
    }
}

TEST(RtrVmgTime, ReportsStoredUniversalTimeAsLocalTime)
{
    ScopedTimeZone zone("JST-9");
    FreshTree t;
    const RecordTime stored{2012, 7, 31, 23, 59, 58};
    RtavSystemTime st{};
    t.vmg.ToLocalSystemTime(stored, &st);
    EXPECT_EQ(st.wDay, 31);  // local time kept as it is
    EXPECT_EQ(st.wHour, 23);

    t.vmg.m_nTimeZoneType = 0;
    t.vmg.ToLocalSystemTime(stored, &st);
    EXPECT_EQ(st.wMonth, 8);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wHour, 8);
    EXPECT_EQ(st.wSecond, 58);

    t.vmg.ToLocalSystemTime(RecordTime{2012, 0, 0, 0, 0, 0}, &st);  // not a date: as stored
    EXPECT_EQ(st.wYear, 2012);
    EXPECT_EQ(st.wMonth, 0);
}

}  // namespace

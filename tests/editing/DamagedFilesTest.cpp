// Opening and editing recordings whose management files are missing, damaged, protected or named
// in lower case: the backup read in place of a damaged file, a damaged optional table left out
// and the recording then kept from changes, and what the host is told.
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>

#include "editing/EditingFixture.h"

namespace editing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr int kFileNotFound = 2;

uint32_t AddressAt(const std::vector<uint8_t>& file, size_t field)
{
    return uint32_t{file[field]} << 24 | uint32_t{file[field + 1]} << 16 | uint32_t{file[field + 2]} << 8 | file[field + 3];
}

// The file with its table at start-address field `field` given a count far past its bytes.
std::vector<uint8_t> WithCountPastTheData(std::vector<uint8_t> file, size_t field, size_t countAt)
{
    const uint32_t table = AddressAt(file, field);
    file[table + countAt] = 0xFF;
    file[table + countAt - 1] = 0xFF;
    return file;
}
// Damages a table every recording needs: the programs (ORG_PGCI, start address at 304).
std::vector<uint8_t> WithProgramsDamaged(const std::vector<uint8_t>& file) { return WithCountPastTheData(file, 304, 3); }
// Damages the item texts (TXTDT_MG, start address at 352), an optional table.
std::vector<uint8_t> WithTextsDamaged(const std::vector<uint8_t>& file) { return WithCountPastTheData(file, 352, 3); }

RtavRecordingRecord InfoOf(RtavHandle handle)
{
    RtavRecordingRecord record{};
    record.cbSize = sizeof record;
    EXPECT_EQ(RtavGetRecordingInfo(handle, &record), 0);
    return record;
}

std::string NotesOf(RtavHandle handle)
{
    size_t length = 0;
    EXPECT_EQ(RtavGetReadNotes(handle, nullptr, 0, &length), 0);
    std::string notes(length + 1, '#');
    EXPECT_EQ(RtavGetReadNotes(handle, notes.data(), notes.size(), &length), 0);
    EXPECT_EQ(notes[length], '\0');
    notes.resize(length);
    return notes;
}

int Programs(RtavHandle handle)
{
    int programs = -1, cells = -1;
    EXPECT_EQ(RtavGetPgcCounts(handle, 0, &programs, &cells), 0);
    return programs;
}

class DamagedFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_ifo = WriteRecording(m_folder.path());
        m_good = ReadBytes(m_ifo);
    }
    fs::path Bup() const { return m_ifo.parent_path() / "VR_MANGR.BUP"; }

    TestFolder m_folder;
    fs::path m_ifo;
    std::vector<uint8_t> m_good;
};

// Where VR_MANGR.IFO is missing or refused, the backup is read; the host is told
// through the record and the notes, not through the code, and the next save writes both files.
TEST_F(DamagedFiles, TheBackupIsReadInPlaceOfAMissingOrDamagedFileAndTheSaveWritesBoth)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& ifo, const std::vector<uint8_t>& good)> damage;
        const char* said;
    };
    const Case cases[] = {
        {"missing", [](const fs::path& ifo, const auto&) { fs::remove(ifo); }, "VR_MANGR.IFO is missing"},
        {"not a management file", [](const fs::path& ifo, const auto&) { WriteBytes(ifo, {'D', 'V', 'D'}); },
         "VR_MANGR.IFO is damaged: the header (VMGI_MAT) runs past the end of the file"},
        {"a damaged program table",
         [](const fs::path& ifo, const auto& good) { WriteBytes(ifo, WithProgramsDamaged(good)); },
         "VR_MANGR.IFO is damaged: the program table (ORG_PGCI) runs past the end of the file"},
    };
    for (const Case& c : cases) {
        fs::remove_all(m_ifo);
        WriteBytes(m_ifo, m_good);
        WriteBytes(Bup(), m_good);
        c.damage(m_ifo, m_good);
        Handle handle;
        ASSERT_EQ(RtavOpen(handle, m_folder.wide().c_str()), 0) << c.what;
        EXPECT_EQ(Programs(handle), 4) << c.what;
        EXPECT_EQ(InfoOf(handle).readFlags, static_cast<uint32_t>(RTAV_READ_FROM_BACKUP)) << c.what;
        EXPECT_EQ(InfoOf(handle).leftOutTables, 0u) << c.what;
        EXPECT_THAT(NotesOf(handle), HasSubstr(std::string(c.said))) << c.what;
        EXPECT_THAT(NotesOf(handle), HasSubstr("VR_MANGR.BUP was read instead\n")) << c.what;
        ASSERT_EQ(RtavDeleteProgram(handle, 0, 1, &Maker()), 0) << c.what;
        ASSERT_EQ(RtavClose(handle), 0) << c.what;
        EXPECT_EQ(ReadBytes(m_ifo), ReadBytes(Bup())) << c.what;
        Handle again;
        ASSERT_EQ(RtavOpen(again, m_folder.wide().c_str()), 0) << c.what;
        EXPECT_EQ(Programs(again), 3) << c.what;
        EXPECT_EQ(InfoOf(again).readFlags, 0u) << c.what;
        EXPECT_EQ(NotesOf(again), "") << c.what;
    }
}

// When neither file reads, the file's failure is returned and the notes say why each was refused.
TEST_F(DamagedFiles, NeitherFileReadsTheNotesNameTheirDamage)
{
    struct Case {
        const char* what;
        bool ifo, bup;  // present, damaged
        int code;
        std::vector<const char*> said;
    };
    const Case cases[] = {
        {"both damaged", true, true, kInvalidData,
         {"VR_MANGR.IFO is damaged: the program table (ORG_PGCI)", "VR_MANGR.BUP is damaged: the program table"}},
        {"the file damaged, no backup", true, false, kInvalidData,
         {"VR_MANGR.IFO is damaged: the program table (ORG_PGCI)", "VR_MANGR.BUP is missing"}},
        {"no file, the backup damaged", false, true, kInvalidData,
         {"VR_MANGR.IFO is missing", "VR_MANGR.BUP is damaged"}},
        {"neither", false, false, kFileNotFound, {"VR_MANGR.IFO is missing", "VR_MANGR.BUP is missing"}},
    };
    for (const Case& c : cases) {
        fs::remove(m_ifo);
        fs::remove(Bup());
        if (c.ifo)
            WriteBytes(m_ifo, WithProgramsDamaged(m_good));
        if (c.bup)
            WriteBytes(Bup(), WithProgramsDamaged(m_good));
        Handle handle;
        EXPECT_EQ(RtavOpen(handle, m_folder.wide().c_str()), c.code) << c.what;
        EXPECT_EQ(Programs(handle), 0) << c.what;
        for (const char* said : c.said)
            EXPECT_THAT(NotesOf(handle), HasSubstr(said)) << c.what;
    }
}

// A damaged optional table hides only itself; the recording then refuses every change, since
// saving would write the management information without it.
TEST_F(DamagedFiles, ADamagedOptionalTableIsLeftOutAndTheRecordingKeptAsItIs)
{
    WriteBytes(m_ifo, WithTextsDamaged(m_good));
    const auto damaged = ReadBytes(m_ifo);
    Handle handle;
    ASSERT_EQ(RtavOpen(handle, m_folder.wide().c_str()), 0);
    EXPECT_EQ(Programs(handle), 4);
    int playlists = 0;
    ASSERT_EQ(RtavGetPlaylistCount(handle, &playlists), 0);
    EXPECT_EQ(playlists, static_cast<int>(kPlaylists.size()));
    EXPECT_EQ(InfoOf(handle).readFlags, 0u);
    EXPECT_EQ(InfoOf(handle).leftOutTables, static_cast<uint32_t>(RTAV_TABLE_TEXTS));
    EXPECT_EQ(NotesOf(handle), "VR_MANGR.IFO: the text table (TXTDT_MG) runs past the end of the file; the item "
                               "texts are left out, and changes to the recording are refused so that they are not "
                               "lost\n");
    EXPECT_EQ(RtavDeleteProgram(handle, 0, 1, &Maker()), RTAV_E_DAMAGED_TABLE);
    EXPECT_EQ(RtavDeleteCell(handle, 0, 2, 2, &Maker()), RTAV_E_DAMAGED_TABLE);
    EXPECT_EQ(RtavDeletePlaylist(handle, 1, &Maker()), RTAV_E_DAMAGED_TABLE);
    const RtavPlaylistItem item{sizeof item, 1, 1, 0, 0, 0};
    int number = 0;
    EXPECT_EQ(RtavSetProgramTexts(handle, 0, 1, nullptr, "Renamed", &Maker()), RTAV_E_DAMAGED_TABLE);
    EXPECT_EQ(RtavCreatePlaylist(handle, &item, 1, nullptr, nullptr, &Maker(), &number), RTAV_E_DAMAGED_TABLE);
    EXPECT_EQ(RtavMovePlaylistItem(handle, 1, 1, 2, &Maker()), RTAV_E_DAMAGED_TABLE);
    EXPECT_EQ(RtavAddEntryPoint(handle, 0, 1, 1, 27'000'000, &Maker(), &number), RTAV_E_DAMAGED_TABLE);
    EXPECT_EQ(RtavCloseCompacting(handle), 0);
    EXPECT_EQ(Programs(handle), 4);
    EXPECT_EQ(ReadBytes(m_ifo), damaged);
    EXPECT_FALSE(fs::exists(Bup()));
}

// A copy cut short loses the last table first, the manufacturers' records: the rest reads.
TEST_F(DamagedFiles, AFileCutInsideItsLastTableReadsWithoutIt)
{
    auto cut = m_good;
    cut.pop_back();
    WriteBytes(m_ifo, cut);
    Handle handle;
    ASSERT_EQ(RtavOpen(handle, m_folder.wide().c_str()), 0);
    EXPECT_EQ(Programs(handle), 4);
    EXPECT_EQ(InfoOf(handle).leftOutTables, static_cast<uint32_t>(RTAV_TABLE_MAKERS));
    EXPECT_THAT(NotesOf(handle), HasSubstr("VR_MANGR.IFO: the manufacturer table (MNFIT) runs past the end of the file; "
                                           "the manufacturers' records are left out"));
}

// The backup is taken for a file read without an optional table only when it holds the same
// recording whole; one that holds another (an older save) leaves the file's programs in charge.
TEST_F(DamagedFiles, AWholeBackupOfTheSameRecordingReplacesAFileWithADamagedOptionalTable)
{
    WriteBytes(m_ifo, WithTextsDamaged(m_good));
    WriteBytes(Bup(), m_good);
    {
        Handle handle;
        ASSERT_EQ(RtavOpen(handle, m_folder.wide().c_str()), 0);
        EXPECT_EQ(InfoOf(handle).readFlags, static_cast<uint32_t>(RTAV_READ_FROM_BACKUP));
        EXPECT_EQ(InfoOf(handle).leftOutTables, 0u);
        EXPECT_EQ(NotesOf(handle), "VR_MANGR.IFO is damaged: the text table (TXTDT_MG) runs past the end of the "
                                   "file; VR_MANGR.BUP, which holds the same recording whole, was read instead\n");
        ASSERT_EQ(RtavDeleteProgram(handle, 0, 1, &Maker()), 0);
        ASSERT_EQ(RtavClose(handle), 0);
        EXPECT_EQ(ReadBytes(m_ifo), ReadBytes(Bup()));
    }
    // The backup of another recording: one program fewer.
    const auto older = ReadBytes(Bup());
    WriteBytes(m_ifo, WithTextsDamaged(m_good));
    WriteBytes(Bup(), older);
    Handle handle;
    ASSERT_EQ(RtavOpen(handle, m_folder.wide().c_str()), 0);
    EXPECT_EQ(InfoOf(handle).readFlags, 0u);
    EXPECT_EQ(InfoOf(handle).leftOutTables, static_cast<uint32_t>(RTAV_TABLE_TEXTS));
    EXPECT_EQ(Programs(handle), 4);
}

// Opened from the backup, the first change checks both files: one that reappeared or changed
// was written by someone else since.
TEST_F(DamagedFiles, AFileRestoredAfterTheBackupWasReadStopsTheFirstChange)
{
    WriteBytes(Bup(), m_good);
    WriteBytes(m_ifo, WithProgramsDamaged(m_good));
    for (bool restore : {true, false}) {
        Handle handle;
        ASSERT_EQ(RtavOpen(handle, m_folder.wide().c_str()), 0);
        ASSERT_EQ(InfoOf(handle).readFlags, static_cast<uint32_t>(RTAV_READ_FROM_BACKUP));
        if (restore)
            WriteBytes(m_ifo, m_good);
        else
            WriteBytes(Bup(), WithTextsDamaged(m_good));
        EXPECT_EQ(RtavDeleteProgram(handle, 0, 1, &Maker()), RTAV_E_RECORDING_LOCKED) << restore;
        WriteBytes(m_ifo, WithProgramsDamaged(m_good));
        WriteBytes(Bup(), m_good);
    }
}

// Discs and cameras write the names in lower case: they are found, and saving keeps them.
TEST_F(DamagedFiles, LowerCaseNamesAreFoundAndKept)
{
    const fs::path folder = m_folder / "dvd_rtav";
    fs::rename(m_ifo.parent_path(), folder);
    fs::rename(folder / "VR_MANGR.IFO", folder / "vr_mangr.ifo");
    fs::rename(folder / "VR_MOVIE.VRO", folder / "vr_movie.vro");
    Handle handle;
    ASSERT_EQ(RtavOpen(handle, m_folder.wide().c_str()), 0);
    EXPECT_EQ(Programs(handle), 4);
    for (auto [file, name] : {std::pair{RTAV_FILE_MOVIE, "vr_movie.vro"}, std::pair{RTAV_FILE_IFO, "vr_mangr.ifo"},
                              std::pair{RTAV_FILE_BUP, "vr_mangr.bup"}}) {
        char path[4096];
        size_t length = 0;
        ASSERT_EQ(RtavGetRecordingFile(handle, file, path, sizeof path, &length), 0);
        EXPECT_EQ(std::string(path, length), (folder / name).string());
    }
    ASSERT_EQ(RtavDeleteProgram(handle, 0, 1, &Maker()), 0);
    ASSERT_EQ(RtavClose(handle), 0);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"vr_mangr.bup", "vr_mangr.ifo", "vr_movie.vro"}));
    EXPECT_EQ(ReadBytes(folder / "vr_mangr.ifo"), ReadBytes(folder / "vr_mangr.bup"));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.path()), fs::directory_iterator()), 1);
}

// VMGI_MAT bytes 264-277 carry a protected recording's flags and title key.
TEST_F(DamagedFiles, TheProtectionStateComesFromTheManagementInformation)
{
    Handle handle;
    ASSERT_EQ(RtavOpen(handle, m_folder.wide().c_str()), 0);
    EXPECT_EQ(InfoOf(handle).protection, 0u);
    auto protectedFile = m_good;
    protectedFile[270] = 0x5A;  // a title key
    WriteBytes(m_ifo, protectedFile);
    ASSERT_EQ(RtavOpen(handle, m_folder.wide().c_str()), 0);
    EXPECT_EQ(InfoOf(handle).protection, static_cast<uint32_t>(RTAV_PROTECTION_DECLARED));
}

TEST_F(DamagedFiles, NotesAndPathsGoIntoTheHostsBuffersWholeOrNotAtAll)
{
    Handle fresh;
    size_t length = 99;
    char buffer[8] = "#######";
    EXPECT_EQ(RtavGetRecordingFile(fresh, RTAV_FILE_IFO, buffer, sizeof buffer, &length), kInvalidParameter);
    EXPECT_EQ(RtavGetReadNotes(fresh, buffer, sizeof buffer, &length), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_STREQ(buffer, "");

    fs::remove(m_ifo);
    WriteBytes(Bup(), m_good);
    Handle handle;
    ASSERT_EQ(RtavOpen(handle, m_folder.wide().c_str()), 0);
    const std::string notes = NotesOf(handle);
    EXPECT_EQ(RtavGetReadNotes(handle, buffer, sizeof buffer, &length), kInsufficientBuffer);
    EXPECT_EQ(length, notes.size());
    EXPECT_EQ(std::string(buffer), notes.substr(0, sizeof buffer - 1));
    EXPECT_EQ(RtavGetReadNotes(handle, nullptr, 5, &length), kInvalidParameter);
    EXPECT_EQ(RtavGetReadNotes(handle, buffer, sizeof buffer, nullptr), kInvalidParameter);
    EXPECT_EQ(RtavGetRecordingFile(handle, 3, buffer, sizeof buffer, &length), kInvalidParameter);
    RtavRecordingRecord wrongSize{};
    wrongSize.cbSize = sizeof wrongSize - 1;
    EXPECT_EQ(RtavGetRecordingInfo(handle, &wrongSize), kInvalidParameter);
}

}  // namespace
}  // namespace editing

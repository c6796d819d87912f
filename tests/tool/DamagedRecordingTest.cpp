// rtav on recordings from the world outside: management files damaged or missing, other writers'
// tables (none for the play lists, time maps without time entries, an unreadable text table),
// lower-case names, protected recordings with scrambled packs, damaged packs and cut movie files.
// The fixtures are made here from a recording of the tool's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "ToolProcess.h"

namespace tooltest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using nlohmann::json;
namespace fs = std::filesystem;

constexpr size_t kSector = 2048;

uint32_t Load32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

void Store32(std::vector<uint8_t>& b, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// VMGI_MAT's start-address fields of the tables behind M_AVFIT.
constexpr size_t kAddressFields[] = {256, 260, 304, 308, 352, 356};

// Takes `count` bytes out of the file at `at` (or puts `bytes` in there) and moves the start
// addresses of the tables behind it, as another writer would have laid the file out.
void Remove(std::vector<uint8_t>& file, size_t at, size_t count)
{
    file.erase(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + count));
    for (size_t field : kAddressFields)
        if (Load32(file, field) > at)
            Store32(file, field, Load32(file, field) - static_cast<uint32_t>(count));
}

void Insert(std::vector<uint8_t>& file, size_t at, const std::vector<uint8_t>& bytes)
{
    for (size_t field : kAddressFields)
        if (Load32(file, field) >= at)
            Store32(file, field, Load32(file, field) + static_cast<uint32_t>(bytes.size()));
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
}

// Sets the scrambling bits of every audio and video PES packet of every pack.
void Scramble(std::vector<uint8_t>& movie)
{
    for (size_t pack = 0; pack + kSector <= movie.size(); pack += kSector) {
        size_t at = pack + 14 + (movie[pack + 13] & 7);
        while (at + 6 <= pack + kSector && movie[at] == 0 && movie[at + 1] == 0 && movie[at + 2] == 1) {
            const uint8_t id = movie[at + 3];
            const size_t length = size_t{movie[at + 4]} << 8 | movie[at + 5];
            if (id == 0xE0 || id == 0xC0 || id == 0xBD)
                movie[at + 6] |= 0x30;
            at += 6 + length;
        }
    }
}

// Frames ffmpeg decodes from a file's video, or -1 when it fails.
int DecodedFrames(const std::string& path)
{
    const CommandResult counted = RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                             "stream=nb_read_frames -of csv=p=0 '" + path + "' 2>/dev/null");
    return counted.status == 0 && !counted.output.empty() ? std::stoi(counted.output) : -1;
}

class DamagedRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ProcessResult recorded = RunRtav({"record", m_folder, Fixture("ntsc_mp2.mpg"), "-q"});
        ASSERT_EQ(recorded.status, 0) << recorded.err;
        m_ifo = ReadBytes(Ifo());
        m_movie = ReadBytes(Movie());
        m_info = Info();
        ASSERT_EQ(RunRtav({"extract", m_folder, "-o", m_scratch / "whole.mpg"}).status, 0);
        m_program = ReadBytes(m_scratch / "whole.mpg");
    }
    fs::path Folder() const { return fs::path(m_folder) / "DVD_RTAV"; }
    fs::path Ifo() const { return Folder() / "VR_MANGR.IFO"; }
    fs::path Bup() const { return Folder() / "VR_MANGR.BUP"; }
    fs::path Movie() const { return Folder() / "VR_MOVIE.VRO"; }
    json Info() const
    {
        const ProcessResult info = RunRtav({"info", m_folder, "--json"});
        EXPECT_EQ(info.status, 0) << info.err;
        return info.status == 0 ? json::parse(info.out) : json();
    }
    // What `rtav info --json` reports of the recording itself, without where and how it was read.
    static json Content(json info)
    {
        for (const char* key : {"recording", "managementFile", "readFromBackup", "leftOut", "notes", "copyProtected"})
            info.erase(key);
        return info;
    }
    // The file with ORG_PGCI's cell count far past its bytes: a table every recording needs.
    std::vector<uint8_t> WithProgramsDamaged() const
    {
        std::vector<uint8_t> file = m_ifo;
        const size_t programs = Load32(file, 304);
        file[programs + 2] = file[programs + 3] = 0xFF;
        return file;
    }
    ProcessResult Extract(const std::vector<std::string>& more = {}) const
    {
        std::vector<std::string> args = {"extract", m_folder, "-o", m_scratch / "out.mpg", "--force"};
        args.insert(args.end(), more.begin(), more.end());
        return RunRtav(args);
    }

    TestFolder m_scratch;
    const std::string m_folder = m_scratch / "recording";
    std::vector<uint8_t> m_ifo, m_movie, m_program;
    json m_info;
};

TEST_F(DamagedRecording, ADamagedManagementFileIsReadFromItsBackupWithAWarning)
{
    WriteBytes(Ifo(), WithProgramsDamaged());
    const ProcessResult text = RunRtav({"info", m_folder});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(text.err, HasSubstr("rtav: warning: VR_MANGR.IFO is damaged: the program table (ORG_PGCI) runs past "
                                    "the end of the file; VR_MANGR.BUP was read instead\n"));
    EXPECT_THAT(text.out, HasSubstr("Management information: VR_MANGR.BUP (the backup, read in place of VR_MANGR.IFO)\n"
                                    "  note: VR_MANGR.IFO is damaged: the program table (ORG_PGCI)"));
    const json info = Info();
    EXPECT_EQ(info["managementFile"], "VR_MANGR.BUP");
    EXPECT_EQ(info["readFromBackup"], true);
    EXPECT_EQ(Content(info), Content(m_info));

    // A deletion saves both files again.
    ASSERT_EQ(RunRtav({"delete-program", m_folder, "1"}).status, 0);
    EXPECT_EQ(ReadBytes(Ifo()), ReadBytes(Bup()));
    EXPECT_EQ(Info()["readFromBackup"], false);
}

TEST_F(DamagedRecording, ARecordIntoARecordingWithoutItsManagementFileAddsBehindTheBackup)
{
    fs::remove(Ifo());
    const ProcessResult recorded = RunRtav({"record", m_folder, Fixture("pal_ac3.mpg"), "-q"});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_THAT(recorded.err, HasSubstr("rtav: warning: VR_MANGR.IFO is missing; VR_MANGR.BUP was read instead\n"));
    EXPECT_EQ(ReadBytes(Ifo()), ReadBytes(Bup()));
    EXPECT_EQ(Info()["programs"].size(), 2u);
    EXPECT_EQ(RunRtav({"check", m_folder}).status, 0);
}

// Neither file reads: the failure names each file, its damaged table and why.
TEST_F(DamagedRecording, NeitherFileReadsAndTheFailureSaysWhy)
{
    WriteBytes(Ifo(), WithProgramsDamaged());
    fs::remove(Bup());
    const ProcessResult info = RunRtav({"info", m_folder});
    EXPECT_EQ(info.status, 1);
    EXPECT_THAT(info.err, HasSubstr("rtav: opening the recording in " + Folder().string() +
                                    " (VR_MANGR.IFO is damaged: the program table (ORG_PGCI) runs past the end of the "
                                    "file; VR_MANGR.BUP is missing): the management information is not valid DVD-VR "
                                    "data (code 0x0000000D)"));
}

// Another writer's file that has no room for play lists before its VOB table: no play lists,
// and the VOB table's bytes are not taken for any.
TEST_F(DamagedRecording, AFileWithoutAPlaylistTableReadsAsTheSameRecording)
{
    std::vector<uint8_t> file = m_ifo;
    ASSERT_EQ(Load32(file, 256), 520u);  // an empty PL_SRPT of 8 bytes lies before M_AVFIT
    ASSERT_EQ(file[520 + 3], 1);         // M_AVFIT's attribute set count, which lands where a play list count was
    Remove(file, 512, 8);
    WriteBytes(Ifo(), file);
    fs::remove(Bup());
    const json info = Info();
    EXPECT_EQ(info["playlists"], json::array());
    EXPECT_EQ(info["notes"], json::array());
    EXPECT_EQ(Content(info), Content(m_info));
}

// Another writer's time map without time entries: the VOB's size comes from its VOBU entries,
// and the program extracts as before.
TEST_F(DamagedRecording, AVobWithoutTimeEntriesKeepsItsSize)
{
    std::vector<uint8_t> file = m_ifo;
    const size_t avfit = Load32(file, 256);
    const size_t avfi = avfit + 8 + 60 * file[avfit + 3];
    const size_t vobi = avfit + Load32(file, avfi + 2);
    const size_t tmap = vobi + 23;  // behind M_VOB_GI: the recording's VOBs have no SMLI or AGAPI
    const size_t entries = size_t{file[tmap]} << 8 | file[tmap + 1];
    ASSERT_GE(entries, 1u);
    file[tmap] = file[tmap + 1] = 0;
    Remove(file, tmap + 10, entries * 7);
    WriteBytes(Ifo(), file);
    fs::remove(Bup());
    const json info = Info();
    EXPECT_EQ(info["vobs"][0]["sectorCount"], m_info["vobs"][0]["sectorCount"]);
    EXPECT_EQ(Content(info), Content(m_info));
    ASSERT_EQ(Extract().status, 0);
    EXPECT_TRUE(ReadBytes(m_scratch / "out.mpg") == m_program);
}

// A text table that does not read hides only the item texts; the recording is then not changed.
TEST_F(DamagedRecording, AnUnreadableTextTableIsLeftOutAndTheRecordingKept)
{
    std::vector<uint8_t> file = m_ifo;
    const uint32_t makers = Load32(file, 356);
    Insert(file, makers, {0x11, 0, 0xFF, 0xFF, 0, 0, 0, 7});  // TXTDTI: 65535 item texts in 8 bytes
    Store32(file, 352, makers);
    WriteBytes(Ifo(), file);
    fs::remove(Bup());
    const ProcessResult text = RunRtav({"info", m_folder});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(text.out, HasSubstr("Not read (damaged): texts\n"));
    EXPECT_THAT(text.err, HasSubstr("rtav: warning: VR_MANGR.IFO: the text table (TXTDT_MG) runs past the end of the "
                                    "file; the item texts are left out"));
    const json info = Info();
    EXPECT_EQ(info["leftOut"], json::array({"texts"}));
    EXPECT_EQ(Content(info), Content(m_info));
    const ProcessResult deleted = RunRtav({"delete-program", m_folder, "1"});
    EXPECT_EQ(deleted.status, 1);
    EXPECT_THAT(deleted.err, HasSubstr("(code 0x20000108)"));
    EXPECT_TRUE(ReadBytes(Ifo()) == file);
    const ProcessResult recorded = RunRtav({"record", m_folder, Fixture("pal_ac3.mpg"), "-q"});
    EXPECT_EQ(recorded.status, 1);
    EXPECT_THAT(recorded.err, HasSubstr("(code 0x20000108)"));
    EXPECT_TRUE(ReadBytes(Ifo()) == file);
    EXPECT_TRUE(ReadBytes(Movie()) == m_movie);
}

// Discs and cameras write lower-case names: every command finds them, and edits keep them.
TEST_F(DamagedRecording, LowerCaseNamesWorkForEveryCommand)
{
    const fs::path lower = fs::path(m_folder) / "dvd_rtav";
    fs::rename(Folder(), lower);
    for (const char* name : {"VR_MOVIE.VRO", "VR_MANGR.IFO", "VR_MANGR.BUP"}) {
        std::string l = name;
        std::transform(l.begin(), l.end(), l.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
        fs::rename(lower / name, lower / l);
    }
    const json info = Info();
    EXPECT_EQ(info["recording"], lower.string());
    EXPECT_EQ(info["managementFile"], "vr_mangr.ifo");
    EXPECT_EQ(Content(info), Content(m_info));
    const ProcessResult onto = RunRtav({"extract", m_folder, "-o", lower / "vr_movie.vro", "--force"});
    EXPECT_EQ(onto.status, 2);
    EXPECT_THAT(onto.err, HasSubstr("a file of the recording"));
    ASSERT_EQ(Extract().status, 0);
    EXPECT_TRUE(ReadBytes(m_scratch / "out.mpg") == m_program);
    ASSERT_EQ(RunRtav({"record", m_folder, Fixture("pal_ac3.mpg"), "-q"}).status, 0);
    ASSERT_EQ(RunRtav({"delete-program", m_folder, "1"}).status, 0);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(lower))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"vr_mangr.bup", "vr_mangr.ifo", "vr_movie.vro"}));
    EXPECT_FALSE(fs::exists(Folder()));
}

// A protected recording: its management information says so, and its scrambled packs are not
// extracted.
TEST_F(DamagedRecording, AProtectedRecordingIsShownAndItsScrambledProgramRefused)
{
    EXPECT_EQ(m_info["copyProtected"], false);
    std::vector<uint8_t> file = m_ifo;
    std::fill(file.begin() + 264, file.begin() + 278, uint8_t{0x5A});  // protection flags and title key
    WriteBytes(Ifo(), file);
    std::vector<uint8_t> movie = m_movie;
    Scramble(movie);
    WriteBytes(Movie(), movie);

    const ProcessResult text = RunRtav({"info", m_folder});
    EXPECT_THAT(text.out, HasSubstr("Copy protection: declared"));
    EXPECT_EQ(Info()["copyProtected"], true);
    for (bool skip : {false, true}) {
        const ProcessResult extracted = skip ? Extract({"--skip-errors"}) : Extract();
        EXPECT_EQ(extracted.status, 1);
        EXPECT_THAT(extracted.err, HasSubstr("program 1 is protected against copying: its packs are scrambled (the "
                                             "first at sector 1 of "));
        EXPECT_THAT(extracted.err, HasSubstr("rtav does not decrypt them"));
        EXPECT_FALSE(fs::exists(m_scratch / "out.mpg"));
    }
    // To standard output too, nothing is written.
    const ProcessResult piped = RunRtav({"extract", m_folder});
    EXPECT_EQ(piped.status, 1);
    EXPECT_TRUE(piped.out.empty());
}

// A damaged pack in the middle: refused by default; left out with --skip-errors, which says so
// and writes the rest, which plays.
TEST_F(DamagedRecording, ADamagedPackIsLeftOutOnlyWithSkipErrors)
{
    const size_t damaged = m_movie.size() / kSector / 2;
    std::vector<uint8_t> movie = m_movie;
    std::fill(movie.begin() + static_cast<std::ptrdiff_t>(damaged * kSector),
              movie.begin() + static_cast<std::ptrdiff_t>((damaged + 2) * kSector), uint8_t{0});
    WriteBytes(Movie(), movie);

    const ProcessResult strict = Extract();
    EXPECT_EQ(strict.status, 1);
    EXPECT_THAT(strict.err, HasSubstr("sector " + std::to_string(damaged) + " of "));
    EXPECT_THAT(strict.err, HasSubstr("holds no pack; give --skip-errors to extract what can be read"));
    EXPECT_FALSE(fs::exists(m_scratch / "out.mpg"));

    const ProcessResult skipping = Extract({"--skip-errors"});
    ASSERT_EQ(skipping.status, 0) << skipping.err;
    EXPECT_THAT(skipping.err, HasSubstr("rtav: warning: 2 damaged sectors left out (sectors " + std::to_string(damaged) +
                                        "-" + std::to_string(damaged + 1) + " of "));
    std::vector<uint8_t> expected = m_program;
    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(damaged * kSector),
                   expected.begin() + static_cast<std::ptrdiff_t>((damaged + 2) * kSector));
    EXPECT_TRUE(ReadBytes(m_scratch / "out.mpg") == expected);
    if (HaveFfmpeg()) {
        EXPECT_GT(DecodedFrames(m_scratch / "out.mpg"), 0);
    }
}

// A cut movie file: refused by default; with --skip-errors what it holds is extracted.
TEST_F(DamagedRecording, ACutMovieFileGivesWhatItHoldsWithSkipErrors)
{
    const size_t kept = m_movie.size() / kSector / 2;
    fs::resize_file(Movie(), kept * kSector + 100);  // the last sector cut inside
    EXPECT_EQ(Extract().status, 1);
    const ProcessResult skipping = Extract({"--skip-errors"});
    ASSERT_EQ(skipping.status, 0) << skipping.err;
    EXPECT_THAT(skipping.err, HasSubstr(std::to_string(m_movie.size() / kSector - kept) +
                                        " sectors past the end of "));
    EXPECT_THAT(skipping.err, HasSubstr("missing (the file is cut); the program stream lacks them"));
    const std::vector<uint8_t> expected(m_program.begin(), m_program.begin() + static_cast<std::ptrdiff_t>(kept * kSector));
    EXPECT_TRUE(ReadBytes(m_scratch / "out.mpg") == expected);
    if (HaveFfmpeg()) {
        EXPECT_GT(DecodedFrames(m_scratch / "out.mpg"), 0);
    }
}

}  // namespace
}  // namespace tooltest

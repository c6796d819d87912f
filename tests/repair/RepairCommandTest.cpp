// `rtav repair` as a user runs it: a recording whose management files are gone, damaged, or
// whose movie file was cut short or carries an interrupted write's leftover, rebuilt from the
// movie file and compared with what `rtav info --json` reported of the original. The structural
// checker and ffmpeg judge the result.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <thread>

#include "InfoDocument.h"
#include "ToolProcess.h"
#include "VroCheck.h"

namespace tooltest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using nlohmann::json;
namespace fs = std::filesystem;

constexpr uint64_t kPack = 2048;

fs::path Recording(const fs::path& folder) { return folder / "DVD_RTAV"; }
fs::path Movie(const fs::path& folder) { return Recording(folder) / "VR_MOVIE.VRO"; }

void RemoveManagementFiles(const fs::path& folder)
{
    fs::remove(Recording(folder) / "VR_MANGR.IFO");
    fs::remove(Recording(folder) / "VR_MANGR.BUP");
}

// The recording every test starts from, made once: two writes a second apart, so that their
// VOBs carry different recording times; program streams and elementary streams, 525 and 625
// lines, MPEG audio, AC-3 and LPCM (recorded as such and converted), MPEG-1 and MPEG-2 video,
// texts and an entry point that a repair cannot bring back.
class RepairCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new TestFolder;
        const std::string out = Original().string();
        s_recorded = RunRtav({"record", out, Fixture("ntsc_mp2.mpg"), "--title", "News", "--entry", "1",
                              Fixture("pal_ac3.mpg"), "--title", "Film", "--video", Fixture("ntsc.m2v"), "--audio",
                              Fixture("tone.ac3"), "-q"});
        if (s_recorded.status != 0)
            return;
        // The second write starts in the next second.
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::this_thread::sleep_for(std::chrono::seconds(1) - (now % std::chrono::seconds(1)));
        s_recorded = RunRtav({"record", out, Fixture("ntsc_lpcm.mpg"), Fixture("mpeg1_352x240.mpg"),
                              Fixture("ntsc_mp2.mpg"), "--lpcm", "-q"});
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    void SetUp() override
    {
        ASSERT_EQ(s_recorded.status, 0) << s_recorded.err;
        if (s_info.is_null()) {
            s_info = Info(Original());
            s_vobus = VroCheck::CheckRecording(Recording(Original())).vobus;
        }
        fs::copy(Original(), m_out, fs::copy_options::recursive);
    }

    static fs::path Original() { return s_folder->path() / "original"; }

    ProcessResult Repair(const std::vector<std::string>& options = {})
    {
        std::vector<std::string> args{"repair", m_out.string()};
        args.insert(args.end(), options.begin(), options.end());
        return RunRtav(args);
    }

    static TestFolder* s_folder;
    static ProcessResult s_recorded;
    static json s_info;
    static std::vector<VroCheck::VobuInfo> s_vobus;  // of the original, from the movie file's start
    TestFolder m_scratch;
    const fs::path m_out = m_scratch / "out";
};

TestFolder* RepairCommand::s_folder = nullptr;
ProcessResult RepairCommand::s_recorded;
json RepairCommand::s_info;
std::vector<VroCheck::VobuInfo> RepairCommand::s_vobus;

// The repaired recording's programs: one per VOB, each with one cell that plays its VOB whole
// from its start, as the original's do, without texts and with the cell's start as its one
// entry point.
void ExpectProgramPerVob(const json& repaired)
{
    ASSERT_EQ(repaired["programs"].size(), repaired["vobs"].size());
    for (size_t i = 0; i < repaired["vobs"].size(); ++i) {
        const json& vob = repaired["vobs"][i];
        const json& program = repaired["programs"][i];
        EXPECT_EQ(program["title"], "") << i;
        EXPECT_EQ(program["label"], "") << i;
        EXPECT_EQ(program["recorded"], vob["recorded"]) << i;
        EXPECT_EQ(program["duration"], vob["duration"]) << i;
        ASSERT_EQ(program["cells"].size(), 1u) << i;
        const json& cell = program["cells"][0];
        EXPECT_EQ(cell["vob"], vob["number"]) << i;
        EXPECT_EQ(cell["startPtm"], vob["startPtm"]) << i;
        EXPECT_EQ(cell["endPtm"], vob["endPtm"]) << i;
        ASSERT_EQ(cell["entryPoints"].size(), 1u) << i;
        EXPECT_EQ(cell["entryPoints"][0]["ptm"], vob["startPtm"]) << i;
    }
    EXPECT_TRUE(repaired["playlists"].empty());
}

// Every picture of every program of `folder` decodes: as many as `frames` says of each (and
// with `videoOnly`, the video alone decodes without an error).
void ExpectProgramsPlay(const fs::path& folder, const std::function<int(size_t)>& frames, bool videoOnly = false)
{
    const size_t programs = Info(folder)["programs"].size();
    TestFolder files;
    for (size_t p = 1; p <= programs; ++p) {
        const std::string file = (files / ("program" + std::to_string(p) + ".mpg")).string();
        const ProcessResult extracted = RunRtav({"extract", folder.string(), "--program", std::to_string(p), "-o", file});
        ASSERT_EQ(extracted.status, 0) << extracted.err;
        const int expected = frames(p - 1);
        EXPECT_GT(expected, 0) << p;
        EXPECT_EQ(DecodedFrames(file, videoOnly), expected) << p;
    }
}

void ExpectChecks(const fs::path& folder)
{
    const ProcessResult checked = RunRtav({"check", folder.string()});
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_THAT(checked.out, HasSubstr("no violations"));
}

TEST_F(RepairCommand, ARecordingWithoutManagementFilesComesBackAsRecorded)
{
    RemoveManagementFiles(m_out);
    const std::vector<uint8_t> movie = ReadBytes(Movie(m_out));
    const ProcessResult repaired = Repair();
    ASSERT_EQ(repaired.status, 0) << repaired.err;
    EXPECT_THAT(repaired.out, HasSubstr("Repaired the recording in " + m_out.string() +
                                        " from VR_MOVIE.VRO: 6 VOBs in 6 programs, "));
    EXPECT_THAT(repaired.out, HasSubstr("  VOB 2 (program 2): recorded "));
    EXPECT_THAT(repaired.out, HasSubstr("Lost with the old management files: the programs' titles and labels"));
    EXPECT_THAT(repaired.out, Not(HasSubstr("Dropped")));

    const json after = Info(m_out);
    EXPECT_EQ(after["vobs"], s_info["vobs"]);
    EXPECT_EQ(after["streamSets"], s_info["streamSets"]);
    ExpectProgramPerVob(after);
    for (size_t i = 0; i < after["vobs"].size(); ++i) {
        const json& cell = s_info["programs"][i]["cells"][0];
        EXPECT_EQ(after["programs"][i]["cells"][0]["startPtm"], cell["startPtm"]) << i;
        EXPECT_EQ(after["programs"][i]["cells"][0]["endPtm"], cell["endPtm"]) << i;
    }
    // Two recording times, as the two writes made them.
    EXPECT_EQ(after["vobs"][0]["recorded"], after["vobs"][2]["recorded"]);
    EXPECT_NE(after["vobs"][2]["recorded"], after["vobs"][3]["recorded"]);
    EXPECT_EQ(ReadBytes(Movie(m_out)), movie);
    EXPECT_EQ(ReadBytes(Recording(m_out) / "VR_MANGR.IFO"), ReadBytes(Recording(m_out) / "VR_MANGR.BUP"));
    ExpectChecks(m_out);
    TestFolder originals;
    ExpectProgramsPlay(m_out, [&](size_t p) {
        const std::string file = (originals / "original.mpg").string();
        RunRtav({"extract", Original().string(), "--program", std::to_string(p + 1), "-o", file, "--force"});
        return DecodedFrames(file);
    });
}

// Pictures a VOB of the repaired recording shows, from its duration and its system.
int FramesOf(const json& info, size_t vob)
{
    const json& v = info["vobs"][vob];
    const bool lines625 = info["streamSets"][v["streamSet"].get<size_t>() - 1]["video"]["lines"] == 625;
    return static_cast<int>(std::lround(v["duration"].get<double>() * (lines625 ? 25.0 : 30000.0 / 1001.0)));
}

// The packs of the movie file a repair keeps when the file is cut at `cut` bytes: the whole
// VOBUs before the cut, none that part of a pack follows (that part may be its own).
uint64_t KeptPacks(const std::vector<VroCheck::VobuInfo>& vobus, uint64_t cut)
{
    const uint64_t whole = cut / kPack;
    uint64_t kept = 0;
    for (const VroCheck::VobuInfo& v : vobus) {
        const uint64_t end = uint64_t{v.firstPack} + v.packs;
        if (end < whole || (end == whole && cut % kPack == 0))
            kept = end;
    }
    return kept;
}

TEST_F(RepairCommand, ACutMovieFileKeepsTheWholeVobusBeforeTheCut)
{
    const uint64_t vob2 = s_info["vobs"][1]["startSector"];
    const uint64_t vob3 = s_info["vobs"][2]["startSector"];
    auto vobuStart = [&](uint64_t vobStart, size_t n) {
        for (const VroCheck::VobuInfo& v : s_vobus)
            if (v.firstPack >= vobStart && n-- == 0)
                return uint64_t{v.firstPack};
        ADD_FAILURE() << "no such VOBU";
        return uint64_t{0};
    };
    const uint64_t third = vobuStart(vob2, 2);
    struct Case {
        const char* name;
        uint64_t cut;  // bytes
    };
    const Case cases[] = {
        {"inside a VOBU, between packs", (third + 3) * kPack},
        {"inside a VOBU and inside a pack", (third + 3) * kPack + 1000},
        {"where a VOBU starts", third * kPack},
        {"inside the RDI pack of a VOBU", third * kPack + 100},
        {"inside the first VOBU of a VOB", (vob3 + 3) * kPack + 500},
    };
    for (const Case& c : cases) {
        TestFolder scratch;
        const fs::path out = scratch / "cut";
        fs::copy(Original(), out, fs::copy_options::recursive);
        RemoveManagementFiles(out);
        fs::resize_file(Movie(out), c.cut);
        const uint64_t kept = KeptPacks(s_vobus, c.cut);
        const ProcessResult repaired = RunRtav({"repair", out.string()});
        ASSERT_EQ(repaired.status, 0) << c.name << ": " << repaired.err;
        if (c.cut > kept * kPack)
            EXPECT_THAT(repaired.out,
                        HasSubstr("Dropped: " + std::to_string(c.cut - kept * kPack) + " bytes behind the last VOB"))
                << c.name;
        else
            EXPECT_THAT(repaired.out, Not(HasSubstr("Dropped"))) << c.name;

        const json after = Info(out);
        ASSERT_FALSE(after["vobs"].empty()) << c.name;
        size_t vobs = 0;
        for (const json& original : s_info["vobs"])
            vobs += original["startSector"].get<uint64_t>() < kept;
        ASSERT_EQ(after["vobs"].size(), vobs) << c.name;
        for (size_t i = 0; i < vobs; ++i) {
            const json& vob = after["vobs"][i];
            const json& original = s_info["vobs"][i];
            const uint64_t end = original["startSector"].get<uint64_t>() + original["sectorCount"].get<uint64_t>();
            if (end <= kept) {
                EXPECT_EQ(vob, original) << c.name << " " << i;
                continue;
            }
            // The VOB the cut went through: its whole VOBUs, from its start.
            EXPECT_EQ(vob["startSector"], original["startSector"]) << c.name;
            EXPECT_EQ(vob["sectorCount"].get<uint64_t>(), kept - original["startSector"].get<uint64_t>()) << c.name;
            EXPECT_EQ(vob["startPtm"], original["startPtm"]) << c.name;
            EXPECT_LT(vob["endPtm"], original["endPtm"]) << c.name;
            EXPECT_EQ(vob["recorded"], original["recorded"]) << c.name;
            EXPECT_EQ(vob["streamSet"], original["streamSet"]) << c.name;
        }
        ExpectProgramPerVob(after);
        ExpectChecks(out);
        // An audio frame that went on into the first VOBU dropped is cut, as the file was: the
        // video plays whole.
        ExpectProgramsPlay(out, [&](size_t p) { return FramesOf(after, p); }, true);
    }
}

TEST_F(RepairCommand, DamagedManagementFilesAreRepairedAndReadableOnesKept)
{
    const std::vector<uint8_t> good = ReadBytes(Recording(m_out) / "VR_MANGR.IFO");
    const std::vector<uint8_t> garbage = Pattern(good.size());
    const std::vector<uint8_t> truncated(good.begin(), good.begin() + 300);
    enum class State { Good, Garbage, Truncated, Missing };
    struct Case {
        const char* name;
        State ifo, bup;
        bool force;
        bool repaired;
    };
    const Case cases[] = {
        {"both garbage", State::Garbage, State::Garbage, false, true},
        {"garbage, no backup", State::Garbage, State::Missing, false, true},
        {"no file, a truncated backup", State::Missing, State::Truncated, false, true},
        {"garbage beside a good backup", State::Garbage, State::Good, false, false},
        {"a good file without a backup", State::Good, State::Missing, false, false},
        {"both good", State::Good, State::Good, false, false},
        {"garbage beside a good backup, forced", State::Garbage, State::Good, true, true},
    };
    for (const Case& c : cases) {
        TestFolder scratch;
        const fs::path out = scratch / "damaged";
        fs::copy(Original(), out, fs::copy_options::recursive);
        for (const auto& [name, state] : {std::pair{"VR_MANGR.IFO", c.ifo}, std::pair{"VR_MANGR.BUP", c.bup}}) {
            const fs::path file = Recording(out) / name;
            if (state == State::Missing)
                fs::remove(file);
            else
                WriteBytes(file, state == State::Good ? good : state == State::Garbage ? garbage : truncated);
        }
        const std::vector<uint8_t> ifoBefore = ReadBytes(Recording(out) / "VR_MANGR.IFO");
        std::vector<std::string> args{"repair", out.string()};
        if (c.force)
            args.push_back("--force");
        const ProcessResult result = RunRtav(args);
        if (!c.repaired) {
            EXPECT_EQ(result.status, 1) << c.name;
            EXPECT_THAT(result.err, HasSubstr("rtav: repairing the recording in " + out.string() +
                                              " (--force rebuilds it all the same): "))
                << c.name;
            EXPECT_THAT(result.err, HasSubstr("(code 0x20000109)")) << c.name;
            EXPECT_EQ(ReadBytes(Recording(out) / "VR_MANGR.IFO"), ifoBefore) << c.name;
            continue;
        }
        ASSERT_EQ(result.status, 0) << c.name << ": " << result.err;
        const json after = Info(out);
        EXPECT_EQ(after["vobs"], s_info["vobs"]) << c.name;
        EXPECT_EQ(after["streamSets"], s_info["streamSets"]) << c.name;
        EXPECT_EQ(ReadBytes(Recording(out) / "VR_MANGR.IFO"), ReadBytes(Recording(out) / "VR_MANGR.BUP")) << c.name;
        ExpectChecks(out);
    }
}

TEST_F(RepairCommand, AnInterruptedWritesLeftoverKeepsItsWholeVobus)
{
    // A write killed in its VOB's third VOBU left the packs before that behind the last VOB; so
    // are bytes no VOBU starts in.
    const uint64_t packs = s_vobus[2].firstPack + 3;
    const std::vector<uint8_t> movie = ReadBytes(Movie(m_out));
    AppendBytes(Movie(m_out), std::vector<uint8_t>(movie.begin(), movie.begin() + packs * kPack));
    AppendBytes(Movie(m_out), std::vector<uint8_t>(5 * kPack, 0));
    RemoveManagementFiles(m_out);
    const ProcessResult repaired = Repair();
    ASSERT_EQ(repaired.status, 0) << repaired.err;
    EXPECT_THAT(repaired.out, HasSubstr("7 VOBs in 7 programs"));
    EXPECT_THAT(repaired.out, HasSubstr("Dropped: " + std::to_string(8 * kPack) +
                                        " bytes behind the last VOB (1 VOBU start among them)"));
    const json after = Info(m_out);
    ASSERT_EQ(after["vobs"].size(), 7u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(after["vobs"][i], s_info["vobs"][i]) << i;
    const json& leftover = after["vobs"][6];
    EXPECT_EQ(leftover["startSector"], movie.size() / kPack);
    EXPECT_EQ(leftover["sectorCount"], s_vobus[2].firstPack);
    EXPECT_EQ(leftover["startPtm"], s_info["vobs"][0]["startPtm"]);
    EXPECT_EQ(leftover["recorded"], s_info["vobs"][0]["recorded"]);
    ExpectProgramPerVob(after);
    ExpectChecks(m_out);
}

TEST_F(RepairCommand, FailuresNameTheirCause)
{
    const ProcessResult nothing = RunRtav({"repair", (m_scratch / "none").string()});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_THAT(nothing.err, HasSubstr("rtav: repairing the recording in "));

    RemoveManagementFiles(m_out);
    WriteBytes(Movie(m_out), Pattern(64 * kPack));
    const ProcessResult garbage = Repair();
    EXPECT_EQ(garbage.status, 1);
    EXPECT_THAT(garbage.err, HasSubstr("VR_MOVIE.VRO does not start with a VOB"));
    EXPECT_THAT(garbage.err, HasSubstr("(code 0x2000010A)"));
    EXPECT_FALSE(fs::exists(Recording(m_out) / "VR_MANGR.IFO"));
    EXPECT_FALSE(fs::exists(Recording(m_out) / "VR_MANGR.BUP"));

    EXPECT_EQ(RunRtav({"repair"}).status, 2);
}

}  // namespace
}  // namespace tooltest

// How people point rtav at a recording and name its programs: every command takes the folder
// holding DVD_RTAV, DVD_RTAV itself (in any case) or a file of it; `record DEST/DVD_RTAV`
// records there; --title and --label land where readers look for them; and a path that leads to
// no recording is a message that says what is missing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "TestHandle.h"
#include "ToolProcess.h"
#include "rtav/rtav.h"

namespace tooltest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

ProcessResult Record(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"record"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("-q");
    return RunRtav(argv);
}

int ProgramCount(const fs::path& path)
{
    const ProcessResult info = RunRtav({"info", path.string()});
    const size_t at = info.out.find("Programs: ");
    return info.status == 0 && at != std::string::npos ? std::stoi(info.out.substr(at + 10)) : -1;
}

bool Holds(const std::string& file, const std::string& bytes) { return file.find(bytes) != std::string::npos; }

// ---- the forms of DIR ----------------------------------------------------------------------

TEST(RecordingPaths, EveryCommandTakesEveryForm)
{
    TestFolder root;
    const fs::path holder = root / "holder", lower = root / "lower";
    for (const fs::path& folder : {holder, lower})
        ASSERT_EQ(Record({folder.string(), Fixture("ntsc_mp2.mpg"), Fixture("pal_ac3.mpg"), Fixture("ntsc_mp2.mpg")})
                      .status,
                  0);
    // The two recordings' packs differ in their recording times: each form is compared with its
    // own recording, extracted through the folder that holds it.
    std::map<fs::path, std::string> references;
    for (const fs::path& folder : {holder, lower}) {
        const std::string reference = (folder.string() + ".mpg");
        ASSERT_EQ(RunRtav({"extract", folder.string(), "--program", "2", "-o", reference}).status, 0);
        references[folder] = ReadText(reference);
    }
    fs::rename(lower / "DVD_RTAV", lower / "dvd_rtav");  // as a disc or a camera may name it

    const struct {
        fs::path path;
        fs::path recording;
    } forms[] = {
        {holder, holder / "DVD_RTAV"},
        {holder.string() + "/", holder / "DVD_RTAV"},
        {holder / "DVD_RTAV", holder / "DVD_RTAV"},
        {(holder / "DVD_RTAV").string() + "/", holder / "DVD_RTAV"},
        {holder / "DVD_RTAV/VR_MANGR.IFO", holder / "DVD_RTAV"},
        {lower, lower / "dvd_rtav"},
        {lower / "dvd_rtav", lower / "dvd_rtav"},
        {lower / "dvd_rtav/VR_MANGR.IFO", lower / "dvd_rtav"},
    };
    for (const auto& form : forms) {
        const std::string dir = form.path.string();
        const ProcessResult info = RunRtav({"info", dir});
        EXPECT_EQ(info.status, 0) << dir << info.err;
        EXPECT_THAT(info.out, HasSubstr("Recording in " + form.recording.string() + "\n")) << dir;
        EXPECT_THAT(info.out, HasSubstr("Programs: 3\n")) << dir;
        const ProcessResult json = RunRtav({"info", dir, "--json"});
        EXPECT_THAT(json.out, HasSubstr("\"recording\": \"" + form.recording.string() + "\"")) << dir;
        EXPECT_EQ(RunRtav({"find", dir, "1", "1"}).status, 0) << dir;
        const ProcessResult check = RunRtav({"check", dir});
        EXPECT_EQ(check.status, 0) << dir << check.out << check.err;
        EXPECT_THAT(check.out, HasSubstr("no violations")) << dir;
        const std::string extracted = root / "extracted.mpg";
        EXPECT_EQ(RunRtav({"extract", dir, "--program", "2", "-o", extracted, "--force"}).status, 0) << dir;
        EXPECT_EQ(ReadText(extracted), references.at(form.recording.parent_path())) << dir;
    }

    // The repair too: of a recording that still reads, named by its movie file, and of one
    // whose management files are gone and whose movie file is named as a disc names it, which
    // gets its new files in that case.
    const ProcessResult forced = RunRtav({"repair", (holder / "DVD_RTAV/VR_MOVIE.VRO").string(), "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(ProgramCount(holder), 3);
    const fs::path disc = lower / "dvd_rtav";
    fs::remove(disc / "VR_MANGR.IFO");
    fs::remove(disc / "VR_MANGR.BUP");
    fs::rename(disc / "VR_MOVIE.VRO", disc / "vr_movie.vro");
    const ProcessResult repaired = RunRtav({"repair", disc.string()});
    EXPECT_EQ(repaired.status, 0) << repaired.err;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(disc))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"vr_mangr.bup", "vr_mangr.ifo", "vr_movie.vro"}));
    EXPECT_EQ(ProgramCount(lower), 3);
    EXPECT_EQ(RunRtav({"check", disc.string()}).status, 0);

    // The edits, each through another form, and the removal through the file itself.
    EXPECT_EQ(RunRtav({"delete-program", (holder / "DVD_RTAV/VR_MANGR.IFO").string(), "3"}).status, 0);
    EXPECT_EQ(RunRtav({"delete-cell", (lower / "dvd_rtav").string(), "0", "3", "1"}).status, 0);
    EXPECT_EQ(ProgramCount(holder), 2);
    EXPECT_EQ(ProgramCount(lower), 2);
    EXPECT_EQ(RunRtav({"check", (lower / "dvd_rtav").string()}).status, 0);
    const ProcessResult noPlaylist = RunRtav({"delete-playlist", (holder / "DVD_RTAV").string(), "1"});
    EXPECT_EQ(noPlaylist.status, 1);
    EXPECT_THAT(noPlaylist.err, HasSubstr("there is no play list 1 in "));  // opened: there is none to delete
    std::ofstream(holder / "keep.txt") << "mine";
    const ProcessResult removed = RunRtav({"remove", (holder / "DVD_RTAV/VR_MANGR.IFO").string()});
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(removed.out, "Removed the recording in " + (holder / "DVD_RTAV").string() + "\n");
    EXPECT_FALSE(fs::exists(holder / "DVD_RTAV"));
    EXPECT_EQ(ReadText(holder / "keep.txt"), "mine");
    EXPECT_EQ(RunRtav({"remove", (lower / "dvd_rtav").string()}).status, 0);
    EXPECT_TRUE(fs::is_empty(lower));
}

// Recording into DVD_RTAV used to make DVD_RTAV/DVD_RTAV; now every form records into the
// recording it names, and a failed write takes back what it created.
TEST(RecordingPaths, RecordIntoDvdRtavRecordsThere)
{
    TestFolder root;
    const fs::path out = root / "out";
    ASSERT_EQ(Record({out.string(), Fixture("ntsc_mp2.mpg")}).status, 0);
    const ProcessResult again = RunRtav({"record", (out / "DVD_RTAV").string(), Fixture("pal_ac3.mpg")});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "Recorded 1 program in " + (out / "DVD_RTAV").string() + "\n");
    ASSERT_EQ(Record({(out / "DVD_RTAV/VR_MANGR.IFO").string(), Fixture("ntsc_mp2.mpg")}).status, 0);
    EXPECT_EQ(ProgramCount(out), 3);
    EXPECT_FALSE(fs::exists(out / "DVD_RTAV/DVD_RTAV"));

    // Neither the folder nor its DVD_RTAV there yet.
    const fs::path fresh = root / "fresh";
    ASSERT_EQ(Record({(fresh / "DVD_RTAV").string(), Fixture("ntsc_mp2.mpg")}).status, 0);
    EXPECT_EQ(ProgramCount(fresh), 1);
    EXPECT_FALSE(fs::exists(fresh / "DVD_RTAV/DVD_RTAV"));

    // A lower-case DVD_RTAV is added to, not joined by a capital one.
    fs::rename(fresh / "DVD_RTAV", fresh / "dvd_rtav");
    ASSERT_EQ(Record({fresh.string(), Fixture("pal_ac3.mpg")}).status, 0);
    EXPECT_EQ(ProgramCount(fresh / "dvd_rtav"), 2);
    EXPECT_FALSE(fs::exists(fresh / "DVD_RTAV"));

    const fs::path refused = root / "refused";
    EXPECT_EQ(Record({(refused / "DVD_RTAV").string(), Fixture("ntsc_mp2.mpg"), Fixture("tone.mp2")}).status, 1);
    EXPECT_FALSE(fs::exists(refused));
}

// A DVD_RTAV that is a link is refused by every form of `remove` and `record`, and its target
// is left alone.
TEST(RecordingPaths, ALinkedDvdRtavIsRefusedWhateverNamesIt)
{
    TestFolder root;
    ASSERT_EQ(Record({(root / "elsewhere").string(), Fixture("ntsc_mp2.mpg")}).status, 0);
    const fs::path target = root / "elsewhere/DVD_RTAV";
    const std::string ifo = ReadText(target / "VR_MANGR.IFO"), movie = ReadText(target / "VR_MOVIE.VRO");
    fs::create_directory(root / "linked");
    fs::create_directory_symlink(target, root / "linked/DVD_RTAV");
    for (const fs::path& path : {root / "linked", root / "linked/DVD_RTAV", root / "linked/DVD_RTAV/VR_MANGR.IFO"}) {
        const ProcessResult removed = RunRtav({"remove", path.string()});
        EXPECT_EQ(removed.status, 1) << path;
        EXPECT_THAT(removed.err, HasSubstr("symbolic link")) << path;
        const ProcessResult recorded = Record({path.string(), Fixture("pal_ac3.mpg")});
        EXPECT_EQ(recorded.status, 1) << path;
        EXPECT_THAT(recorded.err, HasSubstr("symbolic link")) << path;
        EXPECT_EQ(RunRtav({"info", path.string()}).status, 0) << path;  // reading follows the link
    }
    EXPECT_EQ(ReadText(target / "VR_MANGR.IFO"), ifo);
    EXPECT_EQ(ReadText(target / "VR_MOVIE.VRO"), movie);
    EXPECT_TRUE(fs::is_symlink(root / "linked/DVD_RTAV"));
}

// ---- the two texts -------------------------------------------------------------------------

struct Texts {
    std::string label, title;
};

// The program's texts as a library host reads them: primary, secondary.
Texts LibraryTexts(const fs::path& dir, int program)
{
    Handle h;
    EXPECT_EQ(RtavOpen(h, dir.wstring().c_str()), 0);
    char primary[RTAV_WHOLE_TEXT_SIZE] = {}, secondary[RTAV_WHOLE_TEXT_SIZE] = {};
    EXPECT_EQ(RtavGetProgramTexts(h, 0, program, primary, sizeof primary, secondary, sizeof secondary), 0);
    return {primary, secondary};
}

// The 128-byte text field as a reader of the format takes it: the label in the first 64 bytes,
// the title in the recording's set in the second.
std::string TextField(const std::string& label, const std::string& title)
{
    return label + std::string(64 - label.size(), '\0') + title;
}

TEST(RecordingPaths, TitleAndLabelLandWhereReadersLook)
{
    TestFolder root;
    const fs::path latin = root / "latin";
    ASSERT_EQ(Record({latin.string(), Fixture("ntsc_mp2.mpg"), "--title", "Caf\xC3\xA9 cr\xC3\xA8me", "--label",
                      "NEWS 1", Fixture("pal_ac3.mpg")})
                  .status,
              0);
    const std::string ifo = ReadText(latin / "DVD_RTAV/VR_MANGR.IFO");
    EXPECT_EQ(static_cast<uint8_t>(ifo.at(67)), 0x11);  // ISO 8859-1
    EXPECT_TRUE(Holds(ifo, TextField("NEWS 1", "Caf\xE9 cr\xE8me")));
    EXPECT_TRUE(Holds(ifo, TextField("", "pal_ac3")));  // named after its file, as the title
    EXPECT_EQ(LibraryTexts(latin, 1).label, "NEWS 1");
    EXPECT_EQ(LibraryTexts(latin, 1).title, "Caf\xC3\xA9 cr\xC3\xA8me");
    EXPECT_EQ(LibraryTexts(latin, 2).label, "");
    EXPECT_EQ(LibraryTexts(latin, 2).title, "pal_ac3");
    const ProcessResult info = RunRtav({"info", latin.string()});
    EXPECT_THAT(info.out, HasSubstr("  Program 1: \"Caf\xC3\xA9 cr\xC3\xA8me\", label \"NEWS 1\"\n"));
    EXPECT_THAT(info.out, HasSubstr("  Program 2: \"pal_ac3\"\n"));
    const ProcessResult json = RunRtav({"info", latin.string(), "--json"});
    EXPECT_THAT(json.out, HasSubstr("\"label\": \"NEWS 1\""));
    EXPECT_THAT(json.out, HasSubstr("\"title\": \"Caf\xC3\xA9 cr\xC3\xA8me\""));
    EXPECT_EQ(RunRtav({"check", latin.string()}).status, 0);

    // A Japanese title is stored in Shift-JIS, beside an empty label.
    const fs::path japanese = root / "japanese";
    ASSERT_EQ(Record({japanese.string(), Fixture("ntsc_mp2.mpg"), "--title", "日本"}).status, 0);
    const std::string sjis = ReadText(japanese / "DVD_RTAV/VR_MANGR.IFO");
    EXPECT_EQ(static_cast<uint8_t>(sjis.at(67)), 0x12);
    EXPECT_TRUE(Holds(sjis, TextField("", "\x93\xFA\x96\x7B")));
    EXPECT_EQ(LibraryTexts(japanese, 1).title, "日本");
    EXPECT_EQ(RunRtav({"check", japanese.string()}).status, 0);
}

// ---- what a wrong path says ------------------------------------------------------------------

// Runs the tool as an unprivileged user when the tests run as root, for whom nothing is
// unreadable; none when that cannot be done.
std::optional<ProcessResult> RunUnprivileged(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{RtavPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    if (::geteuid() != 0)
        return RunProcess(argv);
    if (!fs::exists("/usr/bin/setpriv"))
        return std::nullopt;
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    return RunProcess(argv);
}

struct WrongPath {
    const char* name;
    const char* given;                              // under the test's folder
    std::function<void(const fs::path&)> make;      // builds it there
    std::vector<std::string> said;                  // "@" stands for the given path
    bool recordingFolder = false;                   // its DVD_RTAV is a folder: `remove` clears it
    bool unprivileged = false;                      // only seen by a user who is not root
};

void PrintTo(const WrongPath& c, std::ostream* out) { *out << c.name; }

const char* const kForms = "name the folder that holds DVD_RTAV, the DVD_RTAV folder or its VR_MANGR.IFO";

void Make(const fs::path& file, const std::string& text = "x")
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

const WrongPath kWrongPaths[] = {
    {"NoSuchFolder", "nothere", [](const fs::path&) {}, {"no recording in @: @ does not exist; ", kForms}},
    {"AFile", "notes.txt", [](const fs::path& p) { Make(p); },
     {"no recording at @: it is a file, not VR_MANGR.IFO, VR_MANGR.BUP or VR_MOVIE.VRO; ", kForms}},
    {"NoDvdRtav", "plain", [](const fs::path& p) { fs::create_directories(p); },
     {"no recording in @ (no DVD_RTAV/VR_MANGR.IFO): ", kForms}},
    {"DvdRtavIsAFile", "odd", [](const fs::path& p) { Make(p / "DVD_RTAV"); },
     {"no recording in @: @/DVD_RTAV is a file, not a folder"}},
    {"EmptyDvdRtav", "blank", [](const fs::path& p) { fs::create_directories(p / "DVD_RTAV"); },
     {"no recording in @/DVD_RTAV (no VR_MANGR.IFO): the folder is empty"}, true},
    {"MovieFileAlone", "movie", [](const fs::path& p) { Make(p / "DVD_RTAV/VR_MOVIE.VRO"); },
     {"no recording in @/DVD_RTAV (no VR_MANGR.IFO): VR_MOVIE.VRO is there without the management information",
      "restore VR_MANGR.IFO"},
     true},
    {"RecordingOneFolderDown", "nested",
     [](const fs::path& p) { Make(p / "DVD_RTAV/DVD_RTAV/VR_MANGR.IFO"); },
     {"no recording in @/DVD_RTAV (no VR_MANGR.IFO); @/DVD_RTAV/DVD_RTAV holds one: name that folder"}},
    {"TwoSpellings", "twice",
     [](const fs::path& p) {
         fs::create_directories(p / "dvd_rtav");
         fs::create_directories(p / "Dvd_Rtav");
     },
     {"@ holds DVD_RTAV in more than one spelling (", "): name the one you mean"}},
    {"UnreadableDvdRtav", "locked",
     [](const fs::path& p) {
         Make(p / "DVD_RTAV/VR_MANGR.IFO");
         fs::permissions(p / "DVD_RTAV", fs::perms::none);
     },
     {"cannot read @/DVD_RTAV: Permission denied"}, false, true},
    {"UnreadableIfo", "sealed",
     [](const fs::path& p) {
         Make(p / "DVD_RTAV/VR_MANGR.IFO");
         fs::permissions(p / "DVD_RTAV/VR_MANGR.IFO", fs::perms::none);
     },
     {"cannot read @/DVD_RTAV/VR_MANGR.IFO: Permission denied"}, false, true},
};

class WrongPaths : public ::testing::TestWithParam<WrongPath> {
protected:
    void SetUp() override
    {
        m_given = (m_root / GetParam().given).string();
        GetParam().make(m_given);
    }
    void TearDown() override
    {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(m_root.path(), ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }

    std::optional<ProcessResult> Run(const std::vector<std::string>& args) const
    {
        return GetParam().unprivileged ? RunUnprivileged(args) : RunRtav(args);
    }

    void ExpectSaid(const std::string& err, const std::string& what) const
    {
        for (std::string text : GetParam().said) {
            for (size_t at; (at = text.find('@')) != std::string::npos;)
                text.replace(at, 1, m_given);
            EXPECT_THAT(err, HasSubstr(text)) << what;
        }
        EXPECT_THAT(err, Not(HasSubstr("not valid"))) << what;
        EXPECT_THAT(err, Not(HasSubstr("0x00000057"))) << what;
    }

    TestFolder m_root;
    std::string m_given;
};

TEST_P(WrongPaths, EveryCommandSaysWhatIsMissing)
{
    const std::string output = m_root / "out.mpg";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"info", m_given},
             {"info", m_given, "--json"},
             {"find", m_given, "1", "0"},
             {"check", m_given},
             {"delete-cell", m_given, "0", "1", "1"},
             {"delete-program", m_given, "1"},
             {"delete-playlist", m_given, "1"},
             {"extract", m_given, "-o", output}}) {
        const std::optional<ProcessResult> result = Run(args);
        if (!result)
            GTEST_SKIP() << "no way to run as a user who is not root";
        EXPECT_EQ(result->status, 1) << args[0];
        EXPECT_EQ(result->out, "") << args[0];
        EXPECT_EQ(std::count(result->err.begin(), result->err.end(), '\n'), 1) << args[0] << result->err;
        ExpectSaid(result->err, args[0]);
    }
    EXPECT_FALSE(fs::exists(output));
}

// `remove` also clears a DVD_RTAV that holds no management information, with the reason as a
// warning; where there is no such folder it fails with the same message.
TEST_P(WrongPaths, RemoveSaysItToo)
{
    if (GetParam().unprivileged || std::string(GetParam().name) == "RecordingOneFolderDown")
        GTEST_SKIP() << "removing what cannot be read, or a folder holding more, is another story";
    const ProcessResult result = RunRtav({"remove", m_given});
    ExpectSaid(result.err, "remove");
    if (GetParam().recordingFolder) {
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_THAT(result.err, HasSubstr("rtav: warning: "));
        EXPECT_FALSE(fs::exists(fs::path(m_given) / "DVD_RTAV"));
        EXPECT_TRUE(fs::is_directory(m_given));
    } else {
        EXPECT_EQ(result.status, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(RecordingPaths, WrongPaths, ::testing::ValuesIn(kWrongPaths),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingPaths, RecordSaysWhereItCannotRecord)
{
    TestFolder root;
    Make(root / "notes.txt", "mine");
    Make(root / "odd/DVD_RTAV", "mine");
    fs::create_directories(root / "twice/dvd_rtav");
    fs::create_directories(root / "twice/Dvd_Rtav");
    const struct {
        fs::path destination;
        std::string said;
    } cases[] = {
        {root / "notes.txt", "no recording at " + (root / "notes.txt").string() + ": it is a file"},
        {root / "odd", "cannot record into " + (root / "odd").string() + ": " + (root / "odd/DVD_RTAV").string() +
                           " is a file, not a folder"},
        {root / "twice", "holds DVD_RTAV in more than one spelling"},
    };
    for (const auto& c : cases) {
        const ProcessResult result = Record({c.destination.string(), Fixture("ntsc_mp2.mpg")});
        EXPECT_EQ(result.status, 1) << c.destination;
        EXPECT_THAT(result.err, HasSubstr(c.said)) << c.destination;
    }
    EXPECT_EQ(ReadText(root / "notes.txt"), "mine");
    EXPECT_EQ(ReadText(root / "odd/DVD_RTAV"), "mine");
    EXPECT_FALSE(fs::exists(root / "twice/DVD_RTAV"));
}

}  // namespace
}  // namespace tooltest

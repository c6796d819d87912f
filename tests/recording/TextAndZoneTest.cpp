// Texts and times through whole recordings: a new recording declares a character set that holds
// its texts, a text no set holds is refused before anything is written, whole texts come back
// through RtavGetProgramTexts, and times appended to a recording follow its time-zone word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "TestHandle.h"
#include "ScopedTimeZone.h"
#include "TestFolder.h"
#include "VroCheck.h"
#include "rtav/rtav.h"

namespace {

namespace fs = std::filesystem;

const RtavManufacturerInfo kMaker{sizeof(RtavManufacturerInfo), "RTAVTEST", 8, "made by the tests", 17};

constexpr size_t kCharSetByte = 67;
constexpr size_t kZoneByte = 64;

// 32 Japanese characters: 64 bytes in Shift-JIS, the most a title holds, and 96 in UTF-8.
const std::string kLongJapanese = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみ";
const std::string kLatin1 = "Caf\xC3\xA9 cr\xC3\xA8me";


// ntsc_mp2.mpg as a program-stream file source.
class FileSource {
public:
    FileSource() : m_path(TestData("ntsc_mp2.mpg").wstring()) { m_ps.path = m_path.c_str(); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    const RtavSourceInfo* get() const { return &m_info; }

private:
    std::wstring m_path;
    RtavPsFileSource m_ps{};
    RtavSourceInfo m_info{sizeof(RtavSourceInfo), RTAV_SOURCE_PS_FILE, &m_ps, 0, 0, nullptr};
};

int AddProgram(RtavHandle h, const char* title, const char* subtitle = nullptr)
{
    static const FileSource source;
    const RtavProgramInfo program{sizeof program, title, subtitle};
    return RtavAddProgram(h, &program, source.get());
}

int Record(const TestFolder& dir, const std::vector<std::pair<const char*, const char*>>& programs)
{
    Handle h;
    for (auto [title, subtitle] : programs)
        EXPECT_EQ(AddProgram(h, title, subtitle), 0) << title;
    const int written = RtavWrite(h, &kMaker, dir.wide().c_str(), nullptr, 0);
    if (written == 0) {
        const VroCheck::Report report = VroCheck::CheckRecording(dir / "DVD_RTAV");
        EXPECT_TRUE(report.ok()) << report.Describe();
    }
    return written;
}

fs::path Ifo(const TestFolder& dir) { return dir / "DVD_RTAV" / "VR_MANGR.IFO"; }

struct Texts {
    int rc = -1;
    std::string primary, secondary;
};

Texts ProgramTexts(const TestFolder& dir, int program)
{
    Handle h;
    EXPECT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    char primary[RTAV_WHOLE_TEXT_SIZE], secondary[RTAV_WHOLE_TEXT_SIZE];
    Texts texts;
    texts.rc = RtavGetProgramTexts(h, 0, program, primary, sizeof primary, secondary, sizeof secondary);
    if (texts.rc == 0)
        texts = {0, primary, secondary};
    return texts;
}

bool Holds(const std::vector<uint8_t>& file, const std::string& bytes)
{
    return std::search(file.begin(), file.end(), bytes.begin(), bytes.end(),
                       [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }) != file.end();
}

// Every file of the recording, for "nothing was written".
std::vector<std::vector<uint8_t>> Snapshot(const TestFolder& dir)
{
    std::vector<std::vector<uint8_t>> files;
    for (const char* name : {"VR_MANGR.IFO", "VR_MANGR.BUP", "VR_MOVIE.VRO"})
        files.push_back(ReadBytes(dir / "DVD_RTAV" / name));
    return files;
}

TEST(RecordedTexts, ALatinTitleMakesAnIso8859Recording)
{
    TestFolder dir;
    ASSERT_EQ(Record(dir, {{kLatin1.c_str(), nullptr}}), 0);
    const std::vector<uint8_t> ifo = ReadBytes(Ifo(dir));
    EXPECT_EQ(ifo.at(kCharSetByte), 0x11);
    EXPECT_TRUE(Holds(ifo, "Caf\xE9 cr\xE8me"));
    EXPECT_FALSE(Holds(ifo, "Caf? cr?me"));
    const Texts texts = ProgramTexts(dir, 1);
    EXPECT_EQ(texts.rc, 0);
    EXPECT_EQ(texts.primary, kLatin1);
    EXPECT_EQ(texts.secondary, "");
}

TEST(RecordedTexts, ALongJapaneseTitleComesBackWhole)
{
    TestFolder dir;
    ASSERT_EQ(Record(dir, {{kLongJapanese.c_str(), "日本"}}), 0);
    const std::vector<uint8_t> ifo = ReadBytes(Ifo(dir));
    EXPECT_EQ(ifo.at(kCharSetByte), 0x12);
    const Texts texts = ProgramTexts(dir, 1);
    EXPECT_EQ(texts.rc, 0);
    EXPECT_EQ(texts.primary, kLongJapanese);
    EXPECT_EQ(texts.secondary, "日本");

    // The query record's 65 bytes hold 21 whole characters of it, never a split one.
    Handle h;
    ASSERT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    RtavProgramRecord record{};
    record.cbSize = sizeof record;
    ASSERT_EQ(RtavGetProgramInfo(h, 0, 1, &record), 0);
    EXPECT_EQ(std::string(record.primaryText), kLongJapanese.substr(0, 21 * 3));
}

TEST(RecordedTexts, AnAsciiJobKeepsTheJapaneseSet)
{
    TestFolder dir;
    ASSERT_EQ(Record(dir, {{"plain", "second"}}), 0);
    EXPECT_EQ(ReadBytes(Ifo(dir)).at(kCharSetByte), 0x12);
    EXPECT_EQ(ProgramTexts(dir, 1).secondary, "second");
}

// Recorders and readers show the second text as the title, in whatever set the file declares:
// a Latin title there makes an ISO 8859-1 recording that keeps it beside an ASCII label, and an
// edit saves it again.
TEST(RecordedTexts, TheSecondTextIsKeptInEverySet)
{
    TestFolder dir;
    ASSERT_EQ(Record(dir, {{"", "Soir"}, {"NEWS", kLatin1.c_str()}}), 0);
    std::vector<uint8_t> ifo = ReadBytes(Ifo(dir));
    EXPECT_EQ(ifo.at(kCharSetByte), 0x11);
    // The label opens the 128-byte text field, the title its second half.
    const std::string field = "NEWS" + std::string(60, '\0') + "Caf\xE9 cr\xE8me";
    EXPECT_TRUE(Holds(ifo, field));
    Texts texts = ProgramTexts(dir, 2);
    EXPECT_EQ(texts.rc, 0);
    EXPECT_EQ(texts.primary, "NEWS");
    EXPECT_EQ(texts.secondary, kLatin1);

    Handle h;
    ASSERT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
    ASSERT_EQ(RtavDeleteProgram(h, 0, 1, &kMaker), 0);
    ASSERT_EQ(RtavCloseCompacting(h), 0);
    ifo = ReadBytes(Ifo(dir));
    EXPECT_TRUE(Holds(ifo, field));
    EXPECT_EQ(ReadBytes(dir / "DVD_RTAV" / "VR_MANGR.BUP"), ifo);
    texts = ProgramTexts(dir, 1);
    EXPECT_EQ(texts.primary, "NEWS");
    EXPECT_EQ(texts.secondary, kLatin1);
}

// Texts that no recording, or not this one, could hold are refused before any byte is written.
TEST(RecordedTexts, TextsTheSetCannotHoldAreRefusedAndNothingIsWritten)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> job;
    };
    const Case cases[] = {
        {"Latin and Japanese texts", {{"Caf\xC3\xA9", nullptr}, {"日本", nullptr}}},
        {"a Latin label beside a Japanese title", {{"Caf\xC3\xA9", "日本"}}},
    };
    for (const Case& c : cases) {
        TestFolder dir;
        Handle h;
        for (auto [title, subtitle] : c.job)
            EXPECT_EQ(AddProgram(h, title, subtitle), 0) << c.what;
        EXPECT_EQ(RtavWrite(h, &kMaker, dir.wide().c_str(), nullptr, 0), RTAV_E_TEXT_UNREPRESENTABLE) << c.what;
        EXPECT_TRUE(fs::is_empty(dir.path())) << c.what;
    }

    // An existing Japanese recording keeps its set: a Latin title cannot join it.
    TestFolder dir;
    ASSERT_EQ(Record(dir, {{"日本", nullptr}}), 0);
    const auto before = Snapshot(dir);
    Handle h;
    ASSERT_EQ(AddProgram(h, kLatin1.c_str()), 0);
    EXPECT_EQ(RtavWrite(h, &kMaker, dir.wide().c_str(), nullptr, 0), RTAV_E_TEXT_UNREPRESENTABLE);
    EXPECT_EQ(Snapshot(dir), before);
}

TEST(RecordedTexts, AddProgramRefusesTextsNoRecordingHolds)
{
    const std::string tooLong = kLongJapanese + "む";  // 66 bytes in every set that holds it
    const std::string longAscii(65, 'a');
    struct Case {
        const char* what;
        const char* title;
        const char* subtitle;
        int rc;
    };
    const Case cases[] = {
        {"an emoji", "smile \xF0\x9F\x98\x80", nullptr, RTAV_E_TEXT_UNREPRESENTABLE},
        {"an emoji second text", "smile", "\xF0\x9F\x98\x80", RTAV_E_TEXT_UNREPRESENTABLE},
        {"Latin and Japanese in one title", "Caf\xC3\xA9 日本", nullptr, RTAV_E_TEXT_UNREPRESENTABLE},
        {"a stray continuation byte", "Caf\xA9", nullptr, RTAV_ERROR_INVALID_PARAMETER},
        {"Latin-1 bytes, not UTF-8", "Caf\xE9 cr\xE8me", nullptr, RTAV_ERROR_INVALID_PARAMETER},
        {"an overlong form", "\xC0\xAF", nullptr, RTAV_ERROR_INVALID_PARAMETER},
        {"a surrogate", "\xED\xA0\x80", nullptr, RTAV_ERROR_INVALID_PARAMETER},
        {"a truncated second text", "fine", "\xE6\x97", RTAV_ERROR_INVALID_PARAMETER},
        {"33 Japanese characters", tooLong.c_str(), nullptr, RTAV_ERROR_INVALID_PARAMETER},
        {"65 ASCII characters", longAscii.c_str(), nullptr, RTAV_ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        Handle h;
        EXPECT_EQ(AddProgram(h, c.title, c.subtitle), c.rc) << c.what;
        // Nothing joined the job: the write records an empty recording.
        TestFolder dir;
        ASSERT_EQ(RtavWrite(h, &kMaker, dir.wide().c_str(), nullptr, 0), 0) << c.what;
        Handle reader;
        ASSERT_EQ(RtavOpen(reader, dir.wide().c_str()), 0);
        int programs = -1, cells = -1;
        EXPECT_EQ(RtavGetPgcCounts(reader, 0, &programs, &cells), 0);
        EXPECT_EQ(programs, 0) << c.what;
    }
}

// ---- times -------------------------------------------------------------------------------

time_t Seconds(const RtavSystemTime& t)
{
    return UtcSeconds(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

// A Japanese recorder's recording (zone word 0x121C, UTC+9:00) gets a program on machines in
// other zones: the word stays, and the new VOB is stamped in UTC+9 like the recorder's own.
TEST(RecordedTimes, AnAppendedVobIsStampedInTheRecordingsZone)
{
    TestFolder dir;
    {
        ScopedTimeZone utc("UTC0");
        ASSERT_EQ(Record(dir, {{"recorder", nullptr}}), 0);
    }
    for (const char* name : {"VR_MANGR.IFO", "VR_MANGR.BUP"}) {
        std::vector<uint8_t> file = ReadBytes(dir / "DVD_RTAV" / name);
        file.at(kZoneByte) = 0x12;
        file.at(kZoneByte + 1) = 0x1C;
        WriteBytes(dir / "DVD_RTAV" / name, file);
    }
    int vob = 1;
    for (const char* zone : {"America/New_York", "UTC0", "Asia/Tokyo"}) {
        ScopedTimeZone machine(zone);
        ++vob;
        const time_t before = std::time(nullptr);
        ASSERT_EQ(Record(dir, {{zone, nullptr}}), 0) << zone;
        const time_t after = std::time(nullptr);
        const std::vector<uint8_t> ifo = ReadBytes(Ifo(dir));
        EXPECT_EQ(ifo.at(kZoneByte), 0x12) << zone;
        EXPECT_EQ(ifo.at(kZoneByte + 1), 0x1C) << zone;

        Handle h;
        ASSERT_EQ(RtavOpen(h, dir.wide().c_str()), 0);
        RtavVobRecord record{};
        record.cbSize = sizeof record;
        ASSERT_EQ(RtavGetVobInfo(h, vob, &record), 0);
        const time_t instant = Seconds(record.recorded) - 9 * 3600;
        EXPECT_GE(instant, before) << zone;
        EXPECT_LE(instant, after) << zone;
    }
}

}  // namespace

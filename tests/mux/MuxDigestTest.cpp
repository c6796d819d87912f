// The multiplexer's bytes pinned by digest: each fixture goes through the set-up a recording
// uses (the VOB source, its providers and pumps, CMux and the built component) with a fixed
// recording time, and the SHA-256 of the VOB and of its VOBU table are compared with the
// values below. Nothing else in a pass depends on the clock, the locale or the machine, so any
// change of these bytes is a change of the multiplexer, its inputs or the set-up.
//
// Re-pinning, only for a deliberate change of the stream: run
//   mux_tests --gtest_filter='Fixtures/MuxDigest.*'
// check the new output independently (rtav-vrocheck on a recording, ffprobe), and copy the
// digests the failures print into the table, saying in the commit why the bytes changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "MuxTestSupport.h"
#include "TestFolder.h"
#include "VroCheck.h"
#include "format/BigEndian.h"
#include "mux/Mux.h"
#include "mux/MuxSetup.h"
#include "mux/Vob.h"
#include "platform/Time.h"

namespace {

// 2012-07-31 23:59:58, which packs into 1F 71 FF 7E FA. The digests below were recorded from
// the multiplexer that still read the clock itself, with this time written over the recording
// time of its RDI packs.
constexpr RtavSystemTime kRecorded{2012, 7, 2, 31, 23, 59, 58, 0};
constexpr uint8_t kRecordedField[kRecordTimeSize] = {0x1F, 0x71, 0xFF, 0x7E, 0xFA};

std::wstring Fixture(const char* name)
{
    const std::string path = std::string(MUX_TEST_DATA "/") + name;
    return std::wstring(path.begin(), path.end());
}

// The SHA-256 of `bytes` in hex, as sha256sum prints it.
std::string Sha256(const std::string& bytes)
{
    TestFolder folder;
    const std::string path = (folder.path() / "digest.in").string();
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const CommandResult r = RunCommand("sha256sum '" + path + "'");
    return r.status == 0 ? r.output.substr(0, r.output.find(' ')) : "sha256sum failed";
}
std::string Sha256(const std::vector<uint8_t>& bytes) { return Sha256(std::string(bytes.begin(), bytes.end())); }

// One line per entry: start pack, start time (90 kHz), reference-picture byte.
std::string TableText(const _tagMuxVobuTable& table)
{
    std::ostringstream text;
    for (uint32_t i = 0; i <= table.count; ++i)
        text << table.entries[i].startPack << ' ' << table.entries[i].startTime << ' '
             << unsigned{table.entries[i].referenceInfo} << '\n';
    return text.str();
}

// Where VOBU_REC_TM lies in each RDI pack of `vob`: the RDI packet follows the system header as
// 00 00 01 BF, its length, sub-stream 0x50, then RDI_GI, whose bytes 11 to 15 are the time.
std::vector<size_t> RecordTimeOffsets(const std::vector<uint8_t>& vob)
{
    std::vector<size_t> offsets;
    for (size_t pack = 0; pack + 2048 <= vob.size(); pack += 2048) {
        for (size_t at = pack + 14; at < pack + 64; ++at) {
            if (vob[at] == 0 && vob[at + 1] == 0 && vob[at + 2] == 1 && vob[at + 3] == 0xBF && vob[at + 6] == 0x50) {
                offsets.push_back(at + 7 + 11);
                break;
            }
        }
    }
    return offsets;
}

struct DigestCase {
    const char* name;
    int kind;           // RTAV_SOURCE_PS_FILE or RTAV_SOURCE_ES_FILES
    const char* file;   // the program stream, or the video elementary stream
    const char* audio;  // the audio elementary stream
    uint32_t vobus;
    const char* vobSha256;
    const char* tableSha256;
};

void PrintTo(const DigestCase& c, std::ostream* os) { *os << c.name; }

// What one pass left: the VOB, its VOBU table as TableText, and where its recording times lie.
struct Pass {
    uint32_t error = 0;
    std::vector<uint8_t> vob;
    uint32_t vobus = 0;
    std::string table;
    std::vector<size_t> times;
};

// A pass as CVob::Multiplex runs one (written in the background), into memory; with the
// recording time given unless null.
Pass Multiplex(const DigestCase& c, const RtavSystemTime* recorded)
{
    const std::wstring file = Fixture(c.file);
    const std::wstring audio = c.audio ? Fixture(c.audio) : std::wstring();
    RtavPsFileSource ps{file.c_str()};
    RtavEsFileSource es{file.c_str(), audio.c_str()};
    const void* kindRecord = c.kind == RTAV_SOURCE_PS_FILE ? static_cast<const void*>(&ps) : &es;
    const RtavSourceInfo source{sizeof source, c.kind, kindRecord, 0, 0, nullptr};
    Pass pass;
    MemoryOutputStream output;
    CMux mux(BuiltComponent());
    pass.error = RunError([&] {
        const std::unique_ptr<CVob> vob = CreateVob(nullptr, &source);
        mux.Prepare();
        mux.SetMode(MUX_MODE_VOBU_TABLE);
        mux.SetOutput(&output, CMux::Writing::InBackground);
        if (recorded)
            mux.SetRecordingTime(*recorded);
        const std::unique_ptr<CMuxSetup> setup = vob->CreateMuxSetup();
        setup->ConnectStreams(mux);
        mux.Run(nullptr);
    });
    const _tagMuxVobuTable* table = mux.GetVobuTable();
    if (pass.error || !table)
        return pass;
    pass.vob = std::move(output.bytes);
    pass.vobus = table->count;
    pass.table = TableText(*table);
    pass.times = RecordTimeOffsets(pass.vob);
    return pass;
}

const uint8_t* At(const Pass& pass, size_t offset) { return pass.vob.data() + offset; }

class MuxDigest : public ::testing::TestWithParam<DigestCase> {};

TEST_P(MuxDigest, PinsTheBytesOfTheVobAndItsTable)
{
    const DigestCase& c = GetParam();
    const Pass pass = Multiplex(c, &kRecorded);
    ASSERT_EQ(pass.error, 0u);
    ASSERT_FALSE(pass.vob.empty());
    // Every VOBU's RDI pack carries the time given, and the VOB is sound by the checker's reading.
    EXPECT_EQ(pass.times.size(), pass.vobus);
    for (size_t at : pass.times)
        EXPECT_TRUE(std::equal(std::begin(kRecordedField), std::end(kRecordedField), At(pass, at))) << "at byte " << at;
    const VroCheck::Report report = VroCheck::CheckVob(pass.vob);
    EXPECT_TRUE(report.ok()) << report.Describe();

    EXPECT_EQ(pass.vobus, c.vobus);
    EXPECT_EQ(Sha256(pass.vob), c.vobSha256) << pass.vob.size() << " bytes";
    EXPECT_EQ(Sha256(pass.table), c.tableSha256) << pass.table;
}

// Without a time given, a pass stamps its RDI packs with the local time when it starts, as a
// recording always has.
TEST(MuxRecordingTime, IsTheLocalTimeOfThePassUnlessGiven)
{
    const auto packed = [](const RtavSystemTime& time) {
        RecordTime t;
        t.SetFromSystemTime(time);
        std::array<uint8_t, kRecordTimeSize> field{};
        t.Pack(field.data());
        return field;
    };
    const auto before = packed(GetLocalSystemTime());
    const Pass pass = Multiplex({"NtscMp2", RTAV_SOURCE_PS_FILE, "ntsc_mp2.mpg", nullptr, 0, "", ""}, nullptr);
    const auto after = packed(GetLocalSystemTime());
    ASSERT_EQ(pass.error, 0u);
    ASSERT_EQ(pass.times.size(), pass.vobus);
    ASSERT_GT(pass.vobus, 0u);
    // The field runs from year to second, most significant bit first: its bytes order as the times do.
    for (size_t at : pass.times) {
        EXPECT_FALSE(std::lexicographical_compare(At(pass, at), At(pass, at) + kRecordTimeSize, before.begin(), before.end()))
            << "at byte " << at;
        EXPECT_FALSE(std::lexicographical_compare(after.begin(), after.end(), At(pass, at), At(pass, at) + kRecordTimeSize))
            << "at byte " << at;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, MuxDigest,
    ::testing::Values(
        DigestCase{"NtscMp2", RTAV_SOURCE_PS_FILE, "ntsc_mp2.mpg", nullptr,
                   5, "407df64e230ccca9b271ab40fdd7d57e1a2f38c19cf8c205d225a8e577c097fc",
                   "907b649b36260cf6a20c737f49b474a45d63343f4cdb01a62227e3371a06c15c"},
        DigestCase{"PalAc3", RTAV_SOURCE_PS_FILE, "pal_ac3.mpg", nullptr,
                   5, "1ec34cd2cfddd7403c0db70e8ac8e84cb3e796a284531ed933bba40201d01309",
                   "f47faadc2cfb9a58fb04550324e7d357c97fc667cfb50a623130ec4b8f52d7e1"},
        DigestCase{"NtscLpcm", RTAV_SOURCE_PS_FILE, "ntsc_lpcm.mpg", nullptr,
                   5, "afadd35c55c07437f962b3986fa4309ca86607e814ec9e9dd3f47a1ad7f0bc1b",
                   "6be0358fab31f46a79f0076287964b445e488cd607891758c0cc4fae14265f29"},
        DigestCase{"Mpeg1", RTAV_SOURCE_PS_FILE, "mpeg1_352x240.mpg", nullptr,
                   5, "bdd977c209342f377a414fcac4ceaa5b7a1e0716fea0e20338044be920219d17",
                   "1208fdd0a8cb8a74f7d8075f831b286cc673883dacb3d1ba99ba41afc9c777ef"},
        DigestCase{"NtscEsMp2", RTAV_SOURCE_ES_FILES, "ntsc.m2v", "tone.mp2",
                   5, "eee1ac36b1f8f438724c075fc1527385a9f3cb4fe8ff4ecb1a2bf7bcdb8fd3b1",
                   "149e9f74d49f11699181816f567c40df161ac12d6414cc73141adf39b485c1e1"},
        DigestCase{"PalEsAc3", RTAV_SOURCE_ES_FILES, "pal.m2v", "tone.ac3",
                   5, "1bec976a867500066f4fc2ea53f71029f4e5a691ed70e01ee616f62341cde4ae",
                   "151ac1df8d44d822218c214baf791c3952f343a2688ade18da6724872caacacf"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

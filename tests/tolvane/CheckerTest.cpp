// The structural checker finds each kind of damage, at its pack, in a stream that was valid.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "MuxHarness.h"
#include "PackFields.h"
#include "PackReader.h"
#include "TestFolder.h"
#include "VroCheck.h"
#include "format/ByteWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Recorded {
    Bytes bytes;
    std::vector<_tagMuxVobu> table;
};

Recorded Record(int frames = 40)
{
    Synthetic::VideoShape shape;
    shape.frames = frames;
    Synthetic::Stream video = Synthetic::Video(shape);
    Synthetic::AudioShape a;
    a.duration = frames * shape.frameTicks;
    Synthetic::Stream audio = Synthetic::AudioFrames(a);
    MemoryOutput out;
    const PassResult pass =
        RunPass({Synthetic::VideoDesc(video), Synthetic::AudioDesc(audio, Synthetic::Audio::Mpeg)}, out);
    return {out.bytes, pass.table};
}

uint8_t* PackAt(Bytes& b, size_t pack) { return b.data() + pack * Ps::kPackSize; }
size_t Packs(const Bytes& b) { return b.size() / Ps::kPackSize; }

// The first pack from `from` on whose first packet has stream id `id` (and PES flags `flags`).
size_t FindPack(Bytes& b, uint8_t id, size_t from, int flags = -1)
{
    for (size_t p = from; p < Packs(b); ++p) {
        const uint8_t* pack = PackAt(b, p);
        const size_t at = Ps::kPackHeaderSize + (pack[13] & 7);
        if (pack[at + 3] == id && (flags < 0 || pack[at + 7] == flags))
            return p;
    }
    ADD_FAILURE() << "no such pack";
    return 0;
}

// Sets the scrambling-control bits of every PES packet of stream `id`: the number of packs.
size_t Scramble(Bytes& b, uint8_t id)
{
    size_t scrambled = 0;
    for (size_t p = 0; p < Packs(b); ++p) {
        uint8_t* pack = PackAt(b, p);
        const size_t at = Ps::kPackHeaderSize + (pack[13] & 7);
        if (pack[at + 3] == id) {
            pack[at + 6] |= 0x10;
            ++scrambled;
        }
    }
    return scrambled;
}

struct Damage {
    const char* name;
    std::function<size_t(Bytes&)> apply;  // the pack it damaged
    const char* message;
    size_t reportedWithin = 0;  // the report may name a pack up to this many later
};

TEST(VroCheck, FindsEachDamageAtItsPack)
{
    const Damage damages[] = {
        {"SCR goes back",
         [](Bytes& b) {
             Ps::StoreScr(PackAt(b, 5) + 4, 1000);
             return size_t{5};
         },
         "SCR decreases"},
        {"mux rate",
         [](Bytes& b) {
             PackAt(b, 3)[11] = 0x00;
             return size_t{3};
         },
         "program_mux_rate"},
        {"no pack header",
         [](Bytes& b) {
             PackAt(b, 7)[3] = 0xBB;
             return size_t{7};
         },
         "no MPEG-2 pack header"},
        {"RDI pack spoilt",
         [](Bytes& b) {
             const size_t p = FindPack(b, 0xBB, 1);
             PackAt(b, p)[41] = 0x51;
             return p;
         },
         "no RDI packet"},
        {"video without time stamps after the RDI pack",
         [](Bytes& b) {
             const size_t p = FindPack(b, 0xBB, 1) + 1;
             PackAt(b, p)[21] = 0x00;
             return p;
         },
         "does not start the VOBU's video"},
        {"decoding time before arrival",
         [](Bytes& b) {
             const size_t p = FindPack(b, 0xE0, 20, 0xC0);
             Ps::StoreTimeStamp(PackAt(b, p) + 28, Ps::kDtsPrefix, 300 * 3000);
             return p;
         },
         "complete only after it leaves", 60},  // where the picture's last byte lies
        {"packet longer than its pack",
         [](Bytes& b) {
             const size_t p = FindPack(b, 0xC0, 1);
             StoreBE16(PackAt(b, p) + 18, 0x0900);
             return p;
         },
         "runs past the end"},
    };
    for (const Damage& d : damages) {
        Recorded r = Record();
        ASSERT_TRUE(VroCheck::CheckVob(r.bytes).ok()) << VroCheck::CheckVob(r.bytes).Describe();
        const size_t pack = d.apply(r.bytes);
        const VroCheck::Report report = VroCheck::CheckVob(r.bytes);
        const auto hit = std::find_if(report.violations.begin(), report.violations.end(), [&](const auto& v) {
            return v.message.find(d.message) != std::string::npos;
        });
        ASSERT_NE(hit, report.violations.end()) << d.name << "\n" << report.Describe();
        EXPECT_GE(hit->pack, pack) << d.name;
        EXPECT_LE(hit->pack, pack + d.reportedWithin) << d.name;
    }
}

TEST(VroCheck, ReplaysTheBufferModelWithTheSizesItIsGiven)
{
    const Recorded r = Record();
    VroCheck::Options tight;
    tight.bufferSizes[0xE0] = 100000;
    const VroCheck::Report report = VroCheck::CheckVob(r.bytes, tight);
    ASSERT_FALSE(report.ok());
    EXPECT_NE(report.Describe().find("overflows"), std::string::npos);
}

// A copy-protected stream keeps its pack structure and headers; its payload cannot be read. One
// finding says so, with the counts, instead of a violation for every unit it seems to break.
TEST(VroCheck, ScrambledPacksAreOneFindingWithTheirCounts)
{
    Recorded r = Record();
    const size_t video = Scramble(r.bytes, 0xE0);
    const size_t audio = Scramble(r.bytes, 0xC0);
    ASSERT_GT(video, 10u);
    ASSERT_GT(audio, 2u);
    const VroCheck::Report report = VroCheck::CheckVob(r.bytes);
    ASSERT_EQ(report.violations.size(), 1u) << report.Describe();
    EXPECT_EQ(report.violations[0].pack, 1u);  // the first video pack
    EXPECT_EQ(report.violations[0].message,
              "scrambled (copy-protected) packs: " + std::to_string(video + audio) + " of " +
                  std::to_string(Packs(r.bytes)) + " packs (stream 192: " + std::to_string(audio) +
                  ", stream 224: " + std::to_string(video) + "); their contents are not checked");
    EXPECT_EQ(report.scrambledPacks.at(0xE0), video);
    EXPECT_EQ(report.vobus.size(), r.table.size() - 1);  // the structure is still checked
}

TEST(VroCheck, AStreamCutInsideAPackIsReported)
{
    Recorded r = Record();
    r.bytes.resize(r.bytes.size() - 100);
    const VroCheck::Report report = VroCheck::CheckVob(r.bytes);
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.violations.back().pack, Packs(r.bytes));
    EXPECT_NE(report.violations.back().message.find("whole pack"), std::string::npos);
}

// Bytes of which each reading sees only the first `ends[k]`, the k-th reading made of them: a
// file that stops being readable part of the way.
class CShortPacks : public VroCheck::IPackReader {
public:
    CShortPacks(std::span<const uint8_t> bytes, std::vector<size_t> ends) : m_bytes(bytes), m_ends(std::move(ends)) {}
    uint64_t Size() const override { return m_bytes.size(); }
    std::span<const uint8_t> Read(uint64_t offset, size_t length) override
    {
        const size_t end = m_ends.front();
        return offset >= end ? std::span<const uint8_t>() : m_bytes.subspan(offset, std::min<uint64_t>(length, end - offset));
    }
    size_t LargestHeld() const override { return 0; }
    std::unique_ptr<VroCheck::IPackReader> Another(uint64_t) const override
    {
        return std::make_unique<CShortPacks>(m_bytes, std::vector<size_t>(m_ends.begin() + 1, m_ends.end()));
    }

private:
    std::span<const uint8_t> m_bytes;
    std::vector<size_t> m_ends;
};

// Bytes that either reading cannot get are reported where they stop, not taken as a shorter VOB.
TEST(VroCheck, BytesThatCannotBeReadAreReportedWhereTheyStop)
{
    const Recorded r = Record();
    const size_t whole = r.bytes.size();
    const size_t cut = 5 * Ps::kPackSize + 100;
    for (const std::vector<size_t>& ends : {std::vector<size_t>{cut, whole}, std::vector<size_t>{whole, cut}}) {
        CShortPacks movie(r.bytes, ends);
        const VroCheck::Report report = VroCheck::CheckVob(movie, 0, whole);
        ASSERT_FALSE(report.ok()) << ends[0];
        EXPECT_EQ(report.violations.back().message, "the movie file cannot be read at byte " + std::to_string(cut))
            << report.Describe();
    }
}

// A movie file is read in pieces: the check of a file is the check of its bytes, whatever the
// size of the pieces, and it never holds more than a few of them.
TEST(VroCheck, AFileIsCheckedPieceByPieceAsItsBytesWouldBe)
{
    Recorded r = Record();
    Ps::StoreScr(PackAt(r.bytes, 9) + 4, 0);  // something to report
    r.bytes.resize(r.bytes.size() - 100);
    TestFolder folder;
    WriteBytes(folder / "movie.vob", r.bytes);
    const VroCheck::Report whole = VroCheck::CheckVob(r.bytes);
    ASSERT_FALSE(whole.ok());
    for (size_t piece : {size_t{100}, Ps::kPackSize, 3 * Ps::kPackSize + 5, size_t{1} << 19}) {
        VroCheck::Options options;
        options.readSize = piece;
        const VroCheck::Report report = VroCheck::CheckPath(folder / "movie.vob", options);
        EXPECT_EQ(report.Describe(), whole.Describe()) << piece;
        EXPECT_EQ(report.packs, whole.packs) << piece;
        EXPECT_EQ(report.vobus.size(), whole.vobus.size()) << piece;
        EXPECT_EQ(report.streams.at(0xE0).bytes, whole.streams.at(0xE0).bytes) << piece;
        EXPECT_LE(report.largestRead, VroCheck::kReadings * VroCheck::CFilePacks::kPieces * piece) << piece;
    }
}

// 200 MB of zeros after one VOB (a sparse file): every pack behind the VOB is reported, the
// report keeps the first few of that kind and counts the rest, and the reader holds no more than
// its pieces.
TEST(VroCheck, ALargeFileIsCheckedInBoundedMemory)
{
    const Recorded r = Record();
    TestFolder folder;
    const auto file = folder / "movie.vob";
    WriteBytes(file, r.bytes);
    constexpr uint64_t kSize = uint64_t{200} << 20;
    std::filesystem::resize_file(file, kSize);
    const VroCheck::Report report = VroCheck::CheckPath(file);
    EXPECT_EQ(report.packs, kSize / Ps::kPackSize);
    EXPECT_EQ(report.ViolationCount(), kSize / Ps::kPackSize - Packs(r.bytes)) << report.Describe().substr(0, 500);
    EXPECT_EQ(report.violations.size(), VroCheck::Report::kKeptPerKind);
    EXPECT_EQ(report.violations.front().pack, Packs(r.bytes));
    EXPECT_NE(report.Describe().find(std::to_string(report.unlistedViolations) + " more violations"),
              std::string::npos);
    EXPECT_GT(report.largestRead, 0u);
    EXPECT_LE(report.largestRead, VroCheck::kReadings * VroCheck::CFilePacks::kPieces * VroCheck::Options{}.readSize);
}

// Parts (VOBs) taken into one report keep their counts by kind, the unlisted ones too: a kind is
// the same whatever its numbers, and each kind's first violation is where it was first found.
TEST(VroCheck, ViolationsOfPartsAreCountedByKind)
{
    VroCheck::Report first, second;
    for (uint64_t pack = 0; pack < VroCheck::Report::kKeptPerKind + 10; ++pack)
        first.Violate(pack, "SCR decreases");
    first.Violate(7, "the time map lists 5 VOBUs, the stream holds 4");
    second.Violate(3, "SCR decreases");
    second.Violate(4, "the time map lists 5 VOBUs, the stream holds 1");
    second.Violate(5, "a DTS without a PTS");

    VroCheck::Report all;
    all.AddViolations(first, 0, "VOB 1: ");
    all.AddViolations(second, 1000, "VOB 2: ");
    EXPECT_EQ(all.ViolationCount(), VroCheck::Report::kKeptPerKind + 14);
    EXPECT_EQ(all.unlistedViolations, 11u);  // 10 from the first VOB, then its SCR kind is full
    const std::vector<VroCheck::Report::Kind> kinds = all.Kinds();
    ASSERT_EQ(kinds.size(), 3u);
    EXPECT_EQ(kinds[0].count, VroCheck::Report::kKeptPerKind + 11);
    EXPECT_EQ(all.violations[kinds[0].first].pack, 0u);
    EXPECT_EQ(all.violations[kinds[0].first].message, "VOB 1: SCR decreases");
    EXPECT_EQ(kinds[1].count, 2u);
    EXPECT_EQ(all.violations[kinds[1].first].message, "VOB 1: the time map lists 5 VOBUs, the stream holds 4");
    EXPECT_EQ(kinds[2].count, 1u);
    EXPECT_EQ(all.violations[kinds[2].first].pack, 1005u);
    uint64_t total = 0;
    for (const VroCheck::Report::Kind& kind : kinds)
        total += kind.count;
    EXPECT_EQ(total, all.ViolationCount());
}

// The reader returns a file's bytes for reads in any order: forwards across its pieces, back,
// ahead, at the end and past it.
TEST(VroCheck, TheFileReaderReturnsTheBytesAskedFor)
{
    TestFolder folder;
    const std::vector<uint8_t> bytes = Pattern(10000);
    WriteBytes(folder / "file", bytes);
    VroCheck::CFilePacks reader(folder / "file", 1000);
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.Size(), bytes.size());
    struct Read {
        uint64_t offset;
        size_t length;
        size_t expected;  // bytes returned
    };
    const Read reads[] = {{0, 1000, 1000},    {1000, 1000, 1000}, {2000, 600, 600},  {2600, 1000, 400},
                          {3000, 5000, 1000}, {500, 100, 100},    {9500, 1000, 500}, {7000, 10, 10},
                          {10000, 10, 0},     {20000, 10, 0},     {0, 3, 3},         {9999, 1, 1}};
    for (const Read& read : reads) {
        const std::span<const uint8_t> got = reader.Read(read.offset, read.length);
        ASSERT_EQ(got.size(), read.expected) << read.offset;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + static_cast<std::ptrdiff_t>(read.offset)))
            << read.offset;
    }
    // Jumps anywhere, while pieces are still being read ahead.
    uint32_t seed = 1;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245 + 12345;
        const uint64_t offset = i % 3 ? uint64_t{seed >> 8} % 11000 : uint64_t(i) * 337 % 10000;
        const size_t length = seed % 1500 + 1;
        const std::span<const uint8_t> got = reader.Read(offset, length);
        // Up to the end of the piece that holds the offset.
        if (offset >= bytes.size())
            ASSERT_TRUE(got.empty()) << offset;
        else
            ASSERT_TRUE(!got.empty() && got.size() <= std::min<uint64_t>(length, bytes.size() - offset)) << offset;
        ASSERT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset))) << offset;
    }
    EXPECT_LE(reader.LargestHeld(), VroCheck::CFilePacks::kPieces * 1000);
    // One that starts reading ahead further on, as a second reading of a later VOB does.
    VroCheck::CFilePacks later(folder / "file", 1000, 6000);
    for (const uint64_t offset : {6000, 6500, 0, 9990}) {
        const std::span<const uint8_t> got = later.Read(offset, 100);
        ASSERT_EQ(got.size(), std::min<uint64_t>(100, bytes.size() - offset)) << offset;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset))) << offset;
    }
    EXPECT_FALSE(VroCheck::CFilePacks(folder / "missing", 1000).IsOpen());
}

// A DVD_RTAV folder with two VOBs and the management information the system would write.
class Recording : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_vobs = {Record(40), Record(31)};
        WriteMovie();
    }

    void WriteMovie()
    {
        std::ofstream movie(m_folder.path() / "VR_MOVIE.VRO", std::ios::binary);
        for (const Recorded& r : m_vobs)
            movie.write(reinterpret_cast<const char*>(r.bytes.data()), static_cast<std::streamsize>(r.bytes.size()));
    }

    struct VobuEntry {
        uint8_t ref, playback;
        uint16_t size;
    };
    // The VOBU entries of VOB k as the system derives them from the table.
    std::vector<VobuEntry> Entries(size_t k) const
    {
        const auto& t = m_vobs[k].table;
        std::vector<VobuEntry> entries;
        for (size_t i = 0; i + 1 < t.size(); ++i)
            entries.push_back({t[i].referenceInfo,
                               static_cast<uint8_t>(int64_t{t[i + 1].startTime - t[i].startTime} * 300 / 450450),
                               static_cast<uint16_t>(t[i + 1].startPack - t[i].startPack)});
        return entries;
    }

    void WriteIfo(const std::function<void(size_t, std::vector<VobuEntry>&, uint64_t&, uint64_t&)>& edit = {})
    {
        ByteWriter vobis;
        std::vector<uint32_t> sizes;
        uint32_t address = 0;
        for (size_t k = 0; k < m_vobs.size(); ++k) {
            std::vector<VobuEntry> entries = Entries(k);
            uint64_t start = uint64_t{m_vobs[k].table.front().startTime} * 300;
            uint64_t end = uint64_t{m_vobs[k].table.back().startTime} * 300;
            if (edit)
                edit(k, entries, start, end);
            const size_t before = vobis.size();
            vobis.u16(0);                // VOB type
            vobis.zeros(kRecordTimeSize + 1);
            vobis.u8(1);                 // attribute set 1
            vobis.ptm(start);
            vobis.ptm(end);
            vobis.zeros(2);
            vobis.u16(0);                // no time entries
            vobis.u16(static_cast<uint16_t>(entries.size()));
            vobis.u16(0);
            vobis.u32(address);
            for (const VobuEntry& e : entries) {
                vobis.u8(e.ref);
                vobis.u8(static_cast<uint8_t>(e.playback << 2 | e.size >> 8));
                vobis.u8(static_cast<uint8_t>(e.size));
                address += e.size;
            }
            sizes.push_back(static_cast<uint32_t>(vobis.size() - before));
        }
        ByteWriter ifo;
        const char id[] = "DVD_RTR_VMG0";
        ifo.bytes(std::span(reinterpret_cast<const uint8_t*>(id), 12));
        ifo.zeros(256 - 12);
        ifo.u32(520);  // M_AVFIT after the 8-byte play list table
        ifo.zeros(512 + 8 - ifo.size());
        ifo.zeros(3);
        ifo.u8(1);  // one attribute set
        ifo.u32(0);
        ifo.u16(0x4000);  // MPEG-2, 525 lines
        ifo.zeros(58);
        ifo.u16(static_cast<uint16_t>(m_vobs.size()));
        uint32_t vobi = 8 + 60 + 2 + 4 * static_cast<uint32_t>(m_vobs.size());
        for (uint32_t size : sizes) {
            ifo.u32(vobi);
            vobi += size;
        }
        ifo.bytes(vobis.data());
        std::ofstream out(m_folder.path() / "VR_MANGR.IFO", std::ios::binary);
        out.write(reinterpret_cast<const char*>(ifo.data().data()), static_cast<std::streamsize>(ifo.size()));
    }

    TestFolder m_folder;
    std::vector<Recorded> m_vobs;
};

TEST_F(Recording, AgreesWithItsManagementInformation)
{
    WriteIfo();
    const VroCheck::Report report = VroCheck::CheckPath(m_folder.path());
    EXPECT_TRUE(report.ok()) << report.Describe();
    EXPECT_EQ(report.vobus.size(), m_vobs[0].table.size() + m_vobs[1].table.size() - 2);
    EXPECT_EQ(report.packs, Packs(m_vobs[0].bytes) + Packs(m_vobs[1].bytes));
}

TEST_F(Recording, FindsEachDisagreement)
{
    struct Case {
        const char* name;
        std::function<void(size_t, std::vector<VobuEntry>&, uint64_t&, uint64_t&)> edit;
        const char* message;
    };
    const Case cases[] = {
        {"size", [](size_t k, auto& e, auto&, auto&) { if (k == 1) { e[0].size += 1; e[1].size -= 1; } },
         "no RDI pack where the time map starts VOBU 2"},
        {"playback", [](size_t k, auto& e, auto&, auto&) { if (k == 0) e[1].playback += 1; },
         "playback time differs"},
        {"reference byte", [](size_t k, auto& e, auto&, auto&) { if (k == 0) e[0].ref = 0; },
         "reference-picture byte differs"},
        {"start", [](size_t k, auto&, auto& start, auto&) { if (k == 1) start += 300; }, "start PTM"},
        {"end", [](size_t k, auto&, auto&, auto& end) { if (k == 1) end -= 30 * 900900; }, "end PTM"},
        {"missing VOBU", [](size_t k, auto& e, auto&, auto&) { if (k == 1) e.pop_back(); },
         "an interrupted write's leftover"},
    };
    for (const Case& c : cases) {
        WriteIfo(c.edit);
        const std::string text = VroCheck::CheckPath(m_folder.path()).Describe();
        EXPECT_NE(text.find(c.message), std::string::npos) << c.name << "\n" << text;
    }
}

TEST_F(Recording, ScrambledPicturesAreNotComparedWithTheTimeMap)
{
    WriteIfo();
    const size_t scrambled = Scramble(m_vobs[1].bytes, 0xE0);
    WriteMovie();
    const VroCheck::Report report = VroCheck::CheckPath(m_folder.path());
    ASSERT_EQ(report.violations.size(), 1u) << report.Describe();
    const std::string expected = "VOB 2: scrambled (copy-protected) packs: " + std::to_string(scrambled) + " of " +
                                 std::to_string(Packs(m_vobs[1].bytes)) + " packs (stream 224: " +
                                 std::to_string(scrambled) + "); their contents are not checked";
    EXPECT_EQ(report.violations[0].message, expected);
    EXPECT_EQ(report.scrambledPacks.at(0xE0), scrambled);
}

TEST_F(Recording, ADamagedManagementFileIsReported)
{
    WriteIfo();
    std::filesystem::resize_file(m_folder.path() / "VR_MANGR.IFO", 600);
    const VroCheck::Report report = VroCheck::CheckPath(m_folder.path());
    ASSERT_EQ(report.violations.size(), 1u);
    EXPECT_EQ(report.violations[0].message, "VR_MANGR.IFO is damaged");
}

}  // namespace

namespace {

int RunChecker(const std::filesystem::path& path, std::string& output)
{
    const CommandResult result = RunCommand(std::string(VROCHECK_COMMAND) + " " + path.string() + " 2>&1");
    output = result.output;
    return result.status;
}

TEST(VroCheckCommand, ExitsWith0OnlyForASoundStream)
{
    TestFolder folder;
    Recorded r = Record();
    const auto file = folder.path() / "movie.vob";
    auto write = [&] {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(r.bytes.data()), static_cast<std::streamsize>(r.bytes.size()));
    };
    write();
    std::string output;
    EXPECT_EQ(RunChecker(file, output), 0) << output;
    EXPECT_NE(output.find(": ok"), std::string::npos) << output;

    Ps::StoreScr(PackAt(r.bytes, 9) + 4, 0);
    write();
    EXPECT_EQ(RunChecker(file, output), 1);
    EXPECT_NE(output.find("pack 9: SCR decreases"), std::string::npos) << output;
    EXPECT_EQ(RunChecker(folder.path() / "missing", output), 1);
}

}  // namespace

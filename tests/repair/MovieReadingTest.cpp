// Reading a movie file without its management information: packs against literal bytes, the
// pictures of one VOBU, which VOBUs form a VOB, and the scan of small whole files made here.
#include <gtest/gtest.h>

#include "MovieBytes.h"
#include "TestFolder.h"
#include "repair/MoviePack.h"
#include "repair/MovieScan.h"
#include "repair/VobGrouping.h"
#include "repair/VobuVideo.h"

namespace {

using namespace moviebytes;

constexpr int64_t kNtscField = 450450;
constexpr int64_t kPalField = 540000;

TEST(MoviePack, AnRdiPackGivesItsStartAndRecordingTime)
{
    MoviePack::Content content;
    ASSERT_TRUE(MoviePack::Read(RdiPack(22500), content));
    EXPECT_EQ(content.scr, 27000000);
    ASSERT_TRUE(content.rdi);
    EXPECT_EQ(content.rdi->startPtm, 22500u * 300);
    EXPECT_EQ(content.rdi->recorded, (RecordTime{2026, 12, 5, 18, 20, 30}));
    EXPECT_TRUE(content.video.empty());
}

TEST(MoviePack, AVideoPackGivesThePayloadBehindThePesHeader)
{
    const Bytes payload = GroupHeaders() + Picture(1);
    const Bytes pack = VideoPack(payload, PackHeaderAtZero());
    MoviePack::Content content;
    ASSERT_TRUE(MoviePack::Read(pack, content));
    EXPECT_EQ(content.scr, 0);
    EXPECT_FALSE(content.rdi);
    ASSERT_EQ(content.video.size(), 1u);
    EXPECT_EQ(Bytes(content.video[0].begin(), content.video[0].end()), payload);
}

TEST(MoviePack, BytesThatAreNoPackAreRefused)
{
    const Bytes video = VideoPack(Picture(1));
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
    };
    const Case cases[] = {
        {"no pack start code", 3, 0xBB},
        {"SCR without its marker bits", 4, 0x00},
        {"mux rate without its marker bits", 12, 0xC0},
        {"a packet longer than the pack", 18, 0x08},
        {"a video packet with an MPEG-1 header", 20, 0x0F},
        // the padding packet's start code, behind the pack header, the PES header and the picture
        {"bytes behind the last packet that start none", 14 + 14 + Picture(1).size(), 0xFF},
        {"a pack header inside the pack", 17, 0xBA},
    };
    MoviePack::Content content;
    EXPECT_TRUE(MoviePack::Read(video, content));
    for (const Case& c : cases) {
        Bytes pack = video;
        pack.at(c.at) = c.value;
        EXPECT_FALSE(MoviePack::Read(pack, content)) << c.name;
    }
    EXPECT_FALSE(MoviePack::Read(Bytes(video.begin(), video.end() - 1), content)) << "a pack cut short";
}

// The pictures of one VOBU, each payload appended as the pack it came in.
VobuPictures Measure(const std::vector<std::pair<Bytes, uint32_t>>& pieces, VideoSequence& sequence)
{
    CVobuVideo video;
    for (const auto& [bytes, pack] : pieces)
        video.Append(bytes, pack);
    return video.Measure(sequence);
}

VobuPictures Measure(const Bytes& es)
{
    VideoSequence sequence;
    return Measure({{es, 1}}, sequence);
}

TEST(VobuVideo, PicturesAreShownForTheirFields)
{
    struct Case {
        const char* name;
        Bytes es;
        uint32_t pictures;
        int64_t ticks;
    };
    const Bytes fieldPair = PictureHeader(1) + PictureCodingExtension(1, false, false) + SliceOnRow(1) +
                            PictureHeader(2) + PictureCodingExtension(2, false, false) + SliceOnRow(1);
    const Case cases[] = {
        {"frames, one repeating its first field", GroupHeaders() + Picture(1) + Picture(2) + Picture(3) + Picture(3, 30, true),
         4, 9 * kNtscField},
        {"25 Hz frames", GroupHeaders(3) + Picture(1) + Picture(3), 2, 4 * kPalField},
        {"a pair of field pictures", GroupHeaders() + fieldPair, 2, 2 * kNtscField},
        {"MPEG-1: no extensions, two fields each", SequenceHeader(4) + GopHeader() + PictureHeader(1) + SliceOnRow(30) +
                                                       PictureHeader(2) + SliceOnRow(30),
         2, 4 * kNtscField},
        {"no sequence header yet: no time", Picture(1) + Picture(2), 2, 0},
    };
    for (const Case& c : cases) {
        const VobuPictures p = Measure(c.es);
        EXPECT_EQ(p.pictures, c.pictures) << c.name;
        EXPECT_EQ(p.ticks, c.ticks) << c.name;
    }
}

TEST(VobuVideo, TheReferenceByteCountsPacksThroughTheFirstIntraPicture)
{
    const Bytes intra = GroupHeaders() + Picture(1);
    const Bytes head(intra.begin(), intra.begin() + 100);
    const Bytes rest(intra.begin() + 100, intra.end());
    struct Case {
        const char* name;
        std::vector<std::pair<Bytes, uint32_t>> pieces;
        uint8_t expected;
    };
    const Case cases[] = {
        // The I picture ends where the P picture's start code begins; the RDI pack counts 1.
        {"ends with its pack", {{head, 1}, {rest, 2}, {Picture(2), 3}}, 3},
        {"ends inside a pack", {{head, 1}, {rest + Picture(2), 3}}, 4},
        {"the only picture", {{head, 1}, {rest, 2}}, 3},
        {"past 255 packs", {{head, 1}, {rest, 300}, {Picture(2), 301}}, 255},
        {"a group without an I picture", {{GroupHeaders() + Picture(2) + Picture(3), 1}}, 0},
        {"a B picture before the I picture", {{GroupHeaders() + Picture(3), 1}, {Picture(1) + Picture(3), 5}}, 6},
    };
    for (const Case& c : cases) {
        VideoSequence sequence;
        EXPECT_EQ(Measure(c.pieces, sequence).referenceInfo, c.expected) << c.name;
    }
}

TEST(VobuVideo, TheLastPictureIsWholeWhenItReachesItsLastRow)
{
    EXPECT_TRUE(Measure(GroupHeaders() + Picture(1) + Picture(2)).lastPictureWhole);
    EXPECT_FALSE(Measure(GroupHeaders() + Picture(1) + Picture(2, 29)).lastPictureWhole);
    EXPECT_TRUE(Measure(GroupHeaders() + Picture(1, 29) + Picture(2)).lastPictureWhole) << "only the last counts";
    // A field of 480 interlaced lines has 15 rows.
    const Bytes field = PictureHeader(1) + PictureCodingExtension(1, false, false) + SliceOnRow(15);
    EXPECT_TRUE(Measure(GroupHeaders() + field).lastPictureWhole);
    EXPECT_FALSE(Measure(Picture(1)).lastPictureWhole) << "no sequence header: no rows to reach";
}

TEST(VobuVideo, TheSequenceGoesOnIntoTheNextVobu)
{
    VideoSequence sequence;
    const VobuPictures first = Measure({{GroupHeaders(3) + Picture(1), 1}}, sequence);
    ASSERT_TRUE(first.format);
    EXPECT_EQ(*first.format, (VideoFormat{720, 480, 2, 3}));
    const VobuPictures second = Measure({{GopHeader() + Picture(1) + Picture(3), 1}}, sequence);
    EXPECT_FALSE(second.format);
    EXPECT_EQ(second.ticks, 4 * kPalField);
    EXPECT_EQ(sequence.FieldPeriod(), kPalField);
}

// A VOBU of a VOB: starting `start` (27 MHz) after the VOB's first, half a second of pictures.
ScannedVobu Vobu(uint32_t firstPack, int64_t start)
{
    ScannedVobu v;
    v.firstPack = firstPack;
    v.packs = 100;
    v.rdi.startPtm = static_cast<uint64_t>(6750000 + start);
    v.rdi.recorded = RecordTime{2026, 12, 5, 18, 20, 30};
    v.firstScr = firstPack * 1000;
    v.lastScr = firstPack * 1000 + 900;
    v.pictures.pictures = 15;
    v.pictures.ticks = 15 * 2 * kNtscField;
    v.pictures.format = VideoFormat{720, 480, 2, 4};
    return v;
}

TEST(VobGrouping, ANewVobWhereTheRecordingTimeClockOrPicturesChange)
{
    const int64_t half = 15 * 2 * kNtscField;
    struct Case {
        const char* name;
        void (*change)(ScannedVobu& next);
        size_t vobs;
    };
    const Case cases[] = {
        {"continuous", [](ScannedVobu&) {}, 1},
        {"another recording time", [](ScannedVobu& n) { n.rdi.recorded.second = 31; }, 2},
        {"the SCR starts anew",
         [](ScannedVobu& n) {
             n.firstScr -= 100000;
             n.lastScr -= 100000;
         },
         2},
        {"another picture size", [](ScannedVobu& n) { n.pictures.format->height = 576; }, 2},
        {"no sequence header", [](ScannedVobu& n) { n.pictures.format.reset(); }, 1},
        {"0.4 s later than the pictures end", [](ScannedVobu& n) { n.rdi.startPtm += 10800000; }, 1},
        {"0.52 s later, as a recording keeps one VOB", [](ScannedVobu& n) { n.rdi.startPtm += 14040000; }, 1},
        {"0.6 s later, past the time map", [](ScannedVobu& n) { n.rdi.startPtm += 16200000; }, 2},
        {"0.4 s before they end, after they start", [](ScannedVobu& n) { n.rdi.startPtm -= 10800000; }, 1},
        {"at the same start", [](ScannedVobu& n) { n.rdi.startPtm -= 15 * 2 * kNtscField; }, 2},
        {"before it", [](ScannedVobu& n) { n.rdi.startPtm -= 20 * 2 * kNtscField; }, 2},
    };
    for (const Case& c : cases) {
        // The change comes with the second VOBU and stays with the third.
        std::vector<ScannedVobu> vobus = {Vobu(0, 0), Vobu(100, half), Vobu(200, 2 * half)};
        c.change(vobus[1]);
        c.change(vobus[2]);
        const std::vector<VobuRun> runs = GroupIntoVobs(vobus);
        ASSERT_EQ(runs.size(), c.vobs) << c.name;
        EXPECT_EQ(runs.front().first, 0u) << c.name;
        EXPECT_EQ(runs.front().count, c.vobs == 1 ? 3u : 1u) << c.name;
        EXPECT_EQ(runs.back().count, c.vobs == 1 ? 3u : 2u) << c.name;
    }
}

TEST(VobGrouping, AStepTheTimeMapCannotHoldStartsANewVob)
{
    // A VOBU of 62 fields followed 63 fields later fits; 64 fields later not.
    std::vector<ScannedVobu> vobus = {Vobu(0, 0), Vobu(100, 63 * kNtscField)};
    vobus[0].pictures.ticks = 62 * kNtscField;
    EXPECT_EQ(GroupIntoVobs(vobus).size(), 1u);
    vobus[1].rdi.startPtm += kNtscField;
    EXPECT_EQ(GroupIntoVobs(vobus).size(), 2u);
}

TEST(VobGrouping, AVobuStartingWellBeforeThePicturesBeforeItEndStartsANewVob)
{
    // Pictures of a second: the next VOBU 0.4 s after the first started is 0.6 s before they end.
    std::vector<ScannedVobu> vobus = {Vobu(0, 0), Vobu(100, 10800000)};
    vobus[0].pictures.ticks = 30 * 2 * kNtscField;
    EXPECT_EQ(GroupIntoVobs(vobus).size(), 2u);
    vobus[1].rdi.startPtm += 5400000;  // 0.4 s before they end
    EXPECT_EQ(GroupIntoVobs(vobus).size(), 1u);
}

TEST(VobGrouping, AVobHoldsAtMost65535Vobus)
{
    std::vector<ScannedVobu> vobus;
    for (uint32_t i = 0; i < 65536; ++i) {
        vobus.push_back(Vobu(i, int64_t{i} * 2 * kNtscField));
        vobus.back().packs = 1;
        vobus.back().pictures.ticks = 2 * kNtscField;
        vobus.back().firstScr = vobus.back().lastScr = i;
    }
    const std::vector<VobuRun> runs = GroupIntoVobs(vobus);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].count, 65535u);
    EXPECT_EQ(runs[1].first, 65535u);
}

TEST(VobGrouping, TheVobuTableOfAVob)
{
    std::vector<ScannedVobu> vob = {Vobu(10, 0), Vobu(110, 15 * 2 * kNtscField)};
    vob[0].pictures.referenceInfo = 7;
    vob[1].packs = 50;
    vob[1].pictures.referenceInfo = 9;
    vob[1].pictures.ticks = 10 * 2 * kNtscField;
    const std::vector<_tagMuxVobu> table = VobuTable(vob);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].startPack, 0u);
    EXPECT_EQ(table[0].startTime, 22500u);
    EXPECT_EQ(table[0].referenceInfo, 7);
    EXPECT_EQ(table[1].startPack, 100u);
    EXPECT_EQ(table[1].startTime, 22500u + 15 * 3003);
    EXPECT_EQ(table[1].referenceInfo, 9);
    EXPECT_EQ(table[2].startPack, 150u);
    EXPECT_EQ(table[2].startTime, 22500u + 25 * 3003);
}

// A VOBU of the files below: its RDI pack and a video pack with two whole pictures.
Bytes FileVobu(uint32_t start90k, const Bytes& pictures = Picture(1) + Picture(2))
{
    return RdiPack(start90k) + VideoPack(GroupHeaders() + pictures);
}

constexpr uint32_t kVobuStep = 2 * 2 * 3003;  // two frames at 90 kHz

Bytes ThreeVobus(const Bytes& lastPictures = Picture(1) + Picture(2))
{
    return FileVobu(22500) + FileVobu(22500 + kVobuStep) + FileVobu(22500 + 2 * kVobuStep, lastPictures);
}

TEST(MovieScan, VobusOfWholeAndDamagedFiles)
{
    const Bytes zeros(kPack, 0x00);
    struct Case {
        const char* name;
        Bytes file;
        std::vector<uint32_t> packs;  // of each VOBU kept
        uint32_t dropped;
    };
    const Case cases[] = {
        {"whole", ThreeVobus(), {2, 2, 2}, 0},
        {"part of a pack behind the last", ThreeVobus() + Bytes(1000, 0x47), {2, 2}, 1},
        {"the last picture cut off", ThreeVobus(Picture(1) + Picture(2, 20)), {2, 2}, 1},
        {"unreadable packs at the end", ThreeVobus() + zeros + zeros, {2, 2, 2}, 0},
        {"an unreadable pack inside a VOBU", FileVobu(22500) + zeros + FileVobu(22500 + kVobuStep), {3, 2}, 0},
        {"no VOBU at the start", zeros + ThreeVobus(), {}, 3},
        {"a VOBU past 1023 packs", FileVobu(22500) + FileVobu(22500 + kVobuStep) + Concat(std::vector<Bytes>(1022, zeros)) +
                                       FileVobu(22500 + 2 * kVobuStep),
         {2}, 2},
        {"a VOBU without a picture", FileVobu(22500) + RdiPack(22500 + kVobuStep) + FileVobu(22500 + 2 * kVobuStep),
         {2}, 2},
    };
    for (const Case& c : cases) {
        TestFolder dir;
        WriteBytes(dir / "VR_MOVIE.VRO", c.file);
        const MovieScan scan = ScanMovie((dir / "VR_MOVIE.VRO").wstring());
        EXPECT_EQ(scan.fileBytes, c.file.size()) << c.name;
        EXPECT_EQ(scan.droppedVobus, c.dropped) << c.name;
        ASSERT_EQ(scan.vobus.size(), c.packs.size()) << c.name;
        uint32_t pack = 0;
        for (size_t i = 0; i < c.packs.size(); ++i) {
            const ScannedVobu& v = scan.vobus[i];
            EXPECT_EQ(v.firstPack, pack) << c.name << " " << i;
            EXPECT_EQ(v.packs, c.packs[i]) << c.name << " " << i;
            EXPECT_EQ(v.rdi.startPtm, (22500u + i * kVobuStep) * 300) << c.name << " " << i;
            EXPECT_EQ(v.pictures.pictures, 2u) << c.name << " " << i;
            EXPECT_EQ(v.pictures.ticks, 4 * kNtscField) << c.name << " " << i;
            EXPECT_EQ(v.pictures.referenceInfo, 2) << c.name << " " << i;
            EXPECT_EQ(v.firstScr, 27000000) << c.name << " " << i;
            pack += v.packs;
        }
    }
}

}  // namespace

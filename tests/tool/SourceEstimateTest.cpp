// The picture-count estimate behind the progress bar's time left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "SourceEstimate.h"
#include "ToolProcess.h"

namespace rtavtool {
namespace {

using Bytes = std::vector<uint8_t>;

// 720x480, 4:3, 29.97 Hz, 6 Mbit/s.
const Bytes kSequenceHeader = {0x00, 0x00, 0x01, 0xB3, 0x2D, 0x01, 0xE0, 0x24, 0x0E, 0xA6, 0x20};
// Video PES headers with the PTS 0x123456789 in MPEG-2 and in MPEG-1 syntax (stuffing, STD
// buffer size), and some without a PTS.
const Bytes kMpeg2Pes = {0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x81, 0x80, 0x05, 0x29, 0x8D, 0x15, 0xCF, 0x13};
const Bytes kMpeg1Pes = {0x00, 0x00, 0x01, 0xE2, 0x07, 0xEC, 0xFF, 0xFF, 0x40, 0x2E, 0x29, 0x8D, 0x15, 0xCF, 0x13};
const Bytes kMpeg2NoPts = {0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x81, 0x00, 0x00};
const Bytes kMpeg1NoPts = {0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x0F};
const Bytes kAudioPes = {0x00, 0x00, 0x01, 0xC0, 0x07, 0xEC, 0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01};
const Bytes kZeroPts = {0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01};

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// An MPEG-2 video PES header with the given PTS.
Bytes PesWithPts(uint64_t pts)
{
    Bytes pes = {0x00, 0x00, 0x01, 0xE0, 0x07, 0xEC, 0x81, 0x80, 0x05};
    pes.push_back(static_cast<uint8_t>(0x21 | ((pts >> 29) & 0x0E)));
    pes.push_back(static_cast<uint8_t>(pts >> 22));
    pes.push_back(static_cast<uint8_t>(0x01 | ((pts >> 14) & 0xFE)));
    pes.push_back(static_cast<uint8_t>(pts >> 7));
    pes.push_back(static_cast<uint8_t>(0x01 | ((pts << 1) & 0xFE)));
    return pes;
}

TEST(SourceEstimate, ReadsTheSequenceHeader)
{
    const auto header = FindSequenceHeader(Concat({Bytes(5, 0xFF), kSequenceHeader}));
    ASSERT_TRUE(header);
    EXPECT_DOUBLE_EQ(header->frameRate, 30000.0 / 1001);
    EXPECT_EQ(header->bitRate, 6'000'000u);

    Bytes variable = kSequenceHeader;
    variable[7] = 0x23;  // 25 Hz
    variable[8] = 0xFF, variable[9] = 0xFF, variable[10] = 0xE0;
    const auto pal = FindSequenceHeader(variable);
    ASSERT_TRUE(pal);
    EXPECT_DOUBLE_EQ(pal->frameRate, 25.0);
    EXPECT_EQ(pal->bitRate, 0u);

    Bytes reserved = kSequenceHeader;
    reserved[7] = 0x2F;
    EXPECT_FALSE(FindSequenceHeader(reserved));
    EXPECT_FALSE(FindSequenceHeader(Bytes(kSequenceHeader.begin(), kSequenceHeader.end() - 1)));

    // Cut off where its intra quantiser matrix should follow: the rates are all there.
    const auto matrixCut = FindSequenceHeader(Concat({kSequenceHeader, Bytes{0x02}, Bytes(20, 0x10)}));
    ASSERT_TRUE(matrixCut);
    EXPECT_EQ(matrixCut->bitRate, 6'000'000u);
}

// An MPEG-2 pack header (no stuffing) and the packets behind it.
const Bytes kPackHeader = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};

// A packet of the header bytes given (start code to the end of its PES header) and `payload`,
// its length field set to what follows it.
Bytes Packet(const Bytes& header, const Bytes& payload = {})
{
    Bytes packet = Concat({header, payload});
    const size_t length = packet.size() - 6;
    packet[4] = static_cast<uint8_t>(length >> 8);
    packet[5] = static_cast<uint8_t>(length);
    return packet;
}

Bytes Pack(std::initializer_list<Bytes> packets)
{
    Bytes pack = kPackHeader;
    for (const Bytes& packet : packets)
        pack.insert(pack.end(), packet.begin(), packet.end());
    return pack;
}

TEST(SourceEstimate, ReadsVideoTimeStampsOfBothPacketSyntaxes)
{
    const Bytes stream = Concat({Pack({Packet(kZeroPts, Bytes(50, 0x55)), Packet(kMpeg2NoPts), Packet(kAudioPes)}),
                                 Pack({Packet(kMpeg1Pes), Packet(kMpeg1NoPts)}), Pack({Packet(kMpeg2Pes)})});
    EXPECT_EQ(VideoPresentationTimes(stream), (std::vector<uint64_t>{0, 0x123456789, 0x123456789}));
    // A header cut by the end of the bytes gives nothing.
    EXPECT_EQ(VideoPresentationTimes(Bytes(stream.begin(), stream.end() - 1)).size(), 2u);
    // Packets before the first pack header may be the tail of one cut anywhere: not read.
    EXPECT_TRUE(VideoPresentationTimes(Packet(kMpeg2Pes)).empty());
}

// What looks like a video packet's header inside the payload of another packet (AC-3 or
// navigation data holds any bytes) is no time stamp: read as one, a tail's wild value made the
// estimate millions of pictures, and the bar stayed at 0%.
TEST(SourceEstimate, TimeStampLookalikesInsideOtherPacketsAreNotRead)
{
    const Bytes ac3Header = {0x00, 0x00, 0x01, 0xBD, 0x00, 0x00, 0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01};
    const Bytes lookalike = Concat({Bytes{0x80, 0x01, 0x00, 0x01}, kMpeg2Pes, Bytes(20, 0x77)});
    const Bytes stream = Concat({Pack({Packet(kZeroPts), Packet(ac3Header, lookalike)}),
                                 Pack({Packet(PesWithPts(3003)), Packet({0x00, 0x00, 0x01, 0xBF, 0x00, 0x00}, lookalike)})});
    EXPECT_EQ(VideoPresentationTimes(stream), (std::vector<uint64_t>{0, 3003}));
    // After damage the walk takes up again at the next pack header.
    const Bytes damaged = Concat({Pack({Packet(kZeroPts)}), Bytes(30, 0x00), lookalike, Pack({Packet(PesWithPts(3003))})});
    EXPECT_EQ(VideoPresentationTimes(damaged), (std::vector<uint64_t>{0, 3003}));
}

// The note on --lpcm: the first audio packet tells the coding, behind packets of other streams.
TEST(SourceEstimate, FirstAudioPacketTellsTheCoding)
{
    const Bytes privateHeader = {0x00, 0x00, 0x01, 0xBD, 0x00, 0x00, 0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01};
    const Bytes navigation = Packet({0x00, 0x00, 0x01, 0xBF, 0x00, 0x00}, Bytes(8, 0x00));
    struct Case {
        Bytes audio;
        AudioCoding coding;
    };
    for (const Case& c : {Case{Packet(kAudioPes, Bytes(4, 0xFF)), AudioCoding::Mpeg},
                          Case{Packet(privateHeader, {0x80, 0x01, 0x00, 0x01, 0x0B, 0x77}), AudioCoding::Ac3},
                          Case{Packet(privateHeader, {0xA0, 0x07, 0x00, 0x04, 0x0C, 0x01, 0x80}), AudioCoding::Lpcm},
                          Case{Packet(privateHeader, {0x20, 0x00}), AudioCoding::Unknown}}) {
        const Bytes stream = Concat({Pack({navigation, Packet(kZeroPts)}), Pack({c.audio})});
        EXPECT_EQ(FirstAudioCoding(stream), c.coding) << static_cast<int>(c.coding);
    }
    EXPECT_EQ(ProgramStreamAudioCoding(tooltest::Fixture("pal_ac3.mpg")), AudioCoding::Ac3);
    EXPECT_EQ(ProgramStreamAudioCoding(tooltest::Fixture("ntsc_lpcm.mpg")), AudioCoding::Lpcm);
    EXPECT_EQ(ProgramStreamAudioCoding(tooltest::Fixture("ntsc_mp2.mpg")), AudioCoding::Mpeg);
    EXPECT_EQ(AudioFileCoding(tooltest::Fixture("tone.ac3")), AudioCoding::Ac3);
    EXPECT_EQ(AudioFileCoding(tooltest::Fixture("tone.mp2")), AudioCoding::Mpeg);
    EXPECT_EQ(AudioFileCoding(tooltest::Fixture("ntsc.m2v")), AudioCoding::Unknown);
}

TEST(SourceEstimate, VideoStreamBySizeAndBitRate)
{
    TestFolder folder;
    const std::string path = folder / "one-second.m2v";
    Bytes stream = kSequenceHeader;
    stream.resize(750'000);  // 6 Mbit/s for one second
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()),
                                                static_cast<std::streamsize>(stream.size()));
    EXPECT_EQ(EstimateVideoPictures(path), 30u);
    EXPECT_FALSE(EstimateVideoPictures(folder / "absent.m2v"));
}

// A program stream built pack by pack, with packs of padding to reach given offsets.
class StreamBuilder {
public:
    void Add(const Bytes& pack) { m_bytes.insert(m_bytes.end(), pack.begin(), pack.end()); }
    // Fills up to `offset` with one pack of padding (at least a pack header and an empty packet).
    void PadTo(size_t offset)
    {
        const size_t padding = offset - m_bytes.size() - kPackHeader.size() - 6;
        Add(Pack({Packet({0x00, 0x00, 0x01, 0xBE, 0x00, 0x00}, Bytes(padding, 0xFF))}));
    }
    size_t size() const { return m_bytes.size(); }
    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// The file is read a piece at a time from each end, until six time stamps are found: the
// earliest and the latest sit in headers cut by the edges of the pieces (64 KiB into the file, 64
// KiB before its end), read in the second piece of each end; the middle is never needed.
TEST(SourceEstimate, ProgramStreamHeadersAcrossThePiecesOfTheReadCount)
{
    constexpr size_t kPiece = 64 * 1024;
    const auto video = [](double seconds) {
        return Pack({Packet(PesWithPts(static_cast<uint64_t>(seconds * 90'000)), Bytes(10, 0x55))});
    };
    for (size_t size : {size_t{3} * kPiece, size_t{40} * kPiece}) {
        StreamBuilder file;
        file.Add(Pack({Packet(PesWithPts(2 * 90'000), kSequenceHeader)}));
        for (int i = 0; i < 2; ++i)
            file.Add(video(2));
        file.PadTo(kPiece - 16);  // its PES header starts 2 bytes before the edge
        file.Add(video(1));
        for (int i = 0; i < 3; ++i)
            file.Add(video(3));
        file.PadTo(size - kPiece - 400);
        for (int i = 0; i < 3; ++i)
            file.Add(video(8));
        file.PadTo(size - kPiece - 16);
        file.Add(video(10));
        file.PadTo(size - 300);
        for (int i = 0; i < 3; ++i)
            file.Add(video(9));
        file.PadTo(size);
        ASSERT_EQ(file.size(), size);
        TestFolder folder;
        const std::string path = folder / "edges.mpg";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.bytes().data()),
                                                    static_cast<std::streamsize>(file.size()));
        // Nine seconds at 29.97 Hz between the first picture and the last.
        EXPECT_EQ(EstimateProgramStreamPictures(path), 271u) << size;
    }
}

TEST(SourceEstimate, ProgramStreamFixturesComeCloseToTheirFrameCounts)
{
    struct Case {
        const char* file;
        uint64_t frames;
    };
    for (const Case& c : {Case{"ntsc_mp2.mpg", 60}, Case{"pal_ac3.mpg", 50}, Case{"ntsc_lpcm.mpg", 60},
                          Case{"mpeg1_352x240.mpg", 60}}) {
        const auto estimate = EstimateProgramStreamPictures(tooltest::Fixture(c.file));
        ASSERT_TRUE(estimate) << c.file;
        EXPECT_NEAR(static_cast<double>(*estimate), static_cast<double>(c.frames), c.frames * 0.05) << c.file;
    }
    EXPECT_FALSE(EstimateProgramStreamPictures(tooltest::Fixture("tone.mp2")));
}

}  // namespace
}  // namespace rtavtool

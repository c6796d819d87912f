// What a source that cannot be recorded is named as: containers and transport streams by their
// first bytes, before any parse; other codings only once the parser found no MPEG stream, so that
// a program stream cut anywhere is never taken for one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFolder.h"
#include "es/MpegParser.h"
#include "es/SourceIdentity.h"
#include "quessa/MediaTools.h"

namespace {

using Bytes = std::vector<uint8_t>;
using SourceIdentity::Expected;

Bytes WithHead(Bytes head, size_t size = 4096)
{
    head.resize(size, 0x00);
    return head;
}

Bytes TransportPackets(size_t first, size_t spacing)
{
    Bytes bytes(first + 8 * spacing, 0xFF);
    for (size_t at = first; at < bytes.size(); at += spacing)
        bytes[at] = 0x47;
    return bytes;
}

TEST(SourceIdentity, ContainersAndTransportStreamsByTheirFirstBytes)
{
    struct Case {
        Bytes head;
        const char* named;  // nullptr: nothing named
    };
    const std::vector<Case> cases = {
        {WithHead({0x1A, 0x45, 0xDF, 0xA3}), "a Matroska file"},
        {WithHead({0x00, 0x00, 0x00, 0x20, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm'}), "an MP4 or QuickTime file"},
        {WithHead({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}), "an AVI file"},
        {WithHead({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}), "a WAV file"},
        {TransportPackets(0, 188), "an MPEG transport stream"},
        {TransportPackets(4, 192), "an MPEG transport stream"},
        {WithHead({0x00, 0x00, 0x01, 0xBA, 0x44}), nullptr},
        {WithHead({0x00, 0x00, 0x01, 0xB3, 0x2D}), nullptr},
        // A slice of a picture, where a program stream was cut, and H.264 itself: left to the parser.
        {WithHead({0x00, 0x00, 0x01, 0x07, 0x12, 0x34}), nullptr},
        {WithHead({0x00, 0x00, 0x00, 0x01, 0x67, 0x64}), nullptr},
        {TransportPackets(0, 200), nullptr},
    };
    for (const Case& c : cases) {
        const auto named = SourceIdentity::NameForeign(c.head, Expected::ProgramStream);
        EXPECT_EQ(named.has_value(), c.named != nullptr) << (named ? *named : "nothing");
        if (named && c.named) {
            EXPECT_EQ(named->rfind(c.named, 0), 0u) << *named;
        }
    }
    const auto asAudio = SourceIdentity::NameForeign(cases[3].head, Expected::AudioStream);
    ASSERT_TRUE(asAudio);
    EXPECT_NE(asAudio->find("not an MPEG audio or AC-3 elementary stream; "), std::string::npos) << *asAudio;
    EXPECT_NE(asAudio->find("-c:a ac3"), std::string::npos) << *asAudio;
}

std::string Describe(const Bytes& bytes, Expected expected)
{
    CMpegParser parser;
    parser.Open(std::span<const uint8_t>(bytes));
    return SourceIdentity::DescribeUnusable(parser, bytes, expected);
}

TEST(SourceIdentity, OtherCodingsOnceTheParserFoundNoMpeg)
{
    // An H.264 stream: a parameter set, then a delimiter; an H.265 one: its video parameter set.
    const Bytes h264 = WithHead({0x00, 0x00, 0x00, 0x01, 0x67, 0x64, 0x00, 0x1E, 0x00, 0x00, 0x01, 0x09, 0xF0});
    const Bytes h265 = WithHead({0x00, 0x00, 0x00, 0x01, 0x40, 0x01, 0x0C, 0x01, 0xFF, 0xFF});
    EXPECT_EQ(Describe(h264, Expected::ProgramStream).rfind("an H.264 (AVC) video elementary stream, not an MPEG program stream", 0), 0u);
    EXPECT_EQ(Describe(h265, Expected::VideoStream).rfind("an H.265 (HEVC) video elementary stream, not an MPEG video", 0), 0u);
    EXPECT_EQ(Describe(Bytes{}, Expected::ProgramStream), "the source is empty or cannot be read");
    EXPECT_EQ(Describe(WithHead({'J', 'U', 'N', 'K'}), Expected::ProgramStream)
                  .rfind("no MPEG stream: it starts with the bytes 4A 55 4E 4B", 0),
              0u);

    // A program stream cut inside a picture, so that it starts with a slice, is MPEG all the same.
    Bytes cut = {0x00, 0x00, 0x01, 0x07, 0x12, 0x34, 0x56};
    const Bytes stream = media::ReadWholeFile(media::TestDataPath("ntsc_mp2.mpg"));
    cut.insert(cut.end(), stream.begin(), stream.end());
    EXPECT_FALSE(SourceIdentity::NameForeign(cut, Expected::ProgramStream));
    CMpegParser parser;
    ASSERT_TRUE(parser.Open(std::span<const uint8_t>(cut)));
    EXPECT_EQ(parser.GetStreamType(), MPS_STREAM_PROGRAM);
    EXPECT_TRUE(parser.HasVideo() && parser.HasAudio());

    // The other kind of stream than the one expected.
    EXPECT_EQ(Describe(stream, Expected::VideoStream).rfind("an MPEG program stream, not an MPEG video elementary stream", 0), 0u);
    const Bytes tone = media::ReadWholeFile(media::TestDataPath("tone.ac3"));
    EXPECT_EQ(Describe(tone, Expected::ProgramStream).rfind("an AC-3 elementary stream, not an MPEG program stream", 0), 0u);
}

}  // namespace

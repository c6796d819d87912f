#include "es/SourceIdentity.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "es/MpegParser.h"
#include "es/SplitFile.h"
#include "format/StreamIds.h"
#include "module/Quessa.h"

namespace SourceIdentity {

namespace {

constexpr size_t kHeadBytes = 1024 * 1024;      // a program stream's first video packets are in it
constexpr size_t kVideoSampleBytes = 64;        // of the first video packet: its first NAL header
constexpr size_t kTransportPacket = 188;
constexpr size_t kTimestampedTransportPacket = 192;  // .m2ts, .mts: a 4-byte time code first
constexpr size_t kTransportPacketsChecked = 5;
constexpr uint8_t kTransportSync = 0x47;

const char* const kAsProgramStream =
    "a source is an MPEG program stream with MPEG-1 or MPEG-2 video and MPEG audio, AC-3 or LPCM: convert it, "
    "for example ffmpeg -i IN -target ntsc-dvd OUT.mpg (pal-dvd for 25 Hz video)";
const char* const kAsVideoStream =
    "the video of a source is an MPEG-1 or MPEG-2 elementary stream: convert it, for example ffmpeg -i IN -an "
    "-target ntsc-dvd -f mpeg2video OUT.m2v (pal-dvd for 25 Hz video)";
const char* const kAsAudioStream =
    "the audio of a source is an MPEG audio or AC-3 elementary stream: convert it, for example ffmpeg -i IN -vn "
    "-ar 48000 -c:a ac3 -b:a 192k OUT.ac3";

const char* Remedy(Expected expected)
{
    switch (expected) {
    case Expected::ProgramStream: return kAsProgramStream;
    case Expected::VideoStream: return kAsVideoStream;
    case Expected::AudioStream: return kAsAudioStream;
    }
    return kAsProgramStream;
}

const char* Wanted(Expected expected)
{
    switch (expected) {
    case Expected::ProgramStream: return "an MPEG program stream";
    case Expected::VideoStream: return "an MPEG video elementary stream";
    case Expected::AudioStream: return "an MPEG audio or AC-3 elementary stream";
    }
    return "";
}

bool StartsWith(std::span<const uint8_t> head, size_t at, const char* text)
{
    const size_t n = std::strlen(text);
    return head.size() >= at + n && std::memcmp(head.data() + at, text, n) == 0;
}

bool TransportPackets(std::span<const uint8_t> head, size_t first, size_t spacing)
{
    for (size_t i = 0; i < kTransportPacketsChecked; ++i) {
        const size_t at = first + i * spacing;
        if (at >= head.size() || head[at] != kTransportSync)
            return false;
    }
    return true;
}

// The container a file's first bytes announce.
const char* ContainerName(std::span<const uint8_t> head)
{
    static constexpr uint8_t kEbml[] = {0x1A, 0x45, 0xDF, 0xA3};
    static constexpr uint8_t kAsf[] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11};
    if (head.size() >= sizeof kEbml && std::equal(std::begin(kEbml), std::end(kEbml), head.begin()))
        return "a Matroska file (MKV, WebM)";
    if (StartsWith(head, 4, "ftyp") || StartsWith(head, 4, "moov") || StartsWith(head, 4, "mdat"))
        return "an MP4 or QuickTime file (MP4, MOV, M4V)";
    if (StartsWith(head, 0, "RIFF") && StartsWith(head, 8, "AVI "))
        return "an AVI file";
    if (StartsWith(head, 0, "RIFF") && StartsWith(head, 8, "WAVE"))
        return "a WAV file (audio, usually PCM)";
    if (head.size() >= sizeof kAsf && std::equal(std::begin(kAsf), std::end(kAsf), head.begin()))
        return "an ASF file (WMV, WMA)";
    if (StartsWith(head, 0, "OggS"))
        return "an Ogg file";
    if (StartsWith(head, 0, "FLV"))
        return "a Flash video file (FLV)";
    if (StartsWith(head, 0, "fLaC"))
        return "a FLAC file";
    if (StartsWith(head, 0, "ID3"))
        return "an audio file with an ID3 tag (MP3, usually)";
    return nullptr;
}

bool IsTransportStream(std::span<const uint8_t> head)
{
    return TransportPackets(head, 0, kTransportPacket) || TransportPackets(head, 4, kTimestampedTransportPacket);
}

enum class NalCoding { None, H264, H265 };

// A stream of NAL units starts with a parameter set, a delimiter or supplemental information:
// values that no MPEG video stream starts with (its first code is a sequence header). H.265's
// two-byte header is tried first: its delimiter would otherwise read as H.264 information.
NalCoding CodingOfFirstUnit(std::span<const uint8_t> bytes)
{
    const uint8_t code[] = {0x00, 0x00, 0x01};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(code), std::end(code));
    if (bytes.end() - at < 5)
        return NalCoding::None;
    const uint8_t first = at[3], second = at[4];
    constexpr std::array kH265Units = {32, 33, 34, 35, 39};  // VPS, SPS, PPS, delimiter, SEI
    constexpr std::array kH264Units = {6, 7, 8, 9};           // SEI, SPS, PPS, delimiter
    if ((first & 0x81) == 0 && second == 0x01 &&
        std::find(kH265Units.begin(), kH265Units.end(), first >> 1) != kH265Units.end())
        return NalCoding::H265;
    if ((first & 0x80) == 0 && std::find(kH264Units.begin(), kH264Units.end(), first & 0x1F) != kH264Units.end())
        return NalCoding::H264;
    return NalCoding::None;
}

const char* CodingName(NalCoding coding)
{
    return coding == NalCoding::H265 ? "H.265 (HEVC)" : "H.264 (AVC)";
}

struct VideoSample {
    std::vector<uint8_t> bytes;
};

void QUESSA_CALL KeepVideo(intptr_t value, const MpsDemuxPacket* packet)
{
    auto* sample = reinterpret_cast<VideoSample*>(value);
    const size_t room = kVideoSampleBytes - std::min(sample->bytes.size(), kVideoSampleBytes);
    if (IsVideoStream(packet->streamId))
        sample->bytes.insert(sample->bytes.end(), packet->data, packet->data + std::min<size_t>(packet->length, room));
}

// The first bytes of the program stream's first video packets (empty when the head has none).
std::vector<uint8_t> FirstVideoPayload(std::span<const uint8_t> head)
{
    VideoSample sample;
    const intptr_t demux = Quessa::CreateDemux(reinterpret_cast<intptr_t>(&sample), KeepVideo);
    if (demux == -1)
        return {};
    Quessa::Demux(demux, head.data(), static_cast<uint32_t>(head.size()), nullptr);
    Quessa::CloseDemux(demux);
    return sample.bytes;
}

std::string FirstBytes(std::span<const uint8_t> head)
{
    std::string text;
    for (size_t i = 0; i < std::min<size_t>(head.size(), 4); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", head[i]);
        text += byte;
    }
    return text;
}

std::string KindOfStream(const CMpegParser& parser)
{
    switch (parser.GetStreamType()) {
    case MPS_STREAM_PROGRAM: return "an MPEG program stream";
    case MPS_STREAM_VIDEO: return "an MPEG video elementary stream";
    case MPS_STREAM_VIDEO_RAW: return "MPEG video without a sequence header in its first 16 MiB";
    case MPS_STREAM_MPEG_AUDIO: return "an MPEG audio elementary stream";
    case MPS_STREAM_AC3: return "an AC-3 elementary stream";
    default: return "no MPEG stream";
    }
}

// A program stream given as one: what it lacks.
std::string DescribeProgramStream(const CMpegParser& parser, std::span<const uint8_t> head)
{
    if (!parser.HasVideo()) {
        const std::vector<uint8_t> video = FirstVideoPayload(head);
        if (const NalCoding coding = CodingOfFirstUnit(video); coding != NalCoding::None)
            return std::string("a program stream of ") + CodingName(coding) + " video; " + kAsProgramStream;
        if (video.empty())
            return std::string("a program stream without video") + (parser.HasAudio() ? " (audio only)" : "") +
                   "; a source needs MPEG-1 or MPEG-2 video: multiplex the audio with its video, for example "
                   "ffmpeg -i VIDEO -i AUDIO -map 0:v -map 1:a -target ntsc-dvd OUT.mpg";
        return std::string("a program stream whose video has no MPEG sequence header in its first 16 MiB; ") +
               kAsProgramStream;
    }
    return "a program stream with video but no audio that a recording takes (MPEG audio, AC-3 or LPCM): add "
           "some, for example silence: ffmpeg -i IN -f lavfi -i anullsrc=r=48000:cl=stereo -map 0:v -map 1:a "
           "-c:v copy -c:a ac3 -b:a 192k -shortest -f vob OUT.mpg";
}

}  // namespace

namespace {

std::vector<uint8_t> ReadFrom(CSplitFile& file, size_t bytes)
{
    std::vector<uint8_t> head(bytes);
    size_t count = 0;
    if (!file.IsOpen() || !file.Read(head.data(), head.size(), count))
        count = 0;
    head.resize(count);
    return head;
}

}  // namespace

std::vector<uint8_t> ReadHead(const std::wstring& path)
{
    CSplitFile file;
    file.Open(path);
    return ReadFrom(file, kHeadBytes);
}

std::vector<uint8_t> ReadNamingHead(CSplitFile& file) { return ReadFrom(file, kNamingBytes); }

std::optional<std::string> NameForeign(std::span<const uint8_t> head, Expected expected)
{
    if (const char* container = ContainerName(head))
        return std::string(container) + ", not " + Wanted(expected) + "; " + Remedy(expected);
    if (IsTransportStream(head))
        return std::string("an MPEG transport stream (a packet every 188 bytes, as broadcasts and camcorders' .ts, "
                           ".m2ts, .mts files are), not ") +
               Wanted(expected) +
               (expected == Expected::ProgramStream
                    ? "; when its video is MPEG-2, remultiplex it: ffmpeg -i IN -map 0:v:0 -map 0:a:0 -c copy -f vob "
                      "OUT.mpg; else "
                    : "; ") +
               Remedy(expected);
    return std::nullopt;
}

std::string DescribeUnusable(const CMpegParser& parser, std::span<const uint8_t> head, Expected expected)
{
    if (head.empty())
        return "the source is empty or cannot be read";
    // Named only once the parser found no MPEG stream in it: a program stream cut anywhere may
    // start with a video slice whose start code reads as a NAL unit's.
    const bool mpeg = parser.IsValid() && parser.GetStreamType() != MPS_STREAM_VIDEO_RAW;
    if (const NalCoding coding = CodingOfFirstUnit(head.first(std::min(head.size(), kVideoSampleBytes)));
        !mpeg && coding != NalCoding::None)
        return std::string("an ") + CodingName(coding) + " video elementary stream, not " + Wanted(expected) + "; " +
               Remedy(expected);
    if (!parser.IsValid())
        return "no MPEG stream: it starts with the bytes " + FirstBytes(head) + " (a program stream starts with a "
               "pack header, 00 00 01 BA; MPEG video with a sequence header, 00 00 01 B3); " + Remedy(expected);
    const int32_t type = parser.GetStreamType();
    if (expected == Expected::ProgramStream && type == MPS_STREAM_PROGRAM)
        return DescribeProgramStream(parser, head);
    if (expected == Expected::VideoStream && type == MPS_STREAM_VIDEO_RAW)
        return KindOfStream(parser) + "; " + Remedy(expected);
    std::string text = KindOfStream(parser) + ", not " + Wanted(expected);
    if (expected == Expected::ProgramStream && type != MPS_STREAM_PROGRAM)
        return text + ": record it as elementary streams with its " +
               (type == MPS_STREAM_VIDEO || type == MPS_STREAM_VIDEO_RAW ? "audio" : "video") +
               ", or multiplex the two: ffmpeg -i VIDEO -i AUDIO -c copy -f vob OUT.mpg";
    if (type == MPS_STREAM_PROGRAM)
        return text + ": record it as a program stream, or take its " +
               (expected == Expected::VideoStream ? "video out: ffmpeg -i IN -map 0:v:0 -c copy -f mpeg2video OUT.m2v"
                                                  : "audio out: ffmpeg -i IN -map 0:a:0 -c copy OUT.ac3 (or OUT.mp2)");
    return text + "; " + Remedy(expected);
}

}  // namespace SourceIdentity

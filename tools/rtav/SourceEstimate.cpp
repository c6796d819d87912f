#include "SourceEstimate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "format/AudioHeaders.h"
#include "format/SequenceHeader.h"
#include "format/StartCodeScanner.h"
#include "format/StreamIds.h"
#include "format/TimeStamps.h"

namespace rtavtool {

namespace {

// Each end of a source is read a piece at a time until what the estimate needs is there, and
// never more than kProbeBytes of it.
constexpr size_t kPieceBytes = 64 * 1024;
constexpr size_t kProbeBytes = 512 * 1024;
// A piece is scanned with this many bytes of the file behind it, so that a header that begins
// in it is read whole (the longest one read here, an MPEG-1 PES header up to its PTS, is 29).
constexpr size_t kOverlapBytes = 64;
// Pictures are stored out of display order, a few at most ahead of their turn: the time stamps
// of this many pictures hold the earliest (at the head) and the latest (at the tail).
constexpr size_t kTimeStampsWanted = 6;
constexpr uint8_t kSequenceHeaderCode = VideoStartCode::SequenceHeader & 0xFF;
constexpr size_t kRateBytes = 7;  // behind the code: the sizes, aspect, frame rate and bit rate
constexpr uint8_t kFirstVideoStream = StreamId::VideoFirst;
constexpr uint8_t kLastVideoStream = StreamId::VideoLast;
constexpr size_t kStartCodeSize = 4;
constexpr size_t kPesFixedHeader = 6;   // start code and packet length
constexpr size_t kMpeg1Stuffing = 16;   // at most this many 0xFF bytes open an MPEG-1 header
constexpr uint32_t kVariableBitRate = 0x3FFFF;
constexpr uint32_t kBitRateUnit = 400;
constexpr double kClockRate = 90000.0;

// Offsets below `before` of "00 00 01 xx" with xx from first to last whose following `need`
// bytes are all inside bytes.
std::vector<size_t> StartCodes(std::span<const uint8_t> bytes, size_t before, uint8_t first, uint8_t last, size_t need)
{
    std::vector<size_t> found;
    CStartCodeScanner scanner;
    for (size_t behind = 0; (behind = scanner.Scan(bytes.data(), bytes.size(), behind)) != CStartCodeScanner::kNotFound;) {
        // The scanner starts with zeros in its register: a code must lie wholly in the bytes.
        if (behind < kStartCodeSize)
            continue;
        if (behind - kStartCodeSize >= before)
            break;
        const auto id = static_cast<uint8_t>(scanner.Code());
        if (id >= first && id <= last && behind + need <= bytes.size())
            found.push_back(behind - kStartCodeSize);
    }
    return found;
}

// The offset of the PTS in a PES packet (its bytes from the start code on), or 0 when it has
// none or its header does not fit in the bytes.
size_t PtsOffset(std::span<const uint8_t> packet)
{
    size_t at = kPesFixedHeader;
    if (packet.size() > at + 2 && (packet[at] & 0xC0) == 0x80)  // MPEG-2: flags, flags, header length
        return (packet[at + 1] & 0x80) && packet.size() >= at + 3 + Ps::kTimeStampSize ? at + 3 : 0;
    for (size_t stuffing = 0; at < packet.size() && packet[at] == 0xFF && stuffing < kMpeg1Stuffing; ++stuffing)
        ++at;
    if (at + 2 <= packet.size() && (packet[at] & 0xC0) == 0x40)  // MPEG-1 STD buffer size
        at += 2;
    return at + Ps::kTimeStampSize <= packet.size() && (packet[at] & 0xE0) == 0x20 ? at : 0;
}

// The first sequence header that begins before `before`.
std::optional<SequenceHeader> FirstSequenceHeader(std::span<const uint8_t> bytes, size_t before)
{
    const auto codes = StartCodes(bytes, before, kSequenceHeaderCode, kSequenceHeaderCode, kRateBytes);
    if (codes.empty())
        return std::nullopt;
    // Only the rates' bytes must be there: the rest of the header may be cut off.
    const auto header =
        Video::ParseSequenceHeader(Video::ZeroPadded<Video::kSequenceHeaderMaxSize>(bytes.subspan(codes.front())));
    if (!header || header->frameRateCode == 0 || header->frameRateCode >= Video::kFrameRates.size())
        return std::nullopt;
    const Video::FrameRate rate = Video::kFrameRates[header->frameRateCode];
    const uint32_t bitRate = header->bitRateValue;
    return SequenceHeader{static_cast<double>(rate.numerator) / rate.denominator,
                          bitRate == kVariableBitRate ? 0 : bitRate * kBitRateUnit};
}

constexpr uint8_t kPackStart[] = {0x00, 0x00, 0x01, StreamId::Pack};
constexpr size_t kMpeg2PackHeader = 14;  // through the stuffing length
constexpr size_t kMpeg1PackHeader = 12;

// The first pack header at or after `from`; bytes.size() when there is none.
size_t NextPack(std::span<const uint8_t> bytes, size_t from)
{
    if (from >= bytes.size())
        return bytes.size();
    const auto at = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), std::begin(kPackStart),
                                std::end(kPackStart));
    return static_cast<size_t>(at - bytes.begin());
}

// The length of the pack header at `at` with its stuffing, in either syntax; 0 when it is cut
// off or is none.
size_t PackHeaderLength(std::span<const uint8_t> bytes, size_t at)
{
    if (at + kMpeg2PackHeader > bytes.size())
        return 0;
    const uint8_t marker = bytes[at + kStartCodeSize];
    if ((marker & 0xC0) == 0x40)
        return kMpeg2PackHeader + (bytes[at + kMpeg2PackHeader - 1] & 0x07);
    return (marker & 0xF0) == 0x20 ? kMpeg1PackHeader : 0;
}

// Gives `visit` the packets (each from its start code on, as far as the bytes hold it) of the
// packs that begin before `before`, walked from the first pack header packet by packet by their
// lengths: bytes inside a packet (audio, navigation data) that look like a video packet's header
// are never taken for one, as a search for its start code would. Where the walk loses its step
// (damage, a cut), it takes up again at the next pack header.
template <class Visit>
void WalkPackets(std::span<const uint8_t> bytes, size_t before, Visit visit)
{
    size_t at = NextPack(bytes, 0);
    while (at < before && at + kPesFixedHeader <= bytes.size()) {
        const bool startCode = bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1;
        const uint8_t id = bytes[at + 3];
        if (startCode && id == StreamId::Pack && PackHeaderLength(bytes, at) > 0) {
            at += PackHeaderLength(bytes, at);
        } else if (startCode && id == StreamId::EndCode) {
            at += kStartCodeSize;
        } else if (startCode && id >= StreamId::SystemHeader) {
            const size_t length = kPesFixedHeader + (size_t{bytes[at + 4]} << 8 | bytes[at + 5]);
            visit(id, bytes.subspan(at, std::min(length, bytes.size() - at)));
            at += length;
        } else {
            at = NextPack(bytes, at + 1);
        }
    }
}

// Adds the PTS of the video PES packets that begin before `before` to `times`.
void AddPresentationTimes(std::span<const uint8_t> bytes, size_t before, std::vector<uint64_t>& times)
{
    WalkPackets(bytes, before, [&](uint8_t id, std::span<const uint8_t> packet) {
        if (id < kFirstVideoStream || id > kLastVideoStream)
            return;
        if (const size_t at = PtsOffset(packet))
            times.push_back(static_cast<uint64_t>(Ps::LoadTimeStamp(packet.data() + at)));
    });
}

// The coding of an audio packet; Unknown for other packets, and for private stream 1 carrying
// neither AC-3 nor LPCM or in MPEG-1 syntax.
AudioCoding CodingOfPacket(uint8_t id, std::span<const uint8_t> packet)
{
    if (id >= StreamId::AudioFirst && id <= StreamId::AudioLast)
        return AudioCoding::Mpeg;
    constexpr size_t kHeaderLengthAt = kPesFixedHeader + 2;
    if (id != StreamId::PrivateStream1 || packet.size() <= kHeaderLengthAt || (packet[kPesFixedHeader] & 0xC0) != 0x80)
        return AudioCoding::Unknown;
    const size_t subStream = kHeaderLengthAt + 1 + packet[kHeaderLengthAt];
    if (subStream >= packet.size())
        return AudioCoding::Unknown;
    const uint8_t sub = packet[subStream];
    if (sub >= SubStreamId::Ac3First && sub <= SubStreamId::Ac3Last)
        return AudioCoding::Ac3;
    if (sub >= SubStreamId::LpcmFirst && sub <= SubStreamId::LpcmLast)
        return AudioCoding::Lpcm;
    return AudioCoding::Unknown;
}

enum class End { Head, Tail };

// A source file, read at either end a piece at a time.
class SourceFile {
public:
    // False when the file does not open.
    bool Open(const std::string& path)
    {
        std::error_code error;
        m_size = std::filesystem::file_size(path, error);
        m_stream.open(path, std::ios::binary);
        return !error && m_stream.is_open();
    }
    uint64_t size() const { return m_size; }

    // Gives `visit` the pieces of one end, from the head on or from the tail back: each as the
    // bytes of the piece and the kOverlapBytes behind it, with the length of the piece itself,
    // until `visit` answers true, the file ends or kProbeBytes were given.
    template <class Visit>
    void VisitEnd(End end, Visit visit)
    {
        const uint64_t limit = std::min<uint64_t>(m_size, kProbeBytes);
        for (uint64_t done = 0; done < limit;) {
            const uint64_t piece = std::min<uint64_t>(kPieceBytes, limit - done);
            const uint64_t offset = end == End::Head ? done : m_size - done - piece;
            const auto bytes = Read(offset, static_cast<size_t>(std::min<uint64_t>(piece + kOverlapBytes, m_size - offset)));
            done += piece;
            if (visit(bytes, static_cast<size_t>(piece)))
                return;
        }
    }

private:
    std::span<const uint8_t> Read(uint64_t offset, size_t length)
    {
        m_buffer.resize(length);
        m_stream.seekg(static_cast<std::streamoff>(offset));
        m_stream.read(reinterpret_cast<char*>(m_buffer.data()), static_cast<std::streamsize>(length));
        const auto got = static_cast<size_t>(m_stream.gcount());
        m_stream.clear();
        return std::span<const uint8_t>(m_buffer.data(), got);
    }

    std::ifstream m_stream;
    uint64_t m_size = 0;
    std::vector<uint8_t> m_buffer;  // one piece at a time
};

uint64_t PicturesIn(double seconds, double frameRate)
{
    return static_cast<uint64_t>(std::llround(seconds * frameRate));
}

}  // namespace

std::optional<SequenceHeader> FindSequenceHeader(std::span<const uint8_t> bytes)
{
    return FirstSequenceHeader(bytes, bytes.size());
}

std::vector<uint64_t> VideoPresentationTimes(std::span<const uint8_t> bytes)
{
    std::vector<uint64_t> times;
    AddPresentationTimes(bytes, bytes.size(), times);
    return times;
}

AudioCoding FirstAudioCoding(std::span<const uint8_t> bytes)
{
    AudioCoding coding = AudioCoding::Unknown;
    WalkPackets(bytes, bytes.size(), [&](uint8_t id, std::span<const uint8_t> packet) {
        if (coding == AudioCoding::Unknown)
            coding = CodingOfPacket(id, packet);
    });
    return coding;
}

AudioCoding ProgramStreamAudioCoding(const std::string& path)
{
    SourceFile file;
    AudioCoding coding = AudioCoding::Unknown;
    if (file.Open(path))
        file.VisitEnd(End::Head, [&](std::span<const uint8_t> bytes, size_t piece) {
            coding = FirstAudioCoding(bytes.first(piece));
            return coding != AudioCoding::Unknown;
        });
    return coding;
}

AudioCoding AudioFileCoding(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::array<unsigned char, 2> first{};
    if (!file.read(reinterpret_cast<char*>(first.data()), first.size()))
        return AudioCoding::Unknown;
    if ((first[0] << 8 | first[1]) == Ac3::kSync)
        return AudioCoding::Ac3;
    return first[0] == 0xFF && (first[1] & 0xF0) == 0xF0 ? AudioCoding::Mpeg : AudioCoding::Unknown;
}

std::optional<uint64_t> EstimateProgramStreamPictures(const std::string& path)
{
    SourceFile file;
    if (!file.Open(path))
        return std::nullopt;
    std::optional<SequenceHeader> sequence;
    std::vector<uint64_t> head, tail;
    file.VisitEnd(End::Head, [&](std::span<const uint8_t> bytes, size_t piece) {
        if (!sequence)
            sequence = FirstSequenceHeader(bytes, piece);
        AddPresentationTimes(bytes, piece, head);
        return sequence && head.size() >= kTimeStampsWanted;
    });
    file.VisitEnd(End::Tail, [&](std::span<const uint8_t> bytes, size_t piece) {
        AddPresentationTimes(bytes, piece, tail);
        return tail.size() >= kTimeStampsWanted;
    });
    if (!sequence || head.empty() || tail.empty())
        return std::nullopt;
    // The extremes are the earliest and the latest picture, whatever their stored order (more
    // pictures than wanted change neither).
    const uint64_t first = *std::min_element(head.begin(), head.end());
    const uint64_t last = *std::max_element(tail.begin(), tail.end());
    if (last < first)
        return std::nullopt;
    return PicturesIn(static_cast<double>(last - first) / kClockRate, sequence->frameRate) + 1;
}

std::optional<uint64_t> EstimateVideoPictures(const std::string& path)
{
    SourceFile file;
    if (!file.Open(path))
        return std::nullopt;
    std::optional<SequenceHeader> sequence;
    file.VisitEnd(End::Head, [&](std::span<const uint8_t> bytes, size_t piece) {
        sequence = FirstSequenceHeader(bytes, piece);
        return sequence.has_value();
    });
    if (!sequence || sequence->bitRate == 0)
        return std::nullopt;
    return PicturesIn(static_cast<double>(file.size()) * 8 / sequence->bitRate, sequence->frameRate);
}

}  // namespace rtavtool

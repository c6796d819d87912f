#include "SourceEstimate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "format/SequenceHeader.h"
#include "format/StreamIds.h"
#include "format/TimeStamps.h"

namespace rtavtool {

namespace {

constexpr size_t kProbeBytes = 512 * 1024;
constexpr uint8_t kSequenceHeaderCode = VideoStartCode::SequenceHeader & 0xFF;
constexpr size_t kRateBytes = 7;  // behind the code: the sizes, aspect, frame rate and bit rate
constexpr uint8_t kFirstVideoStream = StreamId::VideoFirst;
constexpr uint8_t kLastVideoStream = StreamId::VideoLast;
constexpr size_t kPesFixedHeader = 6;   // start code and packet length
constexpr size_t kMpeg1Stuffing = 16;   // at most this many 0xFF bytes open an MPEG-1 header
constexpr uint32_t kVariableBitRate = 0x3FFFF;
constexpr uint32_t kBitRateUnit = 400;
constexpr double kClockRate = 90000.0;

// Offsets of "00 00 01 xx" with xx from first to last whose following `need` bytes are all
// inside bytes.
std::vector<size_t> StartCodes(std::span<const uint8_t> bytes, uint8_t first, uint8_t last, size_t need)
{
    std::vector<size_t> found;
    for (size_t i = 0; i + 4 + need <= bytes.size(); ++i)
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] >= first && bytes[i + 3] <= last)
            found.push_back(i);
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

std::vector<uint8_t> ReadRange(std::ifstream& file, uint64_t offset, size_t length)
{
    std::vector<uint8_t> bytes(length);
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
    bytes.resize(static_cast<size_t>(file.gcount()));
    file.clear();
    return bytes;
}

struct Probe {
    uint64_t size = 0;
    std::vector<uint8_t> head;
    std::vector<uint8_t> tail;
};

std::optional<Probe> ProbeFile(const std::string& path)
{
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);
    std::ifstream file(path, std::ios::binary);
    if (error || !file)
        return std::nullopt;
    const size_t length = static_cast<size_t>(std::min<uint64_t>(size, kProbeBytes));
    Probe probe{size, ReadRange(file, 0, length), ReadRange(file, size - length, length)};
    return probe;
}

uint64_t PicturesIn(double seconds, double frameRate)
{
    return static_cast<uint64_t>(std::llround(seconds * frameRate));
}

}  // namespace

std::optional<SequenceHeader> FindSequenceHeader(std::span<const uint8_t> bytes)
{
    const auto codes = StartCodes(bytes, kSequenceHeaderCode, kSequenceHeaderCode, kRateBytes);
    if (codes.empty())
        return std::nullopt;
    // Only the rates' bytes must be there: the rest of the header may be cut off.
    const auto header =
        Video::ParseSequenceHeader(Video::ZeroPadded<Video::kSequenceHeaderMaxSize>(bytes.subspan(codes.front())));
    if (!header || header->frameRateCode == 0 || header->frameRateCode >= Video::kFrameRates.size())
        return std::nullopt;
    const Video::FrameRate rate = Video::kFrameRates[header->frameRateCode];
    const uint32_t bitRate = header->bitRateValue;
    return SequenceHeader{static_cast<double>(rate.numerator) / rate.denominator, bitRate == kVariableBitRate ? 0 : bitRate * kBitRateUnit};
}

std::vector<uint64_t> VideoPresentationTimes(std::span<const uint8_t> bytes)
{
    std::vector<uint64_t> times;
    for (size_t start : StartCodes(bytes, kFirstVideoStream, kLastVideoStream, kPesFixedHeader - 4)) {
        const auto packet = bytes.subspan(start);
        if (const size_t at = PtsOffset(packet))
            times.push_back(static_cast<uint64_t>(Ps::LoadTimeStamp(packet.data() + at)));
    }
    return times;
}

std::optional<uint64_t> EstimateProgramStreamPictures(const std::string& path)
{
    const auto probe = ProbeFile(path);
    if (!probe)
        return std::nullopt;
    const auto sequence = FindSequenceHeader(probe->head);
    const auto head = VideoPresentationTimes(probe->head);
    const auto tail = VideoPresentationTimes(probe->tail);
    if (!sequence || head.empty() || tail.empty())
        return std::nullopt;
    // Pictures are stored out of display order: the extremes are the earliest and the latest.
    const uint64_t first = *std::min_element(head.begin(), head.end());
    const uint64_t last = *std::max_element(tail.begin(), tail.end());
    if (last < first)
        return std::nullopt;
    return PicturesIn(static_cast<double>(last - first) / kClockRate, sequence->frameRate) + 1;
}

std::optional<uint64_t> EstimateVideoPictures(const std::string& path)
{
    const auto probe = ProbeFile(path);
    if (!probe)
        return std::nullopt;
    const auto sequence = FindSequenceHeader(probe->head);
    if (!sequence || sequence->bitRate == 0)
        return std::nullopt;
    return PicturesIn(static_cast<double>(probe->size) * 8 / sequence->bitRate, sequence->frameRate);
}

}  // namespace rtavtool

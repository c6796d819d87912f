// The video sequence header (ISO 11172-2, ISO 13818-2) and its sequence extension, with the
// frame-rate table and the decoder buffer a video stream needs. The parsers read the syntax only; which values a reader accepts is its own.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "format/BigEndian.h"
#include "format/BitReader.h"
#include "format/StreamIds.h"

namespace Video {

constexpr size_t kSequenceHeaderFixedSize = 12;  // start code included
constexpr size_t kQuantiserMatrixSize = 64;
constexpr size_t kSequenceHeaderMaxSize = kSequenceHeaderFixedSize + 2 * kQuantiserMatrixSize;
constexpr size_t kSequenceExtensionSize = 10;  // start code and 48 bits
constexpr uint32_t kSequenceExtensionId = 1;
constexpr uint32_t kPictureCodingExtensionId = 8;

// The bound a system header announces for the video stream's buffer: above every size below.
constexpr uint32_t kBufferBound = 232 * 1024;  // bytes

// vbv_buffer_size counts units of 16 kbit; no coded picture is larger than the buffer it names.
constexpr uint32_t kVbvUnitBytes = 2048;
// The largest VBV buffer of the video a recording holds: MPEG-2 main level's 1835008 bits.
constexpr uint32_t kMaxVbvBytes = 1835008 / 8;
// bit_rate_value of a stream that declares no rate (variable bit rate).
constexpr uint32_t kVariableBitRate = 0x3FFFF;
// The most bytes one coded picture may have under a sequence header's vbv_buffer_size (its
// extension's high bits included) and bit_rate_value: what it names, at most kMaxVbvBytes. A
// size of 0, or one beside a variable rate (encoders write a token one there), names nothing.
constexpr uint32_t MaxPictureBytes(uint32_t vbvBufferSize, uint32_t bitRateValue)
{
    if (vbvBufferSize == 0 || bitRateValue == kVariableBitRate)
        return kMaxVbvBytes;
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{vbvBufferSize} * kVbvUnitBytes, kMaxVbvBytes));
}

// The decoder buffer in bytes that a stream of this MPEG version, profile and level needs, the
// profile and level numbered as in RtavVideoInfo; 0 for a version other than 1 and 2.
constexpr uint32_t DecoderBufferSize(int mpegVersion, int profile, int level)
{
    constexpr int kSimple = 1, kMain = 2;
    constexpr int kLow = 1, kMainLevel = 2, kHigh = 4;
    if (mpegVersion == 1)
        return 47104;
    if (mpegVersion != 2)
        return 0;
    if (profile == kMain)
        return level == kLow ? 65536 : level == kMainLevel ? 235520 : 6144;
    if (profile == kSimple && level >= kLow && level <= kHigh)
        return 235520;
    return 6144;
}

struct FrameRate {
    int32_t numerator;
    int32_t denominator;
};
// Frames per second by frame_rate_code 1 to 8; 0 is forbidden, 9 to 15 are reserved.
constexpr std::array<FrameRate, 9> kFrameRates{
    {{0, 0}, {24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {50, 1}, {60000, 1001}, {60, 1}}};

// The duration of one field in 27 MHz ticks for a sequence's frame_rate_code and its
// extension's frame_rate_extension_n and _d; 0 for the forbidden code 0, and a reserved code
// counts as one frame a second.
constexpr int64_t FieldPeriod(uint32_t frameRateCode, uint32_t extensionN, uint32_t extensionD)
{
    constexpr int32_t kHalfClock = 13500000;  // 27 MHz / 2: fields, not frames
    const FrameRate rate = frameRateCode < kFrameRates.size() ? kFrameRates[frameRateCode] : FrameRate{1, 1};
    if (rate.numerator == 0)
        return 0;
    const int32_t perField = kHalfClock / ((static_cast<int32_t>(extensionN) + 1) * rate.numerator);
    return int64_t{(static_cast<int32_t>(extensionD) + 1) * rate.denominator * perField};
}

struct SequenceHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t aspectRatioCode = 0;
    uint32_t frameRateCode = 0;
    uint32_t bitRateValue = 0;  // units of 400 bit/s
    uint32_t vbvValue = 0;      // units of 16 kbit
    size_t size = 0;            // bytes, start code and quantiser matrices included
};

// The first N bytes of the data, zeros behind a shorter one: what a bit stream reads past its
// end, so that a header cut off by the data's end still gives the fields its bytes hold.
template <size_t N>
std::array<uint8_t, N> ZeroPadded(std::span<const uint8_t> p)
{
    std::array<uint8_t, N> bytes{};
    std::copy_n(p.begin(), std::min(N, p.size()), bytes.begin());
    return bytes;
}

// The header whose start code is at the data's start, or nothing when it is another code or
// is cut off.
inline std::optional<SequenceHeader> ParseSequenceHeader(std::span<const uint8_t> p)
{
    if (p.size() < kSequenceHeaderFixedSize || LoadBE32(p.data()) != VideoStartCode::SequenceHeader)
        return std::nullopt;
    BitReader bits(p.subspan(4));
    SequenceHeader h;
    h.width = bits.Read(12);
    h.height = bits.Read(12);
    h.aspectRatioCode = bits.Read(4);
    h.frameRateCode = bits.Read(4);
    h.bitRateValue = bits.Read(18);
    bits.Skip(1);  // marker
    h.vbvValue = bits.Read(10);
    bits.Skip(1);  // constrained_parameters_flag
    h.size = kSequenceHeaderFixedSize;
    if (bits.Read(1))  // load_intra_quantiser_matrix
        h.size += kQuantiserMatrixSize;
    if (p.size() < h.size)
        return std::nullopt;
    if (p[h.size - 1] & 1)  // load_non_intra_quantiser_matrix, the last bit before its matrix
        h.size += kQuantiserMatrixSize;
    if (p.size() < h.size)
        return std::nullopt;
    return h;
}

struct SequenceExtension {
    uint32_t profileAndLevel = 0;
    bool progressive = false;
    uint32_t chromaFormat = 0;
    uint32_t widthExtension = 0;  // the size's bits 13 and 12
    uint32_t heightExtension = 0;
    uint32_t bitRateExtension = 0;  // bit_rate_value's bits 29 to 18
    uint32_t vbvExtension = 0;      // vbv_buffer_size_value's bits 17 to 10
    bool lowDelay = false;  // no B pictures: each picture is shown as it is decoded
    uint32_t frameRateExtensionN = 0;
    uint32_t frameRateExtensionD = 0;
};

// The sequence extension whose start code is at the data's start, or nothing when it is
// another extension or is cut off.
inline std::optional<SequenceExtension> ParseSequenceExtension(std::span<const uint8_t> p)
{
    if (p.size() < kSequenceExtensionSize || LoadBE32(p.data()) != VideoStartCode::Extension ||
        p[4] >> 4 != kSequenceExtensionId)
        return std::nullopt;
    BitReader bits(p.subspan(4));
    bits.Skip(4);  // extension_start_code_identifier
    SequenceExtension e;
    e.profileAndLevel = bits.Read(8);
    e.progressive = bits.Read(1) != 0;
    e.chromaFormat = bits.Read(2);
    e.widthExtension = bits.Read(2);
    e.heightExtension = bits.Read(2);
    e.bitRateExtension = bits.Read(12);
    bits.Skip(1);  // marker
    e.vbvExtension = bits.Read(8);
    e.lowDelay = bits.Read(1) != 0;
    e.frameRateExtensionN = bits.Read(2);
    e.frameRateExtensionD = bits.Read(5);
    return e;
}

constexpr size_t kGopHeaderSize = 8;  // start code and 27 bits

struct GopHeader {
    bool closedGop = false;   // its B pictures before the I picture need nothing before it
    bool brokenLink = false;  // the picture its first B pictures lean on is missing (an edit)
};

// The group-of-pictures header whose start code is at the data's start, or nothing when it is
// another code or is cut off.
inline std::optional<GopHeader> ParseGopHeader(std::span<const uint8_t> p)
{
    if (p.size() < kGopHeaderSize || LoadBE32(p.data()) != VideoStartCode::Gop)
        return std::nullopt;
    BitReader bits(p.subspan(4));
    bits.Skip(25);  // time_code
    GopHeader g;
    g.closedGop = bits.Read(1) != 0;
    g.brokenLink = bits.Read(1) != 0;
    return g;
}

}  // namespace Video

// The frame headers of the audio a recording carries: MPEG audio (ISO 11172-3 and the lower
// sampling frequencies of ISO 13818-3), AC-3, and the LPCM sub-stream header of private
// stream 1, with their tables, each kind's decoder buffer and the coding mode by which the
// management file's audio attributes name it. Each parser checks the syntax only; what a reader
// accepts beyond it (free format, say) is the reader's to decide.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "format/BigEndian.h"
#include "format/BitReader.h"

// The channel code of the management file's audio attributes for two independent mono
// channels; any other count is coded as channels - 1.
namespace AudioAttribute {
constexpr uint32_t kChannelsDualMono = 9;
}  // namespace AudioAttribute

namespace MpegAudio {

constexpr size_t kHeaderSize = 4;
constexpr uint32_t kSyncMask = 0xFFF00000;  // twelve 1 bits
constexpr uint32_t kReservedEmphasis = 2;
constexpr uint32_t kModeDualChannel = 2;
constexpr uint32_t kModeSingleChannel = 3;
constexpr uint32_t kDecoderBufferSize = 4096;  // bytes
constexpr uint32_t kAttributeCoding = 2;

// kbit/s by table (below) and bitrate_index 0 (free format) to 14.
constexpr std::array<std::array<uint16_t, 15>, 5> kBitRates{{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 Layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 Layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2 Layers II, III
}};
// Hz by sampling_frequency for MPEG-1; MPEG-2 has the halves.
constexpr std::array<uint32_t, 3> kFrequencies{44100, 48000, 32000};

struct Header {
    uint32_t id = 0;  // 1 MPEG-1, 0 MPEG-2 (lower sampling frequencies)
    uint32_t layer = 0;  // 1, 2, 3
    uint32_t bitrateIndex = 0;
    uint32_t padding = 0;
    uint32_t mode = 0;
    uint32_t emphasis = 0;
    uint32_t bitRate = 0;  // bit/s; 0 for free format
    uint32_t samplingFrequency = 0;
    uint32_t samplesPerFrame = 0;  // per channel
    uint32_t frameLength = 0;      // bytes, header included; only the padding for free format
};

// The header in the 32-bit word `word` (its first byte most significant), or nothing without
// the sync or with a reserved layer, the forbidden bit rate, a reserved sampling frequency or
// the reserved emphasis.
inline std::optional<Header> Parse(uint32_t word)
{
    const uint32_t layerBits = word >> 17 & 3;
    const uint32_t frequencyIndex = word >> 10 & 3;
    Header h;
    h.id = word >> 19 & 1;
    h.bitrateIndex = word >> 12 & 0xF;
    h.padding = word >> 9 & 1;
    h.mode = word >> 6 & 3;
    h.emphasis = word & 3;
    if ((word & kSyncMask) != kSyncMask || layerBits == 0 || h.bitrateIndex == 15 || frequencyIndex == 3 ||
        h.emphasis == kReservedEmphasis)
        return std::nullopt;
    h.layer = 4 - layerBits;
    const size_t table = h.id ? h.layer - 1 : (h.layer == 1 ? 3 : 4);
    h.bitRate = kBitRates[table][h.bitrateIndex] * 1000u;
    h.samplingFrequency = kFrequencies[frequencyIndex] >> (h.id ? 0 : 1);
    h.samplesPerFrame = h.layer == 1 ? 384 : (h.layer == 3 && !h.id ? 576 : 1152);
    if (h.layer == 1)
        h.frameLength = (12 * h.bitRate / h.samplingFrequency + h.padding) * 4;
    else
        h.frameLength = h.samplesPerFrame / 8 * h.bitRate / h.samplingFrequency + h.padding;
    return h;
}

}  // namespace MpegAudio

// The first payload byte of a private stream 1 packet names its sub-stream; each kind that
// travels there adds its range below, beside its header.
namespace SubStreamId {
constexpr uint8_t Ac3First = 0x80;
constexpr uint8_t Ac3Last = 0x87;
}  // namespace SubStreamId

namespace Ac3 {

constexpr uint16_t kSync = 0x0B77;
constexpr size_t kHeaderSize = 7;  // sync information and the start of the bit stream information
constexpr size_t kFrameSizeByte = 4;  // fscod and frmsizecod
constexpr uint32_t kSamplesPerFrame = 1536;
constexpr uint32_t kMaxBsid = 10;
constexpr uint32_t kDecoderBufferSize = 4096;  // bytes
constexpr uint32_t kAttributeCoding = 0;
// In front of the frames in private stream 1: sub id, frame count, first access unit (2).
constexpr size_t kSubStreamHeaderSize = 4;

// Nominal kbit/s by frmsizecod / 2.
constexpr std::array<uint16_t, 19> kBitRates{32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                             192, 224, 256, 320, 384, 448, 512, 576, 640};
// Hz by fscod 0..2.
constexpr std::array<uint32_t, 3> kFrequencies{48000, 44100, 32000};
// Full-bandwidth channels by acmod.
constexpr std::array<uint32_t, 8> kChannels{2, 1, 2, 3, 3, 4, 4, 5};

struct FrameSize {
    uint32_t bitRate = 0;  // bit/s
    uint32_t samplingFrequency = 0;
    uint32_t frameLength = 0;  // bytes
};

// The frame size that a frame's fifth byte (fscod, frmsizecod) gives, or nothing for a
// reserved code.
inline std::optional<FrameSize> ParseFrameSize(uint8_t byte)
{
    const uint32_t fscod = byte >> 6;
    const uint32_t frmsizecod = byte & 0x3F;
    if (fscod >= kFrequencies.size() || frmsizecod / 2 >= kBitRates.size())
        return std::nullopt;
    FrameSize f;
    f.bitRate = kBitRates[frmsizecod / 2] * 1000u;
    f.samplingFrequency = kFrequencies[fscod];
    // 44.1 kHz frames alternate between two sizes, a word apart.
    f.frameLength = 2 * (f.bitRate * 96 / f.samplingFrequency) + (f.samplingFrequency == 44100 && (frmsizecod & 1) ? 2 : 0);
    return f;
}

struct Header : FrameSize {
    uint32_t acmod = 0;
    uint32_t lfeon = 0;
    uint32_t Channels() const { return kChannels[acmod] + lfeon; }
};

// The kHeaderSize bytes at a frame's start, or nothing without the sync, with a reserved
// code or a bit stream of a later version (bsid above 10).
inline std::optional<Header> Parse(std::span<const uint8_t, kHeaderSize> bytes)
{
    const auto size = ParseFrameSize(bytes[kFrameSizeByte]);
    if (LoadBE16(bytes.data()) != kSync || !size)
        return std::nullopt;
    BitReader bits(bytes.subspan(kFrameSizeByte + 1));
    const uint32_t bsid = bits.Read(5);
    bits.Skip(3);  // bsmod
    Header h;
    static_cast<FrameSize&>(h) = *size;
    h.acmod = bits.Read(3);
    if (bsid > kMaxBsid)
        return std::nullopt;
    if ((h.acmod & 1) && h.acmod != 1)
        bits.Skip(2);  // cmixlev
    if (h.acmod & 4)
        bits.Skip(2);  // surmixlev
    if (h.acmod == 2)
        bits.Skip(2);  // dsurmod
    h.lfeon = bits.Read(1);
    return h;
}

}  // namespace Ac3

namespace SubStreamId {
constexpr uint8_t LpcmFirst = 0xA0;
constexpr uint8_t LpcmLast = 0xA7;
}  // namespace SubStreamId

namespace Lpcm {

// The sub-stream header in front of the samples in private stream 1: sub id, frame count, first
// access unit (2), emphasis/mute/frame number, format, dynamic range.
constexpr size_t kHeaderSize = 7;
constexpr size_t kFormatByte = 5;  // quantisation 2, sampling frequency 2, dual mono 1, channels - 1 3
constexpr uint8_t kDualMono = 0x08;
constexpr uint32_t kDecoderBufferSize = 4096;  // bytes
constexpr uint32_t kAttributeCoding = 4;

// Bits per sample by quantisation code 0..2 (3 is reserved).
constexpr std::array<uint32_t, 3> kBitsPerSample{16, 20, 24};
// Hz by sampling-frequency code.
constexpr std::array<uint32_t, 4> kFrequencies{48000, 96000, 44100, 32000};

struct Format {
    uint32_t bitsPerSample = 0;
    uint32_t samplingFrequency = 0;
    uint32_t channels = 0;
    bool dualMono = false;
};

// The format byte of `format`: bits per sample and sampling frequency not listed are written as
// the last listed quantisation and as 96 kHz.
inline uint8_t FormatByte(const Format& format)
{
    uint32_t quantisation = 0;
    while (quantisation + 1 < kBitsPerSample.size() && kBitsPerSample[quantisation] != format.bitsPerSample)
        ++quantisation;
    uint32_t frequency = 0;
    while (frequency < kFrequencies.size() && kFrequencies[frequency] != format.samplingFrequency)
        ++frequency;
    if (frequency == kFrequencies.size())
        frequency = 1;
    return static_cast<uint8_t>(quantisation << 6 | frequency << 4 | (format.dualMono ? kDualMono : 0) |
                                ((format.channels - 1) & 0x07));
}

// The format byte, or nothing for the reserved quantisation.
inline std::optional<Format> ParseFormat(uint8_t format)
{
    if ((format >> 6) >= kBitsPerSample.size())
        return std::nullopt;
    return Format{kBitsPerSample[format >> 6], kFrequencies[format >> 4 & 0x3], (format & 0x7u) + 1,
                  (format & kDualMono) != 0};
}

}  // namespace Lpcm

// The header in front of private stream 1 data: the sub-stream id and what its kind puts behind
// it (AC-3 and DTS: frame count and first access unit; LPCM: also emphasis, format and dynamic
// range). Other sub-streams carry their id only.
inline size_t SubStreamHeaderSize(uint8_t sub)
{
    if (sub >= SubStreamId::Ac3First && sub <= 0x8F)
        return Ac3::kSubStreamHeaderSize;
    if (sub >= SubStreamId::LpcmFirst && sub <= 0xAF)
        return Lpcm::kHeaderSize;
    return 1;
}

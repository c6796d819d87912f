#include "EsHeaders.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

#include "format/StartCodeScanner.h"
#include "format/BigEndian.h"

namespace quessa {
namespace {

// Reads bit fields most significant bit first; the caller checks the size beforehand.
class BitReader {
public:
    explicit BitReader(const uint8_t* data) : m_data(data) {}
    uint32_t Read(unsigned bits)
    {
        uint32_t value = 0;
        for (; bits; --bits, ++m_bit)
            value = value << 1 | ((m_data[m_bit / 8] >> (7 - m_bit % 8)) & 1u);
        return value;
    }
    void Skip(unsigned bits) { m_bit += bits; }

private:
    const uint8_t* m_data;
    size_t m_bit = 0;
};

constexpr uint32_t kSequenceHeaderCode = 0x1B3;
constexpr uint32_t kExtensionCode = 0x1B5;
constexpr uint32_t kUserDataCode = 0x1B2;
constexpr uint32_t kSequenceExtensionId = 1;
constexpr uint32_t kPictureCodingExtensionId = 8;
constexpr size_t kSequenceHeaderFixedSize = 12;
constexpr size_t kQuantiserMatrixSize = 64;
constexpr size_t kSequenceExtensionSize = 10;  // start code and 48 bits

struct Fraction {
    int32_t numerator;
    int32_t denominator;
};

// frame_rate_code 1 to 8.
constexpr std::array<Fraction, 9> kFrameRates{{
    {0, 0}, {24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {50, 1}, {60000, 1001}, {60, 1}}};
// MPEG-1 pel aspect ratio (pel height / width) x 10000, by pel_aspect_ratio code.
constexpr std::array<int32_t, 16> kPelAspect10000{
    0, 10000, 6735, 7031, 7615, 8055, 8437, 8935, 9157, 9815, 10255, 10695, 10950, 11575, 12015, 0};

Fraction Reduced(int64_t numerator, int64_t denominator)
{
    const int64_t divisor = std::gcd(numerator, denominator);
    if (divisor == 0)
        return {0, 0};
    return {static_cast<int32_t>(numerator / divisor), static_cast<int32_t>(denominator / divisor)};
}

void SetDisplayAspect(RtavVideoInfo& info)
{
    Fraction dar{0, 0};
    if (info.mpegVersion == 1) {
        const int32_t pel = kPelAspect10000[info.pelAspectRatioCode & 0x0F];
        if (pel)
            dar = Reduced(int64_t{info.width} * 10000, int64_t{info.height} * pel);
    } else {
        switch (info.aspectRatioCode) {
        case 1: dar = Reduced(info.width, info.height); break;
        case 2: dar = {4, 3}; break;
        case 3: dar = {16, 9}; break;
        case 4: dar = {221, 100}; break;
        default: break;
        }
    }
    info.displayAspectNumerator = dar.numerator;
    info.displayAspectDenominator = dar.denominator;
}

// profile_and_level_indication: profile 5 Simple, 4 Main; level 10 Low, 8 Main, 6 High-1440, 4 High.
void SetProfileAndLevel(RtavVideoInfo& info, uint32_t indication)
{
    if (indication & 0x80)  // escape: a profile outside the hierarchy
        return;
    switch (indication >> 4 & 0x7) {
    case 5: info.profile = 1; break;
    case 4: info.profile = 2; break;
    default: break;
    }
    switch (indication & 0xF) {
    case 10: info.level = 1; break;
    case 8: info.level = 2; break;
    case 6: info.level = 3; break;
    case 4: info.level = 4; break;
    default: break;
    }
}

void ApplySequenceExtension(const uint8_t* p, RtavVideoInfo& info, uint32_t& bitRateValue,
                            uint32_t& vbvValue, Fraction& rate)
{
    BitReader bits(p + 4);
    bits.Skip(4);  // extension_start_code_identifier
    info.mpegVersion = 2;
    SetProfileAndLevel(info, bits.Read(8));
    info.progressiveSequence = static_cast<int32_t>(bits.Read(1));
    info.chromaFormat = static_cast<int32_t>(bits.Read(2));
    info.width |= static_cast<int32_t>(bits.Read(2) << 12);
    info.height |= static_cast<int32_t>(bits.Read(2) << 12);
    bitRateValue |= bits.Read(12) << 18;
    bits.Skip(1);  // marker
    vbvValue |= bits.Read(8) << 10;
    bits.Skip(1);  // low_delay
    rate.numerator *= static_cast<int32_t>(bits.Read(2) + 1);
    rate.denominator *= static_cast<int32_t>(bits.Read(5) + 1);
}

}  // namespace

bool ParseSequenceHeader(const uint8_t* p, size_t size, RtavVideoInfo& info, size_t& length)
{
    if (size < kSequenceHeaderFixedSize || LoadBE32(p) != kSequenceHeaderCode)
        return false;
    info = RtavVideoInfo{};
    BitReader bits(p + 4);
    info.width = static_cast<int32_t>(bits.Read(12));
    info.height = static_cast<int32_t>(bits.Read(12));
    info.aspectRatioCode = static_cast<int32_t>(bits.Read(4));
    const uint32_t rateCode = bits.Read(4);
    uint32_t bitRateValue = bits.Read(18);
    bits.Skip(1);  // marker
    uint32_t vbvValue = bits.Read(10);
    bits.Skip(1);  // constrained_parameters_flag
    size_t fixed = kSequenceHeaderFixedSize;
    if (bits.Read(1))  // load_intra_quantiser_matrix
        fixed += kQuantiserMatrixSize;
    if (size < fixed)
        return false;
    if (p[fixed - 1] & 1)  // load_non_intra_quantiser_matrix, the last bit before the matrix
        fixed += kQuantiserMatrixSize;
    if (size < fixed || info.width == 0 || info.height == 0 || rateCode == 0 || rateCode >= kFrameRates.size())
        return false;
    Fraction rate = kFrameRates[rateCode];
    info.mpegVersion = 1;
    info.chromaFormat = 1;
    info.progressiveSequence = 1;
    info.pelAspectRatioCode = static_cast<uint8_t>(info.aspectRatioCode);

    // The extensions and user data behind the header belong to it; the next other code ends it.
    length = size;
    CStartCodeScanner scanner;
    for (size_t behind = fixed; (behind = scanner.Scan(p, size, behind)) != CStartCodeScanner::kNotFound;) {
        const size_t start = behind - 4;
        if (start < fixed)
            continue;
        if (scanner.Code() == kExtensionCode) {
            if (start + kSequenceExtensionSize <= size && info.mpegVersion == 1 &&
                p[behind] >> 4 == kSequenceExtensionId)
                ApplySequenceExtension(p + start, info, bitRateValue, vbvValue, rate);
        } else if (scanner.Code() != kUserDataCode) {
            length = start;
            break;
        }
    }
    if (info.mpegVersion == 2)
        info.pelAspectRatioCode = 0;
    info.bitRate = static_cast<int32_t>(std::min<uint64_t>(uint64_t{bitRateValue} * 400, INT32_MAX));
    info.vbvBufferSize = static_cast<int32_t>(vbvValue * 2048u);  // units of 16 kbit
    info.frameRateNumerator = rate.numerator;
    info.frameRateDenominator = rate.denominator;
    info.framePeriod = static_cast<int32_t>((int64_t{90000} * rate.denominator + rate.numerator / 2) / rate.numerator);
    SetDisplayAspect(info);
    return true;
}

int PictureStructure(const uint8_t* p, size_t size)
{
    if (size < 7 || LoadBE32(p) != kExtensionCode || p[4] >> 4 != kPictureCodingExtensionId)
        return 0;
    return p[6] & 0x03;
}

namespace {

constexpr std::array<std::array<uint16_t, 15>, 5> kMpegAudioBitRates{{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 Layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 Layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2 Layers II, III
}};
constexpr std::array<uint32_t, 3> kMpegAudioFrequencies{44100, 48000, 32000};

constexpr std::array<uint16_t, 19> kAc3BitRates{
    32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
constexpr std::array<uint32_t, 3> kAc3Frequencies{48000, 44100, 32000};
constexpr std::array<int32_t, 8> kAc3Channels{2, 1, 2, 3, 3, 4, 4, 5};  // by acmod
constexpr uint32_t kAc3SamplesPerFrame = 1536;

}  // namespace

bool ParseMpegAudioHeader(const uint8_t* h, RtavAudioInfo& info, AudioFrame& frame)
{
    BitReader bits(h);
    if (bits.Read(12) != 0xFFF)
        return false;
    const uint32_t id = bits.Read(1);
    const uint32_t layer = 4 - bits.Read(2);
    bits.Skip(1);  // protection_bit
    const uint32_t bitrateIndex = bits.Read(4);
    const uint32_t frequencyIndex = bits.Read(2);
    const uint32_t padding = bits.Read(1);
    bits.Skip(1);  // private_bit
    const uint32_t mode = bits.Read(2);
    bits.Skip(4);  // mode_extension, copyright, original
    const uint32_t emphasis = bits.Read(2);
    if (layer == 4 || bitrateIndex == 15 || frequencyIndex == 3 || emphasis == 2)
        return false;
    const size_t table = id ? layer - 1 : (layer == 1 ? 3 : 4);
    const uint32_t bitRate = kMpegAudioBitRates[table][bitrateIndex] * 1000u;
    const uint32_t frequency = kMpegAudioFrequencies[frequencyIndex] >> (id ? 0 : 1);
    frame.samplingFrequency = frequency;
    frame.samples = layer == 1 ? 384 : (layer == 3 && !id ? 576 : 1152);
    if (layer == 1)
        frame.length = (12 * bitRate / frequency + padding) * 4;
    else
        frame.length = frame.samples / 8 * bitRate / frequency + padding;

    info = RtavAudioInfo{};
    info.kind = RTAV_AUDIO_MPEG;
    info.samplingFrequency = static_cast<int32_t>(frequency);
    info.channels = mode == 3 ? 1 : 2;
    info.bitRate = static_cast<int32_t>(bitRate);
    info.mpegVersion = id ? 1 : 2;
    info.layer = static_cast<int32_t>(layer);
    info.bitrateIndex = static_cast<int32_t>(bitrateIndex);
    info.mode = static_cast<int32_t>(mode);
    info.emphasis = static_cast<int32_t>(emphasis);
    return true;
}

bool ParseAc3Header(const uint8_t* h, RtavAudioInfo& info, AudioFrame& frame)
{
    if (LoadBE16(h) != 0x0B77)
        return false;
    BitReader bits(h + 4);
    const uint32_t fscod = bits.Read(2);
    const uint32_t frmsizecod = bits.Read(6);
    const uint32_t bsid = bits.Read(5);
    bits.Skip(3);  // bsmod
    const uint32_t acmod = bits.Read(3);
    if (fscod >= kAc3Frequencies.size() || frmsizecod / 2 >= kAc3BitRates.size() || bsid > 10)
        return false;
    if ((acmod & 1) && acmod != 1)
        bits.Skip(2);  // cmixlev
    if (acmod & 4)
        bits.Skip(2);  // surmixlev
    if (acmod == 2)
        bits.Skip(2);  // dsurmod
    const uint32_t lfeon = bits.Read(1);
    const uint32_t bitRate = kAc3BitRates[frmsizecod / 2] * 1000u;
    const uint32_t frequency = kAc3Frequencies[fscod];
    frame.samplingFrequency = frequency;
    frame.samples = kAc3SamplesPerFrame;
    frame.length = 2 * (bitRate * 96 / frequency) + (frequency == 44100 && (frmsizecod & 1) ? 2 : 0);

    info = RtavAudioInfo{};
    info.kind = RTAV_AUDIO_AC3;
    info.samplingFrequency = static_cast<int32_t>(frequency);
    info.channels = kAc3Channels[acmod] + static_cast<int32_t>(lfeon);
    info.bitRate = static_cast<int32_t>(bitRate);
    info.ac3Acmod = static_cast<uint8_t>(acmod);
    return true;
}

bool ParseLpcmHeader(const uint8_t* h, RtavAudioInfo& info)
{
    static constexpr std::array<int32_t, 3> kBits{16, 20, 24};
    static constexpr std::array<int32_t, 4> kFrequencies{48000, 96000, 44100, 32000};
    const uint8_t format = h[5];  // quantisation 2, frequency 2, dual mono 1, channels - 1 3
    if ((format >> 6) >= kBits.size())
        return false;
    info = RtavAudioInfo{};
    info.kind = RTAV_AUDIO_LPCM;
    info.bitsPerSample = kBits[format >> 6];
    info.samplingFrequency = kFrequencies[format >> 4 & 0x3];
    info.channels = (format & 0x7) + 1;
    info.bitRate = info.samplingFrequency * info.channels * info.bitsPerSample;
    info.lpcmFlags = format >> 3 & 0x1;
    return true;
}

}  // namespace quessa

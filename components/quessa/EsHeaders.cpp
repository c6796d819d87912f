#include "EsHeaders.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

#include "format/BigEndian.h"
#include "format/SequenceHeader.h"
#include "format/StartCodeScanner.h"
#include "format/StreamIds.h"
#include "quessa.h"

namespace quessa {
namespace {

using Fraction = Video::FrameRate;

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

void ApplySequenceExtension(const Video::SequenceExtension& e, RtavVideoInfo& info, uint32_t& bitRateValue,
                            uint32_t& vbvValue, Fraction& rate)
{
    info.mpegVersion = 2;
    SetProfileAndLevel(info, e.profileAndLevel);
    info.progressiveSequence = e.progressive ? 1 : 0;
    info.chromaFormat = static_cast<int32_t>(e.chromaFormat);
    info.width |= static_cast<int32_t>(e.widthExtension << 12);
    info.height |= static_cast<int32_t>(e.heightExtension << 12);
    bitRateValue |= e.bitRateExtension << 18;
    vbvValue |= e.vbvExtension << 10;
    rate.numerator *= static_cast<int32_t>(e.frameRateExtensionN + 1);
    rate.denominator *= static_cast<int32_t>(e.frameRateExtensionD + 1);
}

}  // namespace

bool ParseSequenceHeader(const uint8_t* p, size_t size, RtavVideoInfo& info, size_t& length)
{
    const auto header = Video::ParseSequenceHeader({p, size});
    if (!header || header->width == 0 || header->height == 0 || header->frameRateCode == 0 ||
        header->frameRateCode >= Video::kFrameRates.size())
        return false;
    info = RtavVideoInfo{};
    info.width = static_cast<int32_t>(header->width);
    info.height = static_cast<int32_t>(header->height);
    info.aspectRatioCode = static_cast<int32_t>(header->aspectRatioCode);
    uint32_t bitRateValue = header->bitRateValue;
    uint32_t vbvValue = header->vbvValue;
    const size_t fixed = header->size;
    Fraction rate = Video::kFrameRates[header->frameRateCode];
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
        if (scanner.Code() == VideoStartCode::Extension) {
            const auto extension = Video::ParseSequenceExtension({p + start, size - start});
            if (extension && info.mpegVersion == 1)
                ApplySequenceExtension(*extension, info, bitRateValue, vbvValue, rate);
        } else if (scanner.Code() != VideoStartCode::UserData) {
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
    if (size < 7 || LoadBE32(p) != VideoStartCode::Extension || p[4] >> 4 != Video::kPictureCodingExtensionId)
        return 0;
    return p[6] & 0x03;
}

bool ParseMpegAudioHeader(const uint8_t* h, RtavAudioInfo& info, AudioFrame& frame)
{
    const auto header = MpegAudio::Parse(LoadBE32(h));
    if (!header)
        return false;
    frame.samplingFrequency = header->samplingFrequency;
    frame.samples = header->samplesPerFrame;
    frame.length = header->frameLength;

    info = RtavAudioInfo{};
    info.kind = RTAV_AUDIO_MPEG;
    info.samplingFrequency = static_cast<int32_t>(header->samplingFrequency);
    info.channels = header->mode == MpegAudio::kModeSingleChannel ? 1 : 2;
    info.bitRate = static_cast<int32_t>(header->bitRate);
    info.mpegVersion = header->id ? 1 : 2;
    info.layer = static_cast<int32_t>(header->layer);
    info.bitrateIndex = static_cast<int32_t>(header->bitrateIndex);
    info.mode = static_cast<int32_t>(header->mode);
    info.emphasis = static_cast<int32_t>(header->emphasis);
    return true;
}

bool ParseAc3Header(const uint8_t* h, RtavAudioInfo& info, AudioFrame& frame)
{
    const auto header = Ac3::Parse(std::span<const uint8_t, Ac3::kHeaderSize>(h, Ac3::kHeaderSize));
    if (!header)
        return false;
    frame.samplingFrequency = header->samplingFrequency;
    frame.samples = Ac3::kSamplesPerFrame;
    frame.length = header->frameLength;

    info = RtavAudioInfo{};
    info.kind = RTAV_AUDIO_AC3;
    info.samplingFrequency = static_cast<int32_t>(header->samplingFrequency);
    info.channels = static_cast<int32_t>(header->Channels());
    info.bitRate = static_cast<int32_t>(header->bitRate);
    info.ac3Acmod = static_cast<uint8_t>(header->acmod);
    return true;
}

bool ParseLpcmHeader(const uint8_t* h, RtavAudioInfo& info)
{
    const auto format = Lpcm::ParseFormat(h[Lpcm::kFormatByte]);
    if (!format)
        return false;
    info = RtavAudioInfo{};
    info.kind = RTAV_AUDIO_LPCM;
    info.bitsPerSample = static_cast<int32_t>(format->bitsPerSample);
    info.samplingFrequency = static_cast<int32_t>(format->samplingFrequency);
    info.channels = static_cast<int32_t>(format->channels);
    info.bitRate = info.samplingFrequency * info.channels * info.bitsPerSample;
    info.lpcmFlags = format->dualMono ? 1 : 0;
    return true;
}

bool AudioSyntax::Carries(uint8_t streamId, uint8_t subStreamId) const
{
    const uint8_t id = privateStream1 ? subStreamId : streamId;
    return (streamId == StreamId::PrivateStream1) == privateStream1 && id >= firstId && id <= lastId;
}

std::span<const AudioSyntax> AudioSyntaxes()
{
    static constexpr AudioSyntax kSyntaxes[] = {
        {MPS_STREAM_MPEG_AUDIO, StreamId::AudioFirst, StreamId::AudioLast, false, ParseMpegAudioHeader,
         kMpegAudioHeaderSize, nullptr},
        {MPS_STREAM_AC3, SubStreamId::Ac3First, SubStreamId::Ac3Last, true, ParseAc3Header, kAc3HeaderSize, nullptr},
        {-1, SubStreamId::LpcmFirst, SubStreamId::LpcmLast, true, nullptr, Lpcm::kHeaderSize, ParseLpcmHeader},
    };
    return kSyntaxes;
}

const AudioSyntax* AudioSyntaxOf(uint8_t streamId, uint8_t subStreamId)
{
    for (const AudioSyntax& syntax : AudioSyntaxes())
        if (syntax.Carries(streamId, subStreamId))
            return &syntax;
    return nullptr;
}

}  // namespace quessa

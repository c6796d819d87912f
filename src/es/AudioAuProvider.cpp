#include "es/AudioAuProvider.h"

#include <array>

namespace {

constexpr uint32_t kHeaderBytes = 4;
constexpr uint32_t kSyncMask = 0xFFF00000;
constexpr uint32_t kReservedEmphasis = 2;

// kbit/s by [MPEG-1 ? 1 : 0][layer index: 0 = I, 1 = II, 2 = III][bitrate_index 0..14].
constexpr std::array<std::array<std::array<int32_t, 15>, 3>, 2> kBitRates{{
    {{
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    }},
    {{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    }},
}};

// Hz by [MPEG-1 ? 1 : 0][sampling_frequency 0..2].
constexpr std::array<std::array<int32_t, 3>, 2> kSamplingFrequencies{{{22050, 24000, 16000}, {44100, 48000, 32000}}};

}  // namespace

std::optional<AudioFrameHeader> CAudioAuProvider::ParseHeader(uint32_t header)
{
    const uint32_t id = (header >> 19) & 1;
    const uint32_t layerBits = (header >> 17) & 3;
    const uint32_t bitRateIndex = (header >> 12) & 0xF;
    const uint32_t frequencyIndex = (header >> 10) & 3;
    const uint32_t padding = (header >> 9) & 1;
    const uint32_t emphasis = header & 3;
    if ((header & kSyncMask) != kSyncMask || layerBits == 0 || bitRateIndex == 0 || bitRateIndex == 15 ||
        frequencyIndex > 2 || emphasis == kReservedEmphasis)
        return std::nullopt;
    const uint32_t layer = 4 - layerBits;  // 1, 2, 3
    const int64_t bitRate = int64_t{kBitRates[id][layer - 1][bitRateIndex]} * 1000;
    AudioFrameHeader frame;
    frame.samplingFrequency = kSamplingFrequencies[id][frequencyIndex];
    frame.samplesPerFrame = layer == 1 ? 384 : (layer == 3 && id == 0) ? 576 : 1152;
    if (layer == 1)
        frame.frameLength = static_cast<uint32_t>(4 * (12 * bitRate / frame.samplingFrequency + padding));
    else
        frame.frameLength =
            static_cast<uint32_t>(frame.samplesPerFrame / 8 * bitRate / frame.samplingFrequency + padding);
    return frame;
}

void CAudioAuProvider::ResetState()
{
    CSyncedAudioProvider::ResetState();
    m_nHeaderRegister = 0;
}

bool CAudioAuProvider::ShiftHeaderByte(uint8_t byte, AudioFrameHeader& header)
{
    m_nHeaderRegister = (m_nHeaderRegister << 8) | byte;
    if ((m_nHeaderRegister & kSyncMask) != kSyncMask)
        return false;
    const auto parsed = ParseHeader(m_nHeaderRegister);
    if (parsed)
        header = *parsed;
    return parsed.has_value();
}

uint32_t CAudioAuProvider::TakeHeaderBytes(uint8_t* out)
{
    for (uint32_t i = 0; i < kHeaderBytes; ++i)
        out[i] = static_cast<uint8_t>(m_nHeaderRegister >> (24 - 8 * i));
    m_nHeaderRegister = 0;
    return kHeaderBytes;
}

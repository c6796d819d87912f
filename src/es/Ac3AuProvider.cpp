#include "es/Ac3AuProvider.h"

#include <algorithm>

namespace {

constexpr int32_t kSamplesPerFrame = 1536;
constexpr uint8_t kSync0 = 0x0B;
constexpr uint8_t kSync1 = 0x77;
constexpr uint32_t kMaxFrameSizeCode = 37;

// Nominal kbit/s by frmsizecod / 2.
constexpr std::array<int32_t, 19> kBitRates{32, 40, 48, 56, 64, 80, 96, 112, 128, 160,
                                            192, 224, 256, 320, 384, 448, 512, 576, 640};
// Hz by fscod 0..2.
constexpr std::array<int32_t, 3> kSamplingFrequencies{48000, 44100, 32000};

}  // namespace

std::optional<AudioFrameHeader> CAc3AuProvider::ParseHeader(uint8_t frequencyAndSize)
{
    const uint32_t fscod = frequencyAndSize >> 6;
    const uint32_t frmsizecod = frequencyAndSize & 0x3F;
    if (fscod >= kSamplingFrequencies.size() || frmsizecod > kMaxFrameSizeCode)
        return std::nullopt;
    AudioFrameHeader frame;
    frame.samplingFrequency = kSamplingFrequencies[fscod];
    frame.samplesPerFrame = kSamplesPerFrame;
    const int64_t bitRate = int64_t{kBitRates[frmsizecod / 2]} * 1000;
    frame.frameLength = static_cast<uint32_t>(2 * (bitRate * 96 / frame.samplingFrequency));
    if (frame.samplingFrequency == 44100 && (frmsizecod & 1))
        frame.frameLength += 2;
    return frame;
}

void CAc3AuProvider::ResetState()
{
    CSyncedAudioProvider::ResetState();
    m_window.fill(0);
}

bool CAc3AuProvider::ShiftHeaderByte(uint8_t byte, AudioFrameHeader& header)
{
    std::copy(m_window.begin() + 1, m_window.end(), m_window.begin());
    m_window.back() = byte;
    std::optional<AudioFrameHeader> parsed;
    if (m_window[0] == kSync0 && m_window[1] == kSync1)
        parsed = ParseHeader(m_window[4]);
    else if (m_window[0] == kSync1 && m_window[1] == kSync0)
        parsed = ParseHeader(m_window[5]);  // swapped words: the fifth byte comes sixth
    if (parsed)
        header = *parsed;
    return parsed.has_value();
}

uint32_t CAc3AuProvider::TakeHeaderBytes(uint8_t* out)
{
    std::copy(m_window.begin(), m_window.end(), out);
    m_window.fill(0);
    return kHeaderBytes;
}

#include "es/Ac3AuProvider.h"

#include <algorithm>

#include "format/AudioHeaders.h"

namespace {
constexpr uint8_t kSync0 = Ac3::kSync >> 8;
constexpr uint8_t kSync1 = Ac3::kSync & 0xFF;
}  // namespace

std::optional<AudioFrameHeader> CAc3AuProvider::ParseHeader(uint8_t frequencyAndSize)
{
    const auto size = Ac3::ParseFrameSize(frequencyAndSize);
    if (!size)
        return std::nullopt;
    AudioFrameHeader frame;
    frame.samplingFrequency = static_cast<int32_t>(size->samplingFrequency);
    frame.samplesPerFrame = static_cast<int32_t>(Ac3::kSamplesPerFrame);
    frame.frameLength = size->frameLength;
    return frame;
}

void CAc3AuProvider::ResetState()
{
    CSyncedAudioProvider::ResetState();
    m_window.fill(0);
    m_bSwapped = false;
}

bool CAc3AuProvider::StartsFrame(const uint8_t* bytes) const
{
    if (bytes[0] == kSync0 && bytes[1] == kSync1)
        return ParseHeader(bytes[Ac3::kFrameSizeByte]).has_value();
    return bytes[0] == kSync1 && bytes[1] == kSync0 && ParseHeader(bytes[Ac3::kFrameSizeByte + 1]).has_value();
}

bool CAc3AuProvider::ShiftHeaderByte(uint8_t byte, AudioFrameHeader& header)
{
    std::copy(m_window.begin() + 1, m_window.end(), m_window.begin());
    m_window.back() = byte;
    const bool swapped = m_window[0] == kSync1 && m_window[1] == kSync0;
    std::optional<AudioFrameHeader> parsed;
    if (m_window[0] == kSync0 && m_window[1] == kSync1)
        parsed = ParseHeader(m_window[Ac3::kFrameSizeByte]);
    else if (swapped)
        parsed = ParseHeader(m_window[Ac3::kFrameSizeByte + 1]);  // swapped words: the fifth byte comes sixth
    if (!parsed)
        return false;
    header = *parsed;
    m_bSwapped = swapped;
    return true;
}

uint32_t CAc3AuProvider::TakeHeaderBytes(uint8_t* out)
{
    std::copy(m_window.begin(), m_window.end(), out);
    m_window.fill(0);
    return kHeaderBytes;
}

// A frame is a whole number of words (A/52), so swapping its words from the sync word on gives
// the frame in the standard order.
void CAc3AuProvider::FinishFrame(CAudioAU& unit)
{
    if (m_bSwapped)
        unit.SwapWordBytes();
}

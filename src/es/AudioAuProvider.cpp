#include "es/AudioAuProvider.h"

#include "format/AudioHeaders.h"

std::optional<AudioFrameHeader> CAudioAuProvider::ParseHeader(uint32_t header)
{
    const auto parsed = MpegAudio::Parse(header);
    // A free-format frame's length is not in its header: the stream cannot be cut by it.
    if (!parsed || parsed->bitrateIndex == 0)
        return std::nullopt;
    AudioFrameHeader frame;
    frame.samplingFrequency = static_cast<int32_t>(parsed->samplingFrequency);
    frame.samplesPerFrame = static_cast<int32_t>(parsed->samplesPerFrame);
    frame.frameLength = parsed->frameLength;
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
    if ((m_nHeaderRegister & MpegAudio::kSyncMask) != MpegAudio::kSyncMask)
        return false;
    const auto parsed = ParseHeader(m_nHeaderRegister);
    if (parsed)
        header = *parsed;
    return parsed.has_value();
}

uint32_t CAudioAuProvider::TakeHeaderBytes(uint8_t* out)
{
    for (size_t i = 0; i < MpegAudio::kHeaderSize; ++i)
        out[i] = static_cast<uint8_t>(m_nHeaderRegister >> (24 - 8 * i));
    m_nHeaderRegister = 0;
    return static_cast<uint32_t>(MpegAudio::kHeaderSize);
}

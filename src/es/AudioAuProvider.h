// Cuts an MPEG-1 or MPEG-2 (lower sampling frequencies) audio elementary stream, Layers I to III,
// into one access unit per frame.
#pragma once

#include <cstdint>
#include <optional>

#include "es/AudioFrameProvider.h"

class CAudioAuProvider : public CSyncedAudioProvider {
public:
    // The frame described by a 4-byte header, or nothing when the header is not valid: no 12-bit
    // sync, reserved layer, free-format or forbidden bit rate, reserved rate or emphasis.
    static std::optional<AudioFrameHeader> ParseHeader(uint32_t header);

protected:
    void ResetState() override;
    bool ShiftHeaderByte(uint8_t byte, AudioFrameHeader& header) override;
    uint32_t TakeHeaderBytes(uint8_t* out) override;

private:
    uint32_t m_nHeaderRegister = 0;  // the last four bytes, most recent in the low byte
};

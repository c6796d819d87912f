// Cuts an MPEG-1 or MPEG-2 (lower sampling frequencies) audio elementary stream, Layers I to III,
// into one access unit per frame.
#pragma once

#include <cstdint>
#include <optional>

#include "es/AudioFrameProvider.h"
#include "format/AudioHeaders.h"
#include "format/BigEndian.h"

class CAudioAuProvider : public CSyncedAudioProvider {
public:
    // The frame described by a 4-byte header, or nothing when the header is not valid: no 12-bit
    // sync, reserved layer, free-format or forbidden bit rate, reserved rate or emphasis.
    static std::optional<AudioFrameHeader> ParseHeader(uint32_t header);

protected:
    void ResetState() override;
    bool ShiftHeaderByte(uint8_t byte, AudioFrameHeader& header) override;
    uint32_t TakeHeaderBytes(uint8_t* out) override;
    uint32_t HeaderSize() const override { return static_cast<uint32_t>(MpegAudio::kHeaderSize); }
    bool StartsFrame(const uint8_t* bytes) const override { return ParseHeader(LoadBE32(bytes)).has_value(); }

private:
    uint32_t m_nHeaderRegister = 0;  // the last four bytes, most recent in the low byte
};

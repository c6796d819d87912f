// Cuts an AC-3 elementary stream into one access unit per sync frame; a frame of byte-swapped
// 16-bit words (sync 77 0B, as some capture hardware delivers it) is recognised as well and
// delivered in the standard order (0B 77) that players decode.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "es/AudioFrameProvider.h"

class CAc3AuProvider : public CSyncedAudioProvider {
public:
    static constexpr uint32_t kHeaderBytes = 6;

    // The frame described by fscod (top 2 bits) and frmsizecod (low 6 bits) of a header byte;
    // nothing for a reserved rate or a size code past the table.
    static std::optional<AudioFrameHeader> ParseHeader(uint8_t frequencyAndSize);

protected:
    void ResetState() override;
    bool ShiftHeaderByte(uint8_t byte, AudioFrameHeader& header) override;
    uint32_t TakeHeaderBytes(uint8_t* out) override;
    void FinishFrame(CAudioAU& unit) override;
    uint32_t HeaderSize() const override { return kHeaderBytes; }
    bool StartsFrame(const uint8_t* bytes) const override;

private:
    std::array<uint8_t, kHeaderBytes> m_window{};  // the last six bytes, oldest first
    bool m_bSwapped = false;                        // the last header found came byte-swapped
};

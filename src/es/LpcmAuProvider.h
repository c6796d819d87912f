// Cuts linear PCM, which has no frame headers, into fixed frames of 80 samples (160 at 96 kHz)
// and gives each the three header bytes the multiplexer writes in front of it. The samples count
// the time from the first stamp on; a later stamp restarts the count where it jumps.
#pragma once

#include <cstdint>

#include "es/AudioFrameProvider.h"

class CLpcmAuProvider : public CAudioFrameProvider {
public:
    static constexpr int32_t kFrameNumbers = 20;

    // Must come before the first block (and again after Reset); raises 87 for a frequency,
    // channel count or sample size that is not positive.
    void SetFormat(int32_t samplingFrequency, int32_t channels, int32_t bitsPerSample, bool dualMono);
    // Whether a block's time stamp belongs to its first byte (the converter's decoded PCM).
    void SetBlockStartTimeStamps(bool blockStart) { m_bBlockStartTimeStamps = blockStart; }

    int32_t FrameBytes() const { return m_nFrameBytes; }
    uint8_t HeaderByte1() const { return m_nHeaderByte1; }

protected:
    // Raises 87 when no format was set.
    void CutData(const uint8_t* data, uint32_t length, int64_t pts, int64_t dts) override;
    void ResetState() override;

private:
    friend class CMpaToLpcmConverter;  // feeds decoded PCM on the MPEG audio side's time base

    // Whether a block's stamp lies on the time the samples so far reach, within the block's own
    // length. Which byte of its block a stamp belongs to, sources disagree (the first, the frame
    // the packet's pointer names, the first one an encoder cut): LPCM's samples are its clock,
    // so a stamp somewhere in its block keeps the count, and only one that jumps restarts it.
    bool FollowsTheSamples(int64_t pts, uint32_t blockLength) const;

    int32_t m_nChannels = 0;
    int32_t m_nBitsPerSample = 0;
    int32_t m_nFrameBytes = 0;
    uint8_t m_nHeaderByte0 = 0;
    uint8_t m_nHeaderByte1 = 0;
    uint8_t m_nHeaderByte2 = 0;
    bool m_bBlockStartTimeStamps = false;
    int32_t m_nFrameNumber = 0;
    bool m_bStamped = false;  // a block stamp has set the time
};

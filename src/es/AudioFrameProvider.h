// What the audio providers share: the frame whose bytes are still arriving, and time stamps
// counted in samples from the last block time stamp (PTS = DTS for every frame).
#pragma once

#include <cstdint>

#include "es/AuProvider.h"

class CAudioFrameProvider : public CAuProvider {
public:
    // An incomplete frame at the end of the data is dropped.
    void FlushPending() override { m_pPending.Reset(); }

protected:
    void ResetState() override;
    // Finishes the pending frame with the front of the block and delivers it; the bytes it took.
    // The frame stays pending when the block was too short.
    uint32_t CompletePending(const uint8_t* data, uint32_t length);
    // A block time stamp restarts the sample count.
    void TakeTimeStamp(int64_t pts);
    // PTS = DTS from the sample count; the count then moves on by the frame's samples.
    void StampFrame(CAudioAU& unit);
    // Delivers a complete frame, or keeps it pending; true when delivered.
    bool DeliverOrKeep(CItemRef<CAudioAU> unit);
    // The last change to a complete frame before it is delivered; none unless the stream
    // carries frames otherwise than they are recorded.
    virtual void FinishFrame(CAudioAU&) {}

    CItemRef<CAudioAU> m_pPending;
    int32_t m_nSamplesPerFrame = 0;
    int32_t m_nSamplingFrequency = 0;
    int64_t m_nTimeOrigin = 0;
    int64_t m_nSampleCounter = 0;

private:
    // FinishFrame, then DeliverAu.
    void DeliverFrame(CAudioAU* unit);
};

// The fields of a frame header that cutting needs.
struct AudioFrameHeader {
    uint32_t frameLength = 0;  // bytes, header included
    int32_t samplesPerFrame = 0;
    int32_t samplingFrequency = 0;
};

// MPEG audio and AC-3: frames found by their headers, scanned byte by byte through a window of
// the last bytes that is kept across blocks, so a header split over two blocks is found.
class CSyncedAudioProvider : public CAudioFrameProvider {
protected:
    void CutData(const uint8_t* data, uint32_t length, int64_t pts, int64_t dts) override;
    // Shifts one byte into the window; true when the window now ends with a valid header.
    virtual bool ShiftHeaderByte(uint8_t byte, AudioFrameHeader& header) = 0;
    // Copies the header's bytes in stream order to `out` (room for kMaxHeaderBytes) and clears
    // the window; the header's size.
    virtual uint32_t TakeHeaderBytes(uint8_t* out) = 0;

    static constexpr uint32_t kMaxHeaderBytes = 6;

private:
    // Shifts bytes from i on until a header ends behind i; false when the block ends first.
    bool FindHeader(const uint8_t* data, uint32_t length, uint32_t& i, AudioFrameHeader& header);
};

// What the audio providers share: the frame whose bytes are still arriving, time stamps
// counted in samples from the last block time stamp (PTS = DTS for every frame), and the start
// of the recording: frames before the master's first recorded picture are dropped.
#pragma once

#include <cstdint>
#include <deque>

#include "es/AuProvider.h"

class CAudioFrameProvider : public CAuProvider {
public:
    // How far the frames held for the master's first picture may reach: no source carries its
    // audio that far ahead of its video, so what lies further back precedes the first picture.
    static constexpr int64_t kMaxHeldSpan = 10 * 27000000;

    // An incomplete frame at the end of the data is dropped; the held frames go on (all of
    // them when the master has not found its start).
    void FlushPending() override;
    // Holds the frame until the master knows where the recording starts, then delivers it
    // unless it has ended by then (the frame under way at the start is kept).
    int DeliverAu(CAccessUnit* unit) override;
    // Whether frames wait for the master's start (on by default).
    void FollowRecordingStart(bool follow) { m_bFollowsStart = follow; }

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
    struct Held {
        CItemRef<CAccessUnit> frame;
        int64_t end;  // its presentation end, 27 MHz
    };
    std::deque<Held> m_held;  // complete frames waiting for the master's start
    bool m_bStarted = false;  // the start was judged: every frame from now on is recorded
    bool m_bFollowsStart = true;
    int32_t m_nSamplesPerFrame = 0;
    int32_t m_nSamplingFrequency = 0;
    int64_t m_nTimeOrigin = 0;
    int64_t m_nSampleCounter = 0;

private:
    // FinishFrame, then DeliverAu.
    void DeliverFrame(CAudioAU* unit);
    // Delivers or drops what is held once the start is known (or nothing can tell it any more).
    void ReleaseHeld(bool streamEnds);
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
    // The kind's header size, and whether a valid header of the kind starts at `bytes` (room
    // for kMaxHeaderBytes).
    virtual uint32_t HeaderSize() const = 0;
    virtual bool StartsFrame(const uint8_t* bytes) const = 0;
    void ResetState() override;

    static constexpr uint32_t kMaxHeaderBytes = 6;

private:
    // Shifts bytes from i on until a header ends behind i; false when the block ends first.
    bool FindHeader(const uint8_t* data, uint32_t length, uint32_t& i, AudioFrameHeader& header);
    // Before the first frame (a source cut inside one) sync bytes inside frame data look like a
    // header: one counts only when the next frame's header follows it where it ends, as far as
    // the block shows.
    bool Confirmed(const uint8_t* data, uint32_t length, uint32_t behindHeader, uint32_t headerSize,
                   const AudioFrameHeader& header) const;

    bool m_bSynchronised = false;  // a frame was found
};

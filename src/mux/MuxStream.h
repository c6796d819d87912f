// The elementary streams of a multiplexing pass as the component sees them: a descriptor whose
// input callback answers from the stream's IMuxInput.
#pragma once

#include "rtav/rtav.h"
#include "tolvane/tolvane.h"

class CMux;

// Where a stream's access units come from.
class IMuxInput {
public:
    // Fills the record with the next unit, or zeroes it at the stream's end; false when the
    // source cannot deliver.
    virtual bool GetNext(_tagMuxAccessUnit* record) = 0;
    virtual ~IMuxInput() = default;
};

class CMuxStream {
public:
    virtual ~CMuxStream() = default;
    virtual bool IsVideo() const = 0;

    CMux* m_pMux = nullptr;
    _tagMuxStreamDesc m_desc{};  // user pointer: this stream; input: CMux::OnInput
    IMuxInput* m_pInput;

protected:
    CMuxStream(IMuxInput* input, uint32_t streamId);
};

class CVideoMuxStream : public CMuxStream {
public:
    CVideoMuxStream(IMuxInput* input, const RtavVideoInfo& info);
    bool IsVideo() const override { return true; }

    RtavVideoInfo m_videoInfo;
};

class CAudioMuxStream : public CMuxStream {
public:
    CAudioMuxStream(IMuxInput* input, const RtavAudioInfo& info);
    bool IsVideo() const override { return false; }

    // LPCM sample bytes per pack: whole sample groups filling about 16080 bits.
    static uint32_t LpcmPayloadPerPack(const RtavAudioInfo& info);

    RtavAudioInfo m_audioInfo;
};

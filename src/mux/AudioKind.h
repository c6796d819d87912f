// What recording one kind of audio takes, one row per kind in AudioKind.cpp: the multiplexer's
// name for its stream and its decoder buffer, the provider that cuts its frames, the limits a
// recording accepts, and how its attributes are counted.
#pragma once

#include <cstdint>
#include <memory>

#include "es/IAuProvider.h"
#include "rtav/rtav.h"

struct AudioKind {
    int32_t kind;       // RTAV_AUDIO_
    uint32_t streamId;  // as the multiplexer names it: the first stream or sub-stream id
    uint32_t decoderBufferSize;
    std::unique_ptr<IAuProvider> (*createProvider)(const RtavAudioInfo& source);
    void (*check)(const RtavAudioInfo& info);  // raises the code of the first limit it breaks
    bool (*isDualMono)(const RtavAudioInfo& info);
    uint32_t (*bitRate)(const RtavAudioInfo& info);        // as the stream carries it
    uint32_t (*attributeRate)(const RtavAudioInfo& info);  // as the management file names it

    // Raises RTAV_E_AUDIO_CODING for a kind a recording cannot carry.
    static const AudioKind& Of(int32_t kind);
};

// Headers of the elementary streams: the video sequence header with its extension, MPEG audio
// and AC-3 frame headers, and the LPCM sub-stream header, each turned into the property records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "format/AudioHeaders.h"
#include "rtav/rtav.h"

namespace quessa {

// The sequence header (00 00 01 B3) at `data` and the extensions behind it, up to the next start
// code of another kind. `length` receives the bytes they take. False when the header is cut or
// carries reserved values; the extension may be missing (MPEG-1).
bool ParseSequenceHeader(const uint8_t* data, size_t size, RtavVideoInfo& info, size_t& length);

// Picture structure of a picture coding extension (00 00 01 B5, identifier 8): 3 for a frame.
int PictureStructure(const uint8_t* extension, size_t size);

struct AudioFrame {
    uint32_t length = 0;           // bytes of the frame, header included; 0 for MPEG free format
    uint32_t samples = 0;          // per channel
    uint32_t samplingFrequency = 0;
};

constexpr size_t kMpegAudioHeaderSize = MpegAudio::kHeaderSize;
constexpr size_t kAc3HeaderSize = Ac3::kHeaderSize;

// An MPEG audio frame header (ISO 11172-3 and the lower frequencies of ISO 13818-3).
bool ParseMpegAudioHeader(const uint8_t* header, RtavAudioInfo& info, AudioFrame& frame);
// An AC-3 sync information and bit stream information start.
bool ParseAc3Header(const uint8_t* header, RtavAudioInfo& info, AudioFrame& frame);
// The 7-byte LPCM sub-stream header of private stream 1 (sub id first).
bool ParseLpcmHeader(const uint8_t* header, RtavAudioInfo& info);

// How an audio kind is found in a source and its properties read: one row per kind.
struct AudioSyntax {
    int32_t fileType;                   // MPS_STREAM_ type of an elementary-stream file of it; -1: none
    uint8_t firstId, lastId;            // its stream ids, or sub-stream ids inside private stream 1
    bool privateStream1;
    // A kind cut into synchronised frames: the frame header's parser and size. Null for a kind
    // that its sub-stream header describes instead.
    bool (*parseFrame)(const uint8_t* header, RtavAudioInfo& info, AudioFrame& frame);
    size_t headerSize;
    bool (*parseSubHeader)(const uint8_t* header, RtavAudioInfo& info);

    bool Carries(uint8_t streamId, uint8_t subStreamId) const;
};

std::span<const AudioSyntax> AudioSyntaxes();
// The kind a program stream's packets with these ids carry; null for none we read.
const AudioSyntax* AudioSyntaxOf(uint8_t streamId, uint8_t subStreamId);

}  // namespace quessa

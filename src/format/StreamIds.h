// Stream ids and start codes of the MPEG system and video layers (the byte after 00 00 01). The
// sub-stream ids of private stream 1 sit with their audio kinds in format/AudioHeaders.h.
#pragma once

#include <cstdint>

namespace StreamId {
constexpr uint8_t EndCode = 0xB9;
constexpr uint8_t Pack = 0xBA;
constexpr uint8_t SystemHeader = 0xBB;
constexpr uint8_t PrivateStream1 = 0xBD;
constexpr uint8_t Padding = 0xBE;
constexpr uint8_t PrivateStream2 = 0xBF;
constexpr uint8_t AudioFirst = 0xC0;
constexpr uint8_t AudioLast = 0xDF;
constexpr uint8_t VideoFirst = 0xE0;
constexpr uint8_t VideoLast = 0xEF;
}  // namespace StreamId

// The bounds a system header announces for the private streams' buffers, in bytes: private
// stream 1 carries every AC-3 and LPCM sub-stream, private stream 2 the RDI packets.
namespace BufferBound {
constexpr uint32_t PrivateStream1 = 58 * 1024;
constexpr uint32_t PrivateStream2 = 2 * 1024;
}  // namespace BufferBound

// Full start codes of the video layer.
namespace VideoStartCode {
constexpr uint32_t Picture = 0x100;
constexpr uint32_t UserData = 0x1B2;
constexpr uint32_t SequenceHeader = 0x1B3;
constexpr uint32_t Extension = 0x1B5;
constexpr uint32_t SequenceEnd = 0x1B7;
constexpr uint32_t Gop = 0x1B8;
}  // namespace VideoStartCode

inline bool IsVideoStream(uint8_t id) { return id >= StreamId::VideoFirst && id <= StreamId::VideoLast; }
inline bool IsMpegAudioStream(uint8_t id) { return id >= StreamId::AudioFirst && id <= StreamId::AudioLast; }
// The key a demultiplexer files a packet under: the sub-stream id inside private stream 1.
inline uint8_t ElementaryStreamKey(uint8_t streamId, uint8_t subStreamId)
{
    return streamId == StreamId::PrivateStream1 ? subStreamId : streamId;
}

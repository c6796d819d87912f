// One unit of a program stream (pack header, system header, end code or PES packet), parsed
// from the bytes at its start code with every length checked against the bytes present.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quessa {

constexpr int64_t kNoTimeStamp = INT64_MAX;

// Start-code values of the system layer (the byte after 00 00 01).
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

inline bool IsVideoStream(uint8_t id) { return id >= StreamId::VideoFirst && id <= StreamId::VideoLast; }
inline bool IsMpegAudioStream(uint8_t id) { return id >= StreamId::AudioFirst && id <= StreamId::AudioLast; }
inline bool IsAc3SubStream(uint8_t sub) { return sub >= 0x80 && sub <= 0x87; }
inline bool IsLpcmSubStream(uint8_t sub) { return sub >= 0xA0 && sub <= 0xA7; }

struct PsUnit {
    enum class Kind { Pack, SystemHeader, EndCode, Pes, Skipped };
    Kind kind = Kind::Skipped;
    size_t size = 0;               // bytes of the whole unit, start code included
    uint8_t streamId = 0;
    uint8_t subStreamId = 0;       // private stream 1 only
    int64_t pts = kNoTimeStamp;    // 90 kHz
    int64_t dts = kNoTimeStamp;
    const uint8_t* subHeader = nullptr;  // private stream 1: the sub-stream header, sub id first
    size_t subHeaderLength = 0;
    const uint8_t* payload = nullptr;    // the elementary-stream bytes
    size_t payloadLength = 0;
};

enum class ParseResult {
    Unit,      // `unit` describes the unit at the data's start
    NeedMore,  // the unit is incomplete: `needed` bytes (from its start) are required
    Invalid,   // the data does not start with a unit
};

// Parses the unit at `data`. With Unit, `unit.size` bytes form it; with NeedMore, `needed`
// bytes are required before it can be parsed (at most 6 + 65535).
ParseResult ParseUnit(const uint8_t* data, size_t size, PsUnit& unit, size_t& needed);

// The first index at or after `from` where a unit may start: a whole 00 00 01 prefix, or a
// partial one at the end of the data; `size` when there is none.
size_t FindUnitStart(const uint8_t* data, size_t size, size_t from);

}  // namespace quessa

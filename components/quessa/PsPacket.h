// One unit of a program stream (pack header, system header, end code or PES packet), parsed
// from the bytes at its start code with every length checked against the bytes present.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/StreamIds.h"

namespace quessa {

constexpr int64_t kNoTimeStamp = INT64_MAX;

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

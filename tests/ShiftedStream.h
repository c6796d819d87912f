// MPEG-2 program streams with their time stamps moved: the tests' way to make a clock that
// wraps, a jump, or a second file that goes on where a first one ends.
#pragma once

#include <cstdint>
#include <vector>

#include "format/TimeStamps.h"

// Every SCR and PES time stamp of `stream` from byte `from` on moved by `ticks` (90 kHz), modulo
// 2^33 as the fields keep them; only the packets of `streamId` when it is not 0.
inline std::vector<uint8_t> ShiftedTimes(std::vector<uint8_t> stream, int64_t ticks, size_t from = 0,
                                         uint8_t streamId = 0)
{
    const auto shift = [&](int64_t t) { return (t + ticks) & static_cast<int64_t>(Ps::kTimeStampMask); };
    for (size_t i = 0; i + 14 <= stream.size();) {
        uint8_t* p = stream.data() + i;
        if (p[0] != 0 || p[1] != 0 || p[2] != 1) {
            ++i;
            continue;
        }
        if (p[3] == 0xBA) {  // pack header: the SCR, then the stuffing
            if (i >= from && streamId == 0)
                Ps::StoreScr(p + 4, shift(Ps::LoadScr(p + 4) / 300) * 300 + Ps::LoadScr(p + 4) % 300);
            i += 14 + (p[13] & 0x07);
            continue;
        }
        const size_t length = 6 + (size_t{p[4]} << 8 | p[5]);
        const bool pes = p[3] == 0xBD || (p[3] >= 0xC0 && p[3] <= 0xEF);
        if (pes && i >= from && (streamId == 0 || p[3] == streamId)) {
            const uint8_t flags = p[7] >> 6;
            if (flags & 0x2)
                Ps::StoreTimeStamp(p + 9, flags == 0x3 ? Ps::kPtsWithDtsPrefix : Ps::kPtsOnlyPrefix,
                                   shift(Ps::LoadTimeStamp(p + 9)) * 300);
            if (flags == 0x3)
                Ps::StoreTimeStamp(p + 14, Ps::kDtsPrefix, shift(Ps::LoadTimeStamp(p + 14)) * 300);
        }
        i += length;
    }
    return stream;
}

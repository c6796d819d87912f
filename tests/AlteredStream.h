// A program stream that multiplexes into a VOB of the same size, times and recording second as
// another one, with other bytes: the tests' way to tell two otherwise identical VOBs apart.
#pragma once

#include <cstdint>
#include <vector>

// `stream` with one byte of MPEG audio data (inside the first audio packet long enough for it,
// away from any header) changed; empty when there is no such packet.
inline std::vector<uint8_t> AlteredAudioByte(std::vector<uint8_t> stream)
{
    constexpr size_t kIntoPayload = 300;
    for (size_t i = 0; i + 9 < stream.size(); ++i) {
        if (stream[i] != 0 || stream[i + 1] != 0 || stream[i + 2] != 1 || stream[i + 3] != 0xC0)
            continue;
        const size_t end = i + 6 + (size_t{stream[i + 4]} << 8 | stream[i + 5]);
        const size_t at = i + 9 + stream[i + 8] + kIntoPayload;
        // 0xFF and 0xFE could start a frame's sync word once changed.
        if (at < end && at < stream.size() && stream[at] < 0xFE) {
            stream[at] ^= 0x01;
            return stream;
        }
    }
    return {};
}

// Film telecined by 3:2 pull-down the way encoders flag it: a 23.976 Hz progressive MPEG-2
// elementary stream becomes a 29.97 Hz interlaced one whose frames are shown for three and two
// fields in turn (repeat_first_field), without a coded picture more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// `film` (frame_rate_code 1, progressive pictures) with frame_rate_code 4, progressive_sequence
// 0, and in each picture coding extension progressive_frame 1 and top_field_first and
// repeat_first_field of the 3:2 cadence, counted in display order over the whole stream.
inline std::vector<uint8_t> PullDown(std::vector<uint8_t> film)
{
    constexpr uint8_t kFrameRate2997 = 4;
    size_t groupStart = 0;  // display number of the group's first picture
    size_t pictures = 0;    // coded in the group so far
    size_t temporalReference = 0;
    for (size_t i = 0; i + 9 <= film.size(); ++i) {
        if (film[i] != 0 || film[i + 1] != 0 || film[i + 2] != 1)
            continue;
        uint8_t* p = film.data() + i + 4;  // behind the start code
        switch (film[i + 3]) {
        case 0xB3:  // sequence header: frame_rate_code is the low nibble of byte 3
            p[3] = static_cast<uint8_t>((p[3] & 0xF0) | kFrameRate2997);
            break;
        case 0xB8:  // group of pictures: temporal references start again
            groupStart += pictures;
            pictures = 0;
            break;
        case 0x00:
            temporalReference = size_t{p[0]} << 2 | p[1] >> 6;
            ++pictures;
            break;
        case 0xB5:
            if (p[0] >> 4 == 1) {
                p[1] &= 0xF7;  // sequence extension: progressive_sequence
            } else if (p[0] >> 4 == 8) {
                // Picture coding extension. The cadence, one phase per frame: top first and
                // repeated, bottom first, bottom first and repeated, top first.
                const size_t phase = (groupStart + temporalReference) % 4;
                const bool topFirst = phase == 0 || phase == 3;
                const bool repeat = phase == 0 || phase == 2;
                p[3] = static_cast<uint8_t>((p[3] & 0x7D) | (topFirst ? 0x80 : 0) | (repeat ? 0x02 : 0));
                p[4] |= 0x80;  // progressive_frame
            }
            break;
        default:
            break;
        }
    }
    return film;
}

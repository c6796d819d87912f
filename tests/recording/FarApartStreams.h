// Program streams whose video and audio lie far apart: a fixture copied many times over on one
// time line, and the same packs with the audio moved behind the video.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ShiftedStream.h"
#include "TestFolder.h"

// ntsc_mp2.mpg `copies` times over on one time line, each copy's stamps behind the last's.
inline std::vector<uint8_t> LongSource(int copies)
{
    const std::vector<uint8_t> one = ReadBytes(TestData("ntsc_mp2.mpg"));
    // 90 kHz: the fixture's 60 pictures at 29.97 Hz. Its 84 audio frames run 14 ms past them, so
    // each copy's first audio frame is stamped before the last one of the copy before ends.
    constexpr int64_t kCopyLength = 60 * 3003;
    std::vector<uint8_t> out;
    for (int i = 0; i < copies; ++i) {
        const std::vector<uint8_t> copy = ShiftedTimes(one, i * kCopyLength);
        out.insert(out.end(), copy.begin(), copy.end());
    }
    return out;
}

// The same packs with every audio pack after the first `keep` moved behind all the others.
inline std::vector<uint8_t> AudioMovedBehind(const std::vector<uint8_t>& stream, size_t keep)
{
    constexpr size_t kPack = 2048;
    std::vector<uint8_t> front, back;
    size_t audio = 0;
    for (size_t at = 0; at + kPack <= stream.size(); at += kPack) {
        const uint8_t* p = stream.data() + at;
        const size_t pes = 14 + (p[13] & 0x07);
        const bool isAudio = p[pes + 3] == 0xC0;
        std::vector<uint8_t>& to = isAudio && audio++ >= keep ? back : front;
        to.insert(to.end(), p, p + kPack);
    }
    front.insert(front.end(), back.begin(), back.end());
    return front;
}


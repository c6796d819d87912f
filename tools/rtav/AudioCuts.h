// A range of packs cut out of a VOB at VOBU boundaries holds, of each audio stream, the end of a
// frame that began before it and the start of one that ends after it, which decoders cannot
// decode and complain of. The cut makes the audio whole: each stream's bytes before its first
// whole frame, and from the start of a last frame the range holds only part of, are dropped
// from their packs (AudioPack). Where frames begin comes from the stream itself: the
// first-access-unit pointer of an AC-3 or LPCM sub-stream header, the frame sync of MPEG audio
// (a header whose followers lie where its frame length says), and from there each frame's
// length (LPCM: frames of 1/600 s). Only the first and last packs of the range are looked at,
// where the partial frames lie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>

namespace rtavtool {

class AudioCuts {
public:
    static constexpr size_t kPackSize = 2048;
    static constexpr uint64_t kLookedPacks = 256;  // at each end: half a second at the highest rate

    // `head`: the range's first packs, `tail`: its last ones, ending with the range, the first
    // of them `tailAt` packs behind the range's first (both whole packs; they may overlap).
    AudioCuts(std::span<const uint8_t> head, std::span<const uint8_t> tail, uint64_t tailAt);

    // Cuts the audio of the range's pack `index` (from its first), in place.
    void Apply(uint64_t index, std::span<uint8_t, kPackSize> pack) const;

    // A place in a stream's audio: the pack, from the range's first, and the offset into the
    // audio bytes of its packet.
    struct Place {
        uint64_t index = 0;
        size_t offset = 0;
    };
    struct Cut {
        std::optional<Place> start;             // the first whole frame
        std::optional<Place> end;               // the start of the partial frame at the end
        std::optional<size_t> endPackFirstFrame;  // the first frame starting in end's pack
    };
private:
    bool Touches(uint64_t index) const;

    std::map<uint16_t, Cut> m_cuts;  // by stream (stream id, then sub-stream id)
};

}  // namespace rtavtool

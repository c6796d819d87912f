// Cells played one after another, from different VOBs or out of their order in one, carry clocks
// that jump: each VOB's starts at 0, and a later cell may play an earlier part. An extracted
// stream moves each cell's time stamps by a constant instead, so that its clock (SCR) never goes
// back and its pictures follow one another.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace rtavtool {

class PackTimeShift {
public:
    static constexpr size_t kSize = 2048;

    // The pack's SCR in 27 MHz ticks; none for bytes that are no MPEG-2 pack header.
    static std::optional<int64_t> Scr(std::span<const uint8_t, kSize> pack);

    // Moves the pack's SCR and the PTS and DTS of its PES packets by `ticks` (27 MHz, a whole
    // number of 90 kHz periods), in place. A packet that runs past the pack ends the walk.
    static void Shift(std::span<uint8_t, kSize> pack, int64_t ticks);
};

}  // namespace rtavtool

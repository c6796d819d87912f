// Times inside a movie cell, as the play-list and entry-point edits take them from the host:
// ticks from the cell's start, aligned down to the start of a picture of the cell's VOB.
#pragma once

#include <cstdint>
#include <string>

class CMCi;

namespace CellTimes {

// The cell's playing time; 0 for one whose end is not behind its start.
uint64_t Length(const CMCi& cell);
// `time` aligned down to a whole number of pictures from the cell's start.
uint64_t FrameStart(const CMCi& cell, uint64_t time);
// RTAV_E_TIME_OUTSIDE_CELL, naming `what` (the times asked for) and the cell's length.
[[noreturn]] void Refuse(const std::string& what, const CMCi& cell);
// Ticks as "12.345 s", for the particulars of a refusal.
std::string Seconds(uint64_t ticks);

}  // namespace CellTimes

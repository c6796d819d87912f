// Which VOBUs of a movie file form one VOB, and the VOBU table that a VOB's information and time
// map are built from, as the multiplexer hands one over after a recording.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "repair/MovieScan.h"
#include "tolvane/tolvane.h"

struct VobuRun {
    size_t first = 0;  // into the scan's VOBUs
    size_t count = 0;
};

// Consecutive VOBUs stay in one VOB while they carry its recording time, its SCR goes on (a
// new VOB starts its SCR anew), its video format holds, and each starts later than the one
// before it, close enough for the time map (kMaxVobuTicks) and no more than a recording keeps in
// one VOB (CVobSplit::kMostBackwards) before that one's pictures end, up to the time map's 65535
// VOBUs. A jump ahead that a recording keeps in one VOB is as far as the time map reaches.
std::vector<VobuRun> GroupIntoVobs(std::span<const ScannedVobu> vobus);

// The VOBU table of one VOB's VOBUs (pack addresses from its first pack, 90 kHz times) and the
// end entry: its size and the end of its last VOBU's pictures.
std::vector<_tagMuxVobu> VobuTable(std::span<const ScannedVobu> vob);

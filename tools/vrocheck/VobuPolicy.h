// The VOBU lengths our multiplexer keeps (docs/vro-stream.md): VOBUs of 0.4 to 1 s wherever the
// source allows, short groups gathered into one VOBU, long ones cut, and a VOBU start at every
// I picture but where a VOBU gathers groups. Kept apart from the format's rules: its own small
// reading of the packs, and a judgement over what it read.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "VroCheck.h"

namespace VroCheck {

// What the policy needs of one VOBU, as read from its packs.
struct VobuTimes {
    uint32_t firstPack = 0;
    uint32_t packs = 0;
    int64_t startPts = -1;         // 27 MHz: the smallest PTS of its pictures; -1 when none
    bool opensWithIntra = false;   // its first picture is an I frame
    int64_t lastIntraOffset = -1;  // decoding-time distance from its first picture to its last other I frame
};

// The VOBUs of one VOB's packs.
std::vector<VobuTimes> ReadVobuTimes(std::span<const uint8_t> vob);
// Where the VOBUs break the policy; the last VOBU of a VOB may be as short as the source leaves it.
std::vector<Violation> JudgeVobuTimes(std::span<const VobuTimes> vobus);

// Adds the policy's violations of one VOB to its report.
void CheckVobuPolicy(std::span<const uint8_t> vob, Report& report);

}  // namespace VroCheck

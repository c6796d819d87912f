// A management-information tree that uses every table and every carried field, for tests that
// need more than an empty recording.
#pragma once

#include <cstdint>
#include <vector>

#include "ifo/RtrVmg.h"

namespace rich_tree {

// What BuildRichTree makes, for tests that check against it.
constexpr unsigned kVobs = 5;           // VOB 5 is played only by user-defined PGC 2
constexpr unsigned kPrograms = 3;       // cells 2, 2 and 2 (program 3's second is a still cell)
constexpr unsigned kProtectedProgram = 2;
constexpr unsigned kOrgCells = 6;
constexpr unsigned kUdPgcs = 2;
constexpr unsigned kPlaylists = 2;      // play list n plays user-defined PGC n
constexpr unsigned kItemTexts = 3;      // program 1 -> 1, play list 1 -> 2, program 3 -> 3
constexpr unsigned kMnfis = 2;
constexpr unsigned kStiSets = 3;        // NTSC MPEG audio, PAL AC-3, NTSC with two audio streams

}  // namespace rich_tree

// Fills a freshly initialised tree (Shift-JIS texts): programs of several cells with entry
// points with and without texts, a still cell, a protected program, VOBs with SMLI and AGAPI,
// attribute sets with two audio streams and with sub-pictures, play lists with user-defined PGCs
// sharing VOBs with the Original PGC, item texts, a still-picture table body, carried VMGI_MAT
// bytes and two MNFIs.
void BuildRichTree(CRtrVmg& vmg);

// The bytes of a VR_MANGR.IFO holding BuildRichTree's tree.
std::vector<uint8_t> BuildRichFile();

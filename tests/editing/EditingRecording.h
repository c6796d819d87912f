// The recording the editing tests open, written by the management-information classes into
// <folder>/DVD_RTAV/VR_MANGR.IFO. VR_MOVIE.VRO is a symbolic link to a file that does not exist,
// so that any attempt to open the movie file fails and shows.
//
// Numbers as the host sees them:
//   Original PGC  program 1 "Morning news", item text 1: cells 1 and 2 both play VOB 1
//                 program 2 "日本語の番組", item text 2: cell 1 plays VOB 2 (user-defined PGCs 1
//                           and 2 play it too), cell 2 plays VOB 3
//                 program 3 "Still life": cell 1 plays VOB 4, cell 2 is a still picture cell
//                 program 4 "Kept", protected: cells 1 and 2 play VOBs 5 and 6
//   VOBs 1-6: attribute set 1, except VOB 3 (set 2, its own) and VOB 4 (set 3); sets 4-8 unused
//   user-defined PGC 1: VOBs 2 and 5; 2: VOB 2; 3: one still picture cell; 4: no cells; 5: VOB 6
//   play lists: kPlaylists below; item texts 1-3
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "rtav/rtav.h"

namespace editing {

constexpr uint64_t kNtscUnit = 450450;  // 27 MHz ticks of one 59.94 Hz field
constexpr uint64_t kPalUnit = 540000;   // one 50 Hz field
constexpr unsigned kVobuUnits = 30;

struct StiSpec {
    uint16_t video;
    uint8_t audioStreams;
    uint32_t audio0, audio1;
};
constexpr std::array<StiSpec, 8> kStis{{
    {0x4000, 1, 0x400108, 0},         // MPEG-2 525 lines 4:3 720x480; MPEG audio 224 kbit/s
    {0x5010, 2, 0x00C50C, 0x80010E},  // MPEG-2 625 lines 4:3 352x576; AC-3 448, LPCM 1536
    {0x5018, 1, 0x40010F, 0},         // MPEG-2 625 lines 352x288; a rate not in the list
    {0x0430, 1, 0x000100, 0},         // MPEG-1 525 lines 16:9, resolution code 6; no rate
    {0x4008, 1, 0x400101, 0},         // 704x480; 64 kbit/s
    {0x5020, 1, 0x80010D, 0},         // 544x576; 768 kbit/s
    {0x4428, 1, 0x40010A, 0},         // 16:9 480x480; 320 kbit/s
    {0x4038, 1, 0x400120, 0},         // resolution code 7; a low byte past the codes
}};

struct VobSpec {
    unsigned sti;
    unsigned vobus;  // of kVobuUnits each; sizes 100, 101, ... sectors
};
constexpr std::array<VobSpec, 6> kVobs{{{1, 45}, {1, 20}, {2, 30}, {3, 25}, {1, 10}, {1, 12}}};

uint64_t VobUnit(unsigned vob);
uint64_t VobStartPtm(unsigned vob);  // VOB n starts at n seconds
uint64_t VobEndPtm(unsigned vob);
uint32_t VobSectors(unsigned vob);
uint32_t VobuSize(unsigned vobu);  // 1-based
uint8_t VobuRefInfo(unsigned vobu);
RtavSystemTime VobRecorded(unsigned vob);

struct PlaylistSpec {
    uint8_t type;
    uint8_t pgcNumber;
    uint16_t itemText;
};
constexpr std::array<PlaylistSpec, 8> kPlaylists{{
    {0, 1, 3},  // 1
    {0, 2, 2},  // 2: shares its item text with program 2
    {1, 5, 0},  // 3: a type that may not be deleted
    {0, 3, 0},  // 4: a PGC with a still picture cell
    {0, 4, 0},  // 5: a PGC without cells
    {0, 0, 0},  // 6: names no PGC
    {0, 9, 0},  // 7: names a PGC that does not exist
    {0, 5, 0},  // 8: shares its PGC with play list 3
}};
RtavSystemTime PlaylistCreated(unsigned playlist);
std::string PlaylistName(unsigned playlist);

constexpr uint16_t kStillVogNumber = 7;
constexpr std::array<uint32_t, 3> kItemTextSizes{20, 30, 40};

// The entry points of program 1's first cell, after the VOB's start.
constexpr uint64_t kGoalUnits = 60;
constexpr uint64_t kLongTextUnits = 90;
extern const char kLongText[];       // 32 two-byte characters: 64 bytes in the file, 96 in UTF-8
extern const char kLongTextCut[];    // what fits in 65 bytes of UTF-8: 21 whole characters
extern const char kFullText[];       // program 3's secondary text: 64 bytes in the file, 65 in UTF-8

struct Options {
    bool userDefinedPgcs = true;  // UD_PGCIT and the play lists
    bool emptyProgram = false;    // a program 5 without cells, item text 3
};

// Writes the recording into `folder`/DVD_RTAV and returns the path of its VR_MANGR.IFO.
std::filesystem::path WriteRecording(const std::filesystem::path& folder, Options options = {});

}  // namespace editing

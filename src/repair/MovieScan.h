// One pass over VR_MOVIE.VRO without its management information: the VOBUs it holds, each from
// its RDI pack to the next, measured from its packs and pictures, as far as they can be told.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/SequenceHeader.h"
#include "ifo/Tmapi.h"
#include "repair/MoviePack.h"
#include "repair/VobuVideo.h"

// The longest VOBU a time map can hold: 63 fields of the shorter field of the two recordable
// systems (59.94 Hz), so that it fits either.
constexpr int64_t kMaxVobuTicks = CVobuEnt::kMaxPlaybackTime * Video::FieldPeriod(4, 0, 0);

// One VOBU whose packs and pictures read whole.
struct ScannedVobu {
    uint32_t firstPack = 0;  // in VR_MOVIE.VRO
    uint32_t packs = 0;
    MoviePack::Rdi rdi;
    int64_t firstScr = 0;  // of its RDI pack
    int64_t lastScr = 0;   // of its last pack that reads
    VobuPictures pictures;
};

struct MovieScan {
    // From the file's first pack on, back to back, up to the first that cannot be used: one cut
    // off by the file's end, one longer than a time map holds (1023 packs, kMaxVobuTicks), one
    // without a picture or before any sequence header, one whose times run past the 32-bit
    // 90 kHz base of the management information's time fields.
    std::vector<ScannedVobu> vobus;
    uint64_t fileBytes = 0;
    uint32_t droppedVobus = 0;  // VOBU starts in the bytes behind the VOBUs listed
};

// Reads the movie file at `path` once, from start to end, holding one VOBU at a time.
MovieScan ScanMovie(const std::wstring& path);

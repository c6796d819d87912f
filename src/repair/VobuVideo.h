// The video of one VOBU read back from the movie file: its elementary-stream bytes, gathered
// from the VOBU's packs with the pack each came in, and what its pictures tell of the VOBU's
// display time, reference picture and completeness.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// What a sequence header fixes of a VOB's video: a change of it starts a new VOB.
struct VideoFormat {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t aspectRatioCode = 0;
    uint32_t frameRateCode = 0;
    friend bool operator==(const VideoFormat&, const VideoFormat&) = default;
};

// The sequence the pictures belong to, as its last header and extension said; carried from
// VOBU to VOBU, since a VOBU need not repeat the sequence header.
struct VideoSequence {
    std::optional<VideoFormat> format;  // none before the first sequence header
    bool progressive = true;            // MPEG-1 has no extension to say otherwise
    uint32_t frameRateExtensionN = 0;
    uint32_t frameRateExtensionD = 0;

    // 27 MHz ticks per field; 0 before the first sequence header.
    int64_t FieldPeriod() const;
};

struct VobuPictures {
    uint32_t pictures = 0;
    int64_t ticks = 0;  // 27 MHz: how long its pictures are shown, all together
    // Packs from the VOBU's first (its RDI pack counting 1) through the one that holds the last
    // byte of its first I picture; 255 when more, 0 without an I picture.
    uint8_t referenceInfo = 0;
    // The last picture has a slice on its last macroblock row: it was not cut off.
    bool lastPictureWhole = false;
    std::optional<VideoFormat> format;  // of the VOBU's first sequence header
};

class CVobuVideo {
public:
    // Starts the next VOBU.
    void Clear();
    // Appends a video payload of the VOBU's `pack`-th pack (its RDI pack is pack 0).
    void Append(std::span<const uint8_t> payload, uint32_t pack);
    // Reads the pictures in the order they were appended; `sequence` takes every sequence
    // header and extension on the way.
    VobuPictures Measure(VideoSequence& sequence) const;

private:
    struct Piece {
        size_t offset;  // of its first byte in m_bytes
        uint32_t pack;
    };
    // The VOBU's pack that holds byte `offset` of the stream.
    uint32_t PackOf(size_t offset) const;

    std::vector<uint8_t> m_bytes;
    std::vector<Piece> m_pieces;
};

// The picture layer of MPEG-1 and MPEG-2 video (ISO 11172-2, ISO 13818-2): the picture header,
// the picture coding extension, the slices' start codes and how many fields a picture is shown
// for. The parsers read the syntax only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "format/BigEndian.h"
#include "format/BitReader.h"
#include "format/SequenceHeader.h"
#include "format/StreamIds.h"

namespace Video {

constexpr size_t kPictureHeaderSize = 8;  // start code, temporal reference, type and vbv_delay
constexpr size_t kPictureCodingExtensionSize = 8;  // start code and the fields up to repeat_first_field

enum PictureCodingType : uint32_t { kCodingI = 1, kCodingP = 2, kCodingB = 3 };
constexpr uint32_t kFramePicture = 3;  // picture_structure

// Slices start with the codes 00 00 01 01 to 00 00 01 AF, the low byte their macroblock row
// counted from 1.
constexpr uint32_t kFirstSliceCode = 0x101;
constexpr uint32_t kLastSliceCode = 0x1AF;
constexpr bool IsSliceCode(uint32_t code) { return code >= kFirstSliceCode && code <= kLastSliceCode; }

// The picture_coding_type of the picture header whose start code is at the data's start, or
// nothing when it is another code or is cut off.
inline std::optional<uint32_t> ParsePictureCodingType(std::span<const uint8_t> p)
{
    if (p.size() < kPictureHeaderSize || LoadBE32(p.data()) != VideoStartCode::Picture)
        return std::nullopt;
    BitReader bits(p.subspan(4));
    bits.Skip(10);  // temporal_reference
    return bits.Read(3);
}

struct PictureCodingExtension {
    uint32_t pictureStructure = kFramePicture;
    bool topFieldFirst = false;
    bool repeatFirstField = false;

    bool IsFieldPicture() const { return pictureStructure != kFramePicture; }
};

// The picture coding extension whose start code is at the data's start, or nothing when it is
// another extension or is cut off.
inline std::optional<PictureCodingExtension> ParsePictureCodingExtension(std::span<const uint8_t> p)
{
    if (p.size() < kPictureCodingExtensionSize || LoadBE32(p.data()) != VideoStartCode::Extension ||
        p[4] >> 4 != kPictureCodingExtensionId)
        return std::nullopt;
    BitReader bits(p.subspan(4));
    bits.Skip(4);   // extension_start_code_identifier
    bits.Skip(16);  // f_code[0][0], f_code[0][1], f_code[1][0], f_code[1][1]
    bits.Skip(2);   // intra_dc_precision
    PictureCodingExtension e;
    e.pictureStructure = bits.Read(2);
    e.topFieldFirst = bits.Read(1) != 0;
    bits.Skip(5);  // frame_pred_frame_dct, concealment_motion_vectors, q_scale_type, intra_vlc_format, alternate_scan
    e.repeatFirstField = bits.Read(1) != 0;
    return e;
}

// The fields a frame picture is shown for: two, three with repeat_first_field; in a progressive
// sequence repeat_first_field repeats the whole frame, twice with top_field_first. A field
// picture is shown for one field.
constexpr int32_t FrameFieldCount(bool progressiveSequence, bool repeatFirstField, bool topFieldFirst)
{
    if (progressiveSequence)
        return !repeatFirstField ? 2 : topFieldFirst ? 6 : 4;
    return repeatFirstField ? 3 : 2;
}

// The macroblock rows of a picture `height` lines high: an interlaced frame is coded in pairs
// of rows, a field picture has half the lines.
constexpr uint32_t MacroblockRows(uint32_t height, bool progressiveSequence, bool fieldPicture)
{
    if (fieldPicture)
        return (height + 31) / 32;
    return progressiveSequence ? (height + 15) / 16 : 2 * ((height + 31) / 32);
}

}  // namespace Video

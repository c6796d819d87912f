#include "repair/VobuVideo.h"

#include <algorithm>

#include "format/PictureHeader.h"
#include "format/SequenceHeader.h"
#include "format/StartCodeScanner.h"

namespace {

constexpr size_t kStartCodeSize = 4;
constexpr uint32_t kMaxReferenceInfo = 255;

// A picture while its bytes are read: its access unit runs from its picture start code to the
// next sequence header, group or picture start code.
// Without a picture coding extension (MPEG-1) it is a frame picture shown for two fields.
struct Picture {
    uint32_t codingType = 0;
    Video::PictureCodingExtension coding;
    uint32_t lastSliceRow = 0;
    bool ended = false;
};

bool EndsAccessUnit(uint32_t code)
{
    return code == VideoStartCode::Picture || code == VideoStartCode::SequenceHeader || code == VideoStartCode::Gop;
}

void ReadSequenceHeader(std::span<const uint8_t> bytes, VideoSequence& sequence, VobuPictures& result)
{
    const auto header = Video::ParseSequenceHeader(bytes);
    if (!header)
        return;  // cut off by the VOBU's end
    sequence.format = VideoFormat{header->width, header->height, header->aspectRatioCode, header->frameRateCode};
    sequence.progressive = true;
    sequence.frameRateExtensionN = sequence.frameRateExtensionD = 0;
    if (!result.format)
        result.format = sequence.format;
}

void ReadExtension(std::span<const uint8_t> bytes, VideoSequence& sequence, Picture* picture)
{
    if (const auto extension = Video::ParseSequenceExtension(bytes)) {
        sequence.progressive = extension->progressive;
        sequence.frameRateExtensionN = extension->frameRateExtensionN;
        sequence.frameRateExtensionD = extension->frameRateExtensionD;
    } else if (const auto coding = Video::ParsePictureCodingExtension(bytes); coding && picture) {
        picture->coding = *coding;
    }
}

int64_t DisplayTicks(const Picture& picture, const VideoSequence& sequence)
{
    const Video::PictureCodingExtension& c = picture.coding;
    const int32_t fields =
        c.IsFieldPicture() ? 1 : Video::FrameFieldCount(sequence.progressive, c.repeatFirstField, c.topFieldFirst);
    return fields * sequence.FieldPeriod();
}

bool ReachesLastRow(const Picture& picture, const VideoSequence& sequence)
{
    return sequence.format &&
           picture.lastSliceRow ==
               Video::MacroblockRows(sequence.format->height, sequence.progressive, picture.coding.IsFieldPicture());
}

}  // namespace

int64_t VideoSequence::FieldPeriod() const
{
    return format ? Video::FieldPeriod(format->frameRateCode, frameRateExtensionN, frameRateExtensionD) : 0;
}

void CVobuVideo::Clear()
{
    m_bytes.clear();
    m_pieces.clear();
}

void CVobuVideo::Append(std::span<const uint8_t> payload, uint32_t pack)
{
    if (payload.empty())
        return;
    m_pieces.push_back({m_bytes.size(), pack});
    m_bytes.insert(m_bytes.end(), payload.begin(), payload.end());
}

uint32_t CVobuVideo::PackOf(size_t offset) const
{
    const auto behind = std::upper_bound(m_pieces.begin(), m_pieces.end(), offset,
                                         [](size_t o, const Piece& piece) { return o < piece.offset; });
    return behind == m_pieces.begin() ? 0 : std::prev(behind)->pack;
}

VobuPictures CVobuVideo::Measure(VideoSequence& sequence) const
{
    VobuPictures result;
    Picture picture;
    bool inPicture = false;
    auto endUnit = [&](size_t end) {
        if (!inPicture || picture.ended)
            return;
        picture.ended = true;
        if (picture.codingType == Video::kCodingI && result.referenceInfo == 0)
            result.referenceInfo = static_cast<uint8_t>(std::min(PackOf(end - 1) + 1, kMaxReferenceInfo));
    };
    auto finish = [&] {
        ++result.pictures;
        result.ticks += DisplayTicks(picture, sequence);
    };
    const uint8_t* data = m_bytes.data();
    const size_t size = m_bytes.size();
    CStartCodeScanner scanner;
    for (size_t behind = 0; (behind = scanner.Scan(data, size, behind)) != CStartCodeScanner::kNotFound;) {
        if (behind < kStartCodeSize)
            continue;  // the scanner's empty register before the first bytes, no code of the stream
        const size_t at = behind - kStartCodeSize;
        const uint32_t code = scanner.Code();
        const std::span<const uint8_t> bytes(data + at, size - at);
        if (EndsAccessUnit(code))
            endUnit(at);
        if (code == VideoStartCode::Picture) {
            if (inPicture)
                finish();
            picture = Picture{};
            picture.codingType = Video::ParsePictureCodingType(bytes).value_or(0);
            inPicture = true;
        } else if (code == VideoStartCode::SequenceHeader) {
            ReadSequenceHeader(bytes, sequence, result);
        } else if (code == VideoStartCode::Extension) {
            ReadExtension(bytes, sequence, inPicture ? &picture : nullptr);
        } else if (Video::IsSliceCode(code) && inPicture) {
            picture.lastSliceRow = std::max(picture.lastSliceRow, code & 0xFF);
        }
    }
    if (inPicture) {
        endUnit(size);
        finish();
        result.lastPictureWhole = ReachesLastRow(picture, sequence);
    }
    return result;
}

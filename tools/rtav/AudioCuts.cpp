#include "AudioCuts.h"

#include <algorithm>
#include <vector>

#include "AudioPack.h"
#include "format/AudioHeaders.h"
#include "format/BigEndian.h"

namespace rtavtool {

namespace {

using Coding = AudioPack::Coding;

constexpr uint32_t kLpcmFramesPerSecond = 600;
constexpr size_t kAc3SizeBytes = Ac3::kFrameSizeByte + 1;  // sync, CRC and the frame size code
constexpr int kMpegHeadersChecked = 3;                     // a sync and the two frames behind it

// One stream's audio bytes in a run of packs, one after the other, and the packs they came from.
struct StreamBytes {
    struct Piece {
        uint64_t index = 0;  // the pack
        size_t at = 0;       // its first byte in `bytes`
        std::optional<size_t> pointedFrame;
    };
    Coding coding = Coding::Mpeg;
    uint8_t lpcmFormat = 0;
    bool usable = true;  // false when a pack holds the stream beside other packets
    std::vector<uint8_t> bytes;
    std::vector<Piece> pieces;

    // The piece that holds byte `at`.
    const Piece& PieceOf(size_t at) const
    {
        size_t p = 0;
        while (p + 1 < pieces.size() && pieces[p + 1].at <= at)
            ++p;
        return pieces[p];
    }
    AudioCuts::Place PlaceOf(size_t at) const
    {
        const Piece& piece = PieceOf(at);
        return {piece.index, at - piece.at};
    }

    // The bytes a frame's length is read from.
    size_t HeaderSize() const
    {
        return coding == Coding::Mpeg ? MpegAudio::kHeaderSize : coding == Coding::Ac3 ? kAc3SizeBytes : 0;
    }

    // The length of the frame at `at`, whose header is in the bytes; none where none begins.
    std::optional<size_t> FrameLength(size_t at) const
    {
        const uint8_t* header = bytes.data() + at;
        switch (coding) {
        case Coding::Mpeg:
            if (const auto h = MpegAudio::Parse(LoadBE32(header)); h && h->bitRate != 0)
                return h->frameLength;
            return std::nullopt;
        case Coding::Ac3:
            if (const auto size = Ac3::ParseFrameSize(header[Ac3::kFrameSizeByte]); size && LoadBE16(header) == Ac3::kSync)
                return size->frameLength;
            return std::nullopt;
        case Coding::Lpcm:
            if (const auto f = Lpcm::ParseFormat(lpcmFormat))
                return f->samplingFrequency / kLpcmFramesPerSecond * f->channels * f->bitsPerSample / 8;
            return std::nullopt;
        }
        return std::nullopt;
    }

    bool FrameAt(size_t at) const { return at + HeaderSize() <= bytes.size() && FrameLength(at).value_or(0) > 0; }

    // The first frame's start: where the first pointer names one, or the first MPEG audio sync
    // whose followers are frames too (or lie past the bytes).
    std::optional<size_t> FirstFrame() const
    {
        if (coding != Coding::Mpeg) {
            for (const Piece& piece : pieces)
                if (piece.pointedFrame)
                    return FrameAt(piece.at + *piece.pointedFrame) ? std::optional<size_t>(piece.at + *piece.pointedFrame)
                                                                    : std::nullopt;
            return std::nullopt;
        }
        for (size_t at = 0; at + MpegAudio::kHeaderSize <= bytes.size(); ++at) {
            size_t next = at;
            int checked = 0;
            while (checked < kMpegHeadersChecked && next + MpegAudio::kHeaderSize <= bytes.size() && FrameAt(next)) {
                next += *FrameLength(next);
                ++checked;
            }
            if (checked == kMpegHeadersChecked || (checked > 0 && next + MpegAudio::kHeaderSize > bytes.size()))
                return at;
        }
        return std::nullopt;
    }
};

std::map<uint16_t, StreamBytes> Gather(std::span<const uint8_t> packs, uint64_t firstIndex)
{
    std::map<uint16_t, StreamBytes> streams;
    for (size_t i = 0; (i + 1) * AudioCuts::kPackSize <= packs.size(); ++i) {
        const std::span<const uint8_t, AudioCuts::kPackSize> pack(packs.data() + i * AudioCuts::kPackSize,
                                                                  AudioCuts::kPackSize);
        const std::optional<AudioPack> audio = AudioPack::Find(pack);
        if (!audio)
            continue;
        StreamBytes& stream = streams[audio->stream()];
        stream.coding = audio->coding();
        stream.lpcmFormat = audio->lpcmFormat();
        stream.usable = stream.usable && audio->alone();
        const std::span<const uint8_t> bytes = audio->Audio(pack);
        stream.pieces.push_back({firstIndex + i, stream.bytes.size(), audio->pointedFrame()});
        stream.bytes.insert(stream.bytes.end(), bytes.begin(), bytes.end());
    }
    return streams;
}

// Walks the frames from the first to the end of the bytes: the start of the last one when the
// bytes end inside it, and the first frame starting in its pack. Nothing where the frames end
// with the bytes, or a frame is not where the one before says.
void FindEnd(const StreamBytes& stream, AudioCuts::Cut& cut)
{
    const std::optional<size_t> first = stream.FirstFrame();
    if (!first)
        return;
    size_t at = *first;
    std::vector<size_t> starts;
    while (at < stream.bytes.size()) {
        if (at + stream.HeaderSize() <= stream.bytes.size()) {
            const std::optional<size_t> length = stream.FrameLength(at);
            if (!length || *length == 0)
                return;
            if (at + *length <= stream.bytes.size()) {
                starts.push_back(at);
                at += *length;
                continue;
            }
        }
        cut.end = stream.PlaceOf(at);
        const size_t packStart = stream.PieceOf(at).at;
        for (size_t start : starts)
            if (start >= packStart) {
                cut.endPackFirstFrame = start - packStart;
                break;
            }
        if (!cut.endPackFirstFrame)
            cut.endPackFirstFrame = cut.end->offset;
        return;
    }
}

}  // namespace

AudioCuts::AudioCuts(std::span<const uint8_t> head, std::span<const uint8_t> tail, uint64_t tailAt)
{
    for (const auto& [id, stream] : Gather(head, 0))
        if (const std::optional<size_t> first = stream.usable ? stream.FirstFrame() : std::nullopt)
            m_cuts[id].start = stream.PlaceOf(*first);
    for (const auto& [id, stream] : Gather(tail, tailAt))
        if (stream.usable)
            FindEnd(stream, m_cuts[id]);
}

// A pack strictly between every stream's start and end keeps its audio whole: only the packs at
// or outside them are searched for audio, not the packs between (nearly all of a long range).
bool AudioCuts::Touches(uint64_t index) const
{
    return std::ranges::any_of(m_cuts, [index](const auto& stream) {
        const Cut& cut = stream.second;
        return (cut.start && index <= cut.start->index) || (cut.end && index >= cut.end->index);
    });
}

void AudioCuts::Apply(uint64_t index, std::span<uint8_t, kPackSize> pack) const
{
    if (!Touches(index))
        return;
    const std::optional<AudioPack> audio = AudioPack::Find(pack);
    if (!audio || !audio->alone())
        return;
    const auto found = m_cuts.find(audio->stream());
    if (found == m_cuts.end())
        return;
    const Cut& cut = found->second;
    size_t from = 0, to = audio->audioSize();
    std::optional<size_t> first = audio->pointedFrame();
    if ((cut.start && index < cut.start->index) || (cut.end && index > cut.end->index)) {
        to = 0;
    } else {
        if (cut.end && index == cut.end->index) {
            to = cut.end->offset;
            first = cut.endPackFirstFrame;
        }
        if (cut.start && index == cut.start->index)
            first = from = cut.start->offset;
    }
    if (from == 0 && to == audio->audioSize())
        return;
    audio->Keep(pack, from, std::max(from, to), first);
}

}  // namespace rtavtool

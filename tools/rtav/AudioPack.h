// A pack of audio, as a cut at a VOBU boundary takes it: one PES packet of MPEG audio, or of an
// AC-3 or LPCM sub-stream of private stream 1, behind the pack header, with nothing but padding
// after it (how recordings lay audio out). A cut keeps part of its audio bytes; the pack stays
// 2048 bytes, the room left over filled as the multiplexer fills a short pack: pack stuffing for
// at most 7 bytes, else a padding packet behind the audio packet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace rtavtool {

class AudioPack {
public:
    static constexpr size_t kSize = 2048;

    enum class Coding { Mpeg, Ac3, Lpcm };

    // The audio packet of `pack`; none for a pack without one. `alone` is false where the pack
    // holds other packets than padding beside it, which a cut leaves as they are.
    static std::optional<AudioPack> Find(std::span<const uint8_t, kSize> pack);

    // Keeps the audio bytes [from, to) of the packet (offsets into its audio bytes), or drops the
    // packet when that is empty. `from` is 0 or the start of a frame; `firstFrame` is where the
    // first frame starting in the packet begins, when one does. The first frame kept keeps the
    // time stamp and, in private stream 1, the first-access-unit pointer names it; a packet left
    // without the start of a frame loses its time stamp, which belonged to a frame dropped.
    void Keep(std::span<uint8_t, kSize> pack, size_t from, size_t to, std::optional<size_t> firstFrame) const;

    uint16_t stream() const { return m_stream; }  // the stream id, and the sub-stream id below it
    Coding coding() const { return m_coding; }
    bool alone() const { return m_alone; }
    size_t audioSize() const { return m_audioEnd - m_audioAt; }
    std::span<const uint8_t> Audio(std::span<const uint8_t, kSize> pack) const;
    // Private stream 1: the first frame starting in the packet as its pointer names it (an offset
    // into the audio bytes); none when the pointer says no frame starts in it.
    std::optional<size_t> pointedFrame() const { return m_pointedFrame; }
    // LPCM: the format byte of its sub-stream header.
    uint8_t lpcmFormat() const { return m_lpcmFormat; }

private:
    AudioPack() = default;
    // The packet from `at` to `end`, when it is one of audio.
    static std::optional<AudioPack> Read(std::span<const uint8_t, kSize> pack, size_t at, size_t end);

    uint16_t m_stream = 0;
    Coding m_coding = Coding::Mpeg;
    bool m_alone = true;
    size_t m_packetAt = 0;    // the packet's start code
    size_t m_subHeaderAt = 0; // private stream 1: the sub-stream header, behind the PES header
    size_t m_audioAt = 0;     // the audio bytes
    size_t m_audioEnd = 0;
    std::optional<size_t> m_pointedFrame;
    uint8_t m_lpcmFormat = 0;
};

}  // namespace rtavtool

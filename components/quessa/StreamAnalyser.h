// Works out what a source is from its head and tail: a program stream or a video, MPEG audio or
// AC-3 elementary stream, its duration and the properties of its first video and audio stream.
// A source cut at an arbitrary place starts inside a group of pictures: its first sequence
// header is looked for as far as any recordable stream puts its next one, and no further.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quessa.h"

namespace quessa {

struct AudioSyntax;

class CStreamAnalyser {
public:
    // How much of a source is read: as much of its head as the analysis needs, at most
    // kSearchBytes, and its tail when it is longer. An elementary stream's duration is estimated
    // from its first kHeadBytes, and the audio of a program stream is looked for within them.
    static constexpr size_t kHeadBytes = 4u << 20;
    static constexpr size_t kTailBytes = 1u << 20;
    // Where a first sequence header is looked for: 13 s at the 10.08 Mbit/s of the recorded
    // format, past the longest group of pictures it can carry at that rate.
    static constexpr size_t kSearchBytes = 16u << 20;
    // The steps in which a program stream's head is read.
    static constexpr size_t kReadStep = 256u << 10;
    // The pieces in which a program stream's tail is read and demultiplexed: its bytes are not
    // kept, so a buffer of a quarter of it serves (fresh memory costs a page fault per page).
    static constexpr size_t kTailPiece = 256u << 10;

    CStreamAnalyser(intptr_t value, MpsReadProc read, uint64_t size) : m_value(value), m_read(read), m_size(size) {}

    bool Parse(void* context);

    bool IsParsed() const { return m_parsed; }
    int32_t StreamType() const { return m_type; }
    int64_t Duration() const { return m_duration; }
    const std::optional<RtavVideoInfo>& Video() const { return m_video; }
    const std::vector<uint8_t>& SequenceHeader() const { return m_sequenceHeader; }
    const std::optional<RtavAudioInfo>& Audio() const { return m_audio; }

private:
    class CHead;

    // Reads up to `length` bytes from `offset` into `buffer`; how many came.
    size_t ReadRange(uint64_t offset, uint8_t* buffer, size_t length, void* context) const;
    // The last time stamp of the bytes from `offset` to the end, or kNoTimeStamp.
    int64_t LastTimeStampFrom(uint64_t offset, void* context) const;
    bool AnalyseProgramStream(CHead& head, void* context);
    bool AnalyseVideo(CHead& head, size_t start);
    bool AnalyseAudio(std::span<const uint8_t> head, size_t start, const AudioSyntax& syntax);
    bool SetVideo(const uint8_t* data, size_t size);

    intptr_t m_value;
    MpsReadProc m_read;
    uint64_t m_size;

    bool m_parsed = false;
    int32_t m_type = -1;
    int64_t m_duration = 0;  // 100 ns
    std::optional<RtavVideoInfo> m_video;
    std::vector<uint8_t> m_sequenceHeader;
    std::optional<RtavAudioInfo> m_audio;
};

}  // namespace quessa

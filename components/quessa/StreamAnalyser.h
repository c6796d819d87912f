// Works out what a source is from its head and tail: a program stream or a video, MPEG audio or
// AC-3 elementary stream, its duration and the properties of its first video and audio stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "quessa.h"

namespace quessa {

struct AudioSyntax;

class CStreamAnalyser {
public:
    // How much of a source is read: its head, and its tail when it is longer.
    static constexpr size_t kHeadBytes = 4u << 20;
    static constexpr size_t kTailBytes = 1u << 20;

    CStreamAnalyser(intptr_t value, MpsReadProc read, uint64_t size) : m_value(value), m_read(read), m_size(size) {}

    bool Parse(void* context);

    bool IsParsed() const { return m_parsed; }
    int32_t StreamType() const { return m_type; }
    int64_t Duration() const { return m_duration; }
    const std::optional<RtavVideoInfo>& Video() const { return m_video; }
    const std::vector<uint8_t>& SequenceHeader() const { return m_sequenceHeader; }
    const std::optional<RtavAudioInfo>& Audio() const { return m_audio; }

private:
    std::vector<uint8_t> ReadRange(uint64_t offset, size_t length, void* context) const;
    bool AnalyseProgramStream(const std::vector<uint8_t>& head, void* context);
    bool AnalyseVideo(const std::vector<uint8_t>& head, size_t start);
    bool AnalyseAudio(const std::vector<uint8_t>& head, size_t start, const AudioSyntax& syntax);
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

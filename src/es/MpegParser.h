// Analyses a source file (a split-file set), or bytes in memory, with the parser component: the
// kind of stream, its duration and the properties of its video and audio.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "es/SplitFile.h"
#include "quessa/quessa.h"

class CMpegParser {
public:
    CMpegParser() = default;
    ~CMpegParser();
    CMpegParser(const CMpegParser&) = delete;
    CMpegParser& operator=(const CMpegParser&) = delete;

    // False on any failure of the source or the analysis; a failed binding of the component
    // raises CDllException.
    bool Open(const std::wstring& path);
    // The same for a set opened already (a set that did not open fails), read from its start.
    bool Open(CSplitFile&& file);
    // The same for `data`, which must stay valid until Close.
    bool Open(std::span<const uint8_t> data);
    // The video properties of the sequence header (with its extensions) at the start of the
    // bytes, as Open reads them; nothing when they do not start with one that parses.
    static std::optional<RtavVideoInfo> ReadVideoHeaders(std::span<const uint8_t> bytes);
    void Close();

    bool IsValid() const { return m_bValid; }
    bool HasVideo() const { return m_bHasVideo; }
    bool HasAudio() const { return m_bHasAudio; }
    int32_t GetStreamType() const { return m_nStreamType; }
    int64_t GetDuration() const { return m_nDuration; }  // 100 ns
    const RtavVideoInfo& GetVideoInfo() const { return m_videoInfo; }
    const RtavAudioInfo& GetAudioInfo() const { return m_audioInfo; }
    const std::vector<uint8_t>& GetSequenceHeader() const { return m_sequenceHeader; }

private:
    // Closes, runs the analysis and keeps its verdict; closes again on failure.
    bool OpenWith(const std::function<bool()>& analyse);
    bool Analyse(MpsReadProc read, void* source, uint64_t size);
    static uint32_t QUESSA_CALL ReadSource(intptr_t, uint64_t offset, uint8_t* buffer, uint32_t length, void* context);
    static uint32_t QUESSA_CALL ReadMemory(intptr_t, uint64_t offset, uint8_t* buffer, uint32_t length, void* context);

    bool m_bValid = false;
    bool m_bHasVideo = false;
    bool m_bHasAudio = false;
    CSplitFile m_file;
    std::span<const uint8_t> m_memory;
    intptr_t m_hParser = 0;
    int32_t m_nStreamType = -1;
    int64_t m_nDuration = 0;
    RtavAudioInfo m_audioInfo{};
    RtavVideoInfo m_videoInfo{};
    std::vector<uint8_t> m_sequenceHeader;
};

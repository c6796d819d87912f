// The program stream of `rtav record DEST -`: standard input handed to the library's host source
// as it comes (the library reads the stream's properties from its head), counted for the
// progress display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtav/rtav.h"

namespace rtavtool {

class StandardInput {
public:
    StandardInput();
    StandardInput(const StandardInput&) = delete;
    StandardInput& operator=(const StandardInput&) = delete;

    // The record of RTAV_SOURCE_PS_CALLBACK reading this object, the properties left to the library.
    RtavPsCallbackSource Record();
    uint64_t BytesRead() const { return m_bytesRead; }
    // The video's pictures per second, from the first sequence header read; 0 before.
    double FrameRate() const { return m_frameRate; }
    // Why reading failed (the system's text), empty when it did not.
    const std::string& Failure() const { return m_failure; }

private:
    static int RTAV_CALL Read(RtavSourceData* data);
    int Next(RtavSourceData& data);
    void LookForFrameRate(size_t length);

    std::vector<uint8_t> m_buffer;
    std::vector<uint8_t> m_start;  // the first bytes, kept until they show a sequence header
    uint64_t m_bytesRead = 0;
    double m_frameRate = 0;
    std::string m_failure;
};

}  // namespace rtavtool

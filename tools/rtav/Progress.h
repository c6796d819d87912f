// What `rtav record` shows while the library writes: a bar redrawn in place on a terminal,
// a few plain lines otherwise, nothing with --quiet.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rtav/rtav.h"

namespace rtavtool {

enum class ProgressStyle { Bar, Lines, Quiet };

// What the display knows of a source before it is written.
struct SourceExpectation {
    SourceExpectation() = default;
    SourceExpectation(uint64_t estimate) : pictures(estimate) {}
    SourceExpectation(std::nullopt_t) {}
    SourceExpectation(std::optional<uint64_t> estimate) : pictures(estimate) {}

    std::optional<uint64_t> pictures;  // the estimated total; nullopt when unknown
    // A source of unknown length (standard input): the bytes read of it so far and its video's
    // pictures per second (0 while unknown), for the bytes and the time recorded.
    std::function<uint64_t()> bytesRead;
    std::function<double()> frameRate;
};

class ProgressReporter {
public:
    using Clock = std::function<double()>;  // seconds from any fixed point

    // expected: per source of the job, in order.
    ProgressReporter(ProgressStyle style, std::FILE* out, std::vector<SourceExpectation> expected, Clock clock);

    void Report(const RtavProgress& progress);
    // Ends the bar's line once the write has returned (after a failure, mid-VOB).
    void Finish();

    // The bar's text for the VOB being written (without the carriage return), for the tests.
    std::string BarText() const;

private:
    void StartVob(int libraryVobNumber);
    // complete: the VOB was written to its end (another began, or the write moved on).
    void EndVob(bool complete);
    void Line(const std::string& text);
    void Redraw();
    double PictureRate() const;
    // What is known of the source being written; nothing before the first VOB.
    const SourceExpectation* Expected() const;
    // The estimate for the VOB being written; 0 when unknown.
    uint64_t ExpectedPictures() const;
    // ", 12.3 MB read, 0:41 recorded" for a source of unknown length; empty for others.
    std::string ReadSoFar() const;

    ProgressStyle m_style;
    std::FILE* m_out;
    std::vector<SourceExpectation> m_expected;
    Clock m_clock;

    int m_libraryVob = 0;  // the library's number of the VOB being written; 0 before the first
    size_t m_jobIndex = 0; // its position in the job, 1-based
    uint64_t m_pictures = 0;
    double m_vobStart = 0;
    double m_lastDraw = -1;
    double m_lastLine = 0;
    int m_phase = -1;
    bool m_barShown = false;
};

}  // namespace rtavtool

#include "Progress.h"

#include <algorithm>
#include <cmath>

namespace rtavtool {

namespace {

constexpr double kRedrawInterval = 0.1;   // seconds between bar redraws
constexpr double kLineInterval = 10.0;    // seconds between plain progress lines
constexpr double kRateWarmUp = 0.5;       // seconds before a picture rate means anything
constexpr int kBarWidth = 24;

std::string Duration(double seconds)
{
    const auto whole = static_cast<long long>(std::llround(std::max(seconds, 0.0)));
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::string Pictures(uint64_t count) { return count == 1 ? " picture" : " pictures"; }

}  // namespace

ProgressReporter::ProgressReporter(ProgressStyle style, std::FILE* out, std::vector<SourceExpectation> expected,
                                   Clock clock)
    : m_style(style), m_out(out), m_expected(std::move(expected)), m_clock(std::move(clock))
{
}

void ProgressReporter::Report(const RtavProgress& progress)
{
    if (m_style == ProgressStyle::Quiet)
        return;
    if (progress.phase != m_phase && progress.phase != RTAV_PHASE_MULTIPLEX) {
        EndVob(true);
        Line(progress.phase == RTAV_PHASE_READ ? "reading the recording already there"
                                               : "writing the management information");
    }
    m_phase = progress.phase;
    if (progress.phase != RTAV_PHASE_MULTIPLEX)
        return;
    if (progress.vobNumber != m_libraryVob)
        StartVob(progress.vobNumber);
    m_pictures = static_cast<uint64_t>(std::max(progress.count, 0));
    const double now = m_clock();
    if (m_style == ProgressStyle::Bar && now - m_lastDraw >= kRedrawInterval)
        Redraw();
    if (m_style == ProgressStyle::Lines && now - m_lastLine >= kLineInterval) {
        m_lastLine = now;
        Line(BarText());
    }
}

void ProgressReporter::StartVob(int libraryVobNumber)
{
    EndVob(true);
    m_libraryVob = libraryVobNumber;
    ++m_jobIndex;
    m_pictures = 0;
    m_vobStart = m_lastLine = m_clock();
    m_lastDraw = -1;
    if (m_style == ProgressStyle::Lines)
        Line("VOB " + std::to_string(m_jobIndex) + " of " + std::to_string(m_expected.size()) + ": started");
}

void ProgressReporter::EndVob(bool complete)
{
    if (m_libraryVob == 0)
        return;
    // The last report of a finished VOB counts the end-of-stream answer too.
    if (complete && m_pictures > 0)
        --m_pictures;
    if (m_style == ProgressStyle::Bar)
        Redraw();
    else
        Line("VOB " + std::to_string(m_jobIndex) + " of " + std::to_string(m_expected.size()) + ": " +
             std::to_string(m_pictures) + Pictures(m_pictures) + ReadSoFar() + " in " +
             Duration(m_clock() - m_vobStart));
    m_libraryVob = 0;
}

void ProgressReporter::Finish()
{
    if (m_style == ProgressStyle::Quiet)
        return;
    EndVob(false);
    if (m_barShown)
        std::fputs("\n", m_out);
    m_barShown = false;
    std::fflush(m_out);
}

void ProgressReporter::Line(const std::string& text)
{
    if (m_barShown)
        std::fputs("\n", m_out);
    m_barShown = false;
    std::fprintf(m_out, "%s\n", text.c_str());
    std::fflush(m_out);
}

void ProgressReporter::Redraw()
{
    m_lastDraw = m_clock();
    std::fprintf(m_out, "\r%s\x1b[K", BarText().c_str());
    std::fflush(m_out);
    m_barShown = true;
}

double ProgressReporter::PictureRate() const
{
    const double elapsed = m_clock() - m_vobStart;
    return elapsed >= kRateWarmUp ? static_cast<double>(m_pictures) / elapsed : 0;
}

std::string ProgressReporter::BarText() const
{
    std::string text = "VOB " + std::to_string(m_jobIndex) + " of " + std::to_string(m_expected.size());
    const uint64_t expected = ExpectedPictures();
    if (expected > 0) {
        const double done = std::min(1.0, static_cast<double>(m_pictures) / static_cast<double>(expected));
        const int filled = static_cast<int>(done * kBarWidth);
        text += " [" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] " +
                std::to_string(static_cast<int>(done * 100)) + "%";
    }
    text += " " + std::to_string(m_pictures) + (expected > 0 ? "/" + std::to_string(expected) : "") +
            Pictures(expected > 0 ? expected : m_pictures) + ReadSoFar();
    const double rate = PictureRate();
    if (rate > 0) {
        char rateText[32];
        std::snprintf(rateText, sizeof rateText, " %.1f pictures/s", rate);
        text += rateText;
        if (expected > m_pictures)
            text += " " + Duration(static_cast<double>(expected - m_pictures) / rate) + " left";
    }
    return text;
}

const SourceExpectation* ProgressReporter::Expected() const
{
    return m_jobIndex < 1 || m_jobIndex > m_expected.size() ? nullptr : &m_expected[m_jobIndex - 1];
}

uint64_t ProgressReporter::ExpectedPictures() const
{
    const SourceExpectation* expected = Expected();
    return expected ? expected->pictures.value_or(0) : 0;
}

std::string ProgressReporter::ReadSoFar() const
{
    const SourceExpectation* expected = Expected();
    if (!expected || !expected->bytesRead)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, ", %.1f MB read", static_cast<double>(expected->bytesRead()) / 1e6);
    const double rate = expected->frameRate ? expected->frameRate() : 0;
    return rate > 0 ? text + (", " + Duration(static_cast<double>(m_pictures) / rate) + " recorded") : text;
}

}  // namespace rtavtool

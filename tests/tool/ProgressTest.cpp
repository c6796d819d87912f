// The record progress display, driven by progress reports and a clock the test moves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Progress.h"

namespace rtavtool {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Collects what the reporter writes.
class Capture {
public:
    Capture() : m_file(open_memstream(&m_buffer, &m_size)) {}
    ~Capture()
    {
        std::fclose(m_file);
        std::free(m_buffer);
    }
    std::FILE* file() { return m_file; }
    std::string text()
    {
        std::fflush(m_file);
        return std::string(m_buffer, m_size);
    }

private:
    char* m_buffer = nullptr;
    size_t m_size = 0;
    std::FILE* m_file;
};

struct Session {
    double now = 100;
    Capture out;
    ProgressReporter reporter;

    Session(ProgressStyle style, std::vector<SourceExpectation> expected)
        : reporter(style, out.file(), std::move(expected), [this] { return now; })
    {
    }
    void Multiplex(int vob, int count) { reporter.Report({0, RTAV_PHASE_MULTIPLEX, vob, count}); }
    void Phase(int phase) { reporter.Report({0, phase, 0, 0}); }
};

TEST(Progress, BarShowsVobPicturesRateAndTimeLeft)
{
    // The library numbers VOBs after those already recorded; the bar counts the job's own.
    Session run(ProgressStyle::Bar, {60, std::nullopt});
    run.Multiplex(4, 1);
    EXPECT_EQ(run.reporter.BarText(), "VOB 1 of 2 [------------------------] 1% 1/60 pictures");
    run.now += 1;
    run.Multiplex(4, 30);
    EXPECT_EQ(run.reporter.BarText(), "VOB 1 of 2 [############------------] 50% 30/60 pictures 30.0 pictures/s 0:01 left");
    run.now += 1;
    run.Multiplex(4, 75);  // the estimate was short
    EXPECT_EQ(run.reporter.BarText(), "VOB 1 of 2 [########################] 100% 75/60 pictures 37.5 pictures/s");
    run.Multiplex(5, 1);
    run.now += 2;
    run.Multiplex(5, 50);
    EXPECT_EQ(run.reporter.BarText(), "VOB 2 of 2 50 pictures 25.0 pictures/s");
}

// Standard input has no length to estimate: the bar counts the bytes read and the time recorded,
// the latter once the video's frame rate is known.
TEST(Progress, BarOfAStreamOfUnknownLengthShowsBytesAndTimeRecorded)
{
    uint64_t bytes = 0;
    double frameRate = 0;
    SourceExpectation piped;
    piped.bytesRead = [&] { return bytes; };
    piped.frameRate = [&] { return frameRate; };
    Session run(ProgressStyle::Bar, {piped});
    bytes = 260'000;
    run.Multiplex(1, 1);
    EXPECT_EQ(run.reporter.BarText(), "VOB 1 of 1 1 picture, 0.3 MB read");
    bytes = 12'345'678, frameRate = 25;
    run.now += 2;
    run.Multiplex(1, 1500);
    EXPECT_EQ(run.reporter.BarText(), "VOB 1 of 1 1500 pictures, 12.3 MB read, 1:00 recorded 750.0 pictures/s");
}

TEST(Progress, BarRedrawsOneLineThenEndsIt)
{
    Session run(ProgressStyle::Bar, {10});
    for (int count = 1; count <= 10; ++count) {
        run.now += 0.2;
        run.Multiplex(1, count);
    }
    run.Phase(RTAV_PHASE_WRITE);
    run.reporter.Finish();
    const std::string text = run.out.text();
    EXPECT_THAT(text, HasSubstr("\rVOB 1 of 1 [#"));
    EXPECT_THAT(text, HasSubstr("10/10 pictures"));
    EXPECT_THAT(text, HasSubstr("\x1b[K\nwriting the management information\n"));
    EXPECT_EQ(text.back(), '\n');
    // Redraws are limited by time: reports closer than a tenth of a second draw nothing new.
    Session fast(ProgressStyle::Bar, {1000});
    for (int count = 1; count <= 100; ++count)
        fast.Multiplex(1, count);
    EXPECT_EQ(fast.out.text(), "\rVOB 1 of 1 [------------------------] 0% 1/1000 pictures\x1b[K");
}

TEST(Progress, PlainLinesForALogFile)
{
    Session run(ProgressStyle::Lines, {60, 60});
    run.Phase(RTAV_PHASE_READ);
    run.Multiplex(3, 1);
    run.now += 2;
    run.Multiplex(3, 60);
    run.Multiplex(4, 1);
    run.now += 12;
    run.Multiplex(4, 40);
    run.Phase(RTAV_PHASE_WRITE);
    run.reporter.Finish();
    EXPECT_EQ(run.out.text(),
              "reading the recording already there\n"
              "VOB 1 of 2: started\n"
              "VOB 1 of 2: 59 pictures in 0:02\n"
              "VOB 2 of 2: started\n"
              "VOB 2 of 2 [################--------] 66% 40/60 pictures 3.3 pictures/s 0:06 left\n"
              "VOB 2 of 2: 39 pictures in 0:12\n"
              "writing the management information\n");
    EXPECT_THAT(run.out.text(), Not(HasSubstr("\r")));
}

TEST(Progress, QuietWritesNothing)
{
    Session run(ProgressStyle::Quiet, {60});
    run.Phase(RTAV_PHASE_READ);
    run.Multiplex(1, 60);
    run.Phase(RTAV_PHASE_WRITE);
    run.reporter.Finish();
    EXPECT_EQ(run.out.text(), "");
}

}  // namespace
}  // namespace rtavtool

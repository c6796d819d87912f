#include <gtest/gtest.h>

#include <vector>

#include "io/ProgressCallback.h"

namespace {

std::vector<RtavProgress> g_seen;
int g_answer = 1;

int RTAV_CALL Record(const RtavProgress* progress)
{
    g_seen.push_back(*progress);
    return g_answer;
}

TEST(Progress, WithoutHostFunctionNeverAborts)
{
    CBrisolProgressCallback progress(nullptr, 5);
    for (int phase : {RTAV_PHASE_READ, RTAV_PHASE_MULTIPLEX, RTAV_PHASE_WRITE}) {
        progress.SetPhase(phase);
        EXPECT_EQ(progress.Report(0), 1);
    }
}

TEST(Progress, ReportsPhaseVobAndCount)
{
    g_seen.clear();
    g_answer = 1;
    CBrisolProgressCallback progress(&Record, 1234);
    progress.SetPhase(RTAV_PHASE_READ);
    progress.Report(0);
    progress.SetPhase(RTAV_PHASE_MULTIPLEX);
    progress.SetVobNumber(3);
    progress.Report(1);
    progress.Report(2);
    progress.SetPhase(RTAV_PHASE_WRITE);
    g_answer = 0;
    EXPECT_EQ(progress.Report(0), 0);  // the host's answer is passed on unchanged

    ASSERT_EQ(g_seen.size(), 4u);
    const int expected[4][3] = {{1, 0, 0}, {0, 3, 1}, {0, 3, 2}, {2, 0, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(g_seen[i].value, 1234);
        EXPECT_EQ(g_seen[i].phase, expected[i][0]) << i;
        EXPECT_EQ(g_seen[i].vobNumber, expected[i][1]) << i;
        EXPECT_EQ(g_seen[i].count, expected[i][2]) << i;
    }
}

TEST(Progress, PhaseZeroClearsTheCount)
{
    CBrisolProgressCallback progress(nullptr, 0);
    progress.SetPhase(RTAV_PHASE_MULTIPLEX);
    progress.Report(9);
    progress.SetPhase(RTAV_PHASE_MULTIPLEX);
    EXPECT_EQ(progress.Progress().count, 0);
}

}  // namespace

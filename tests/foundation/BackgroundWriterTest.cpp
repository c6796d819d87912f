// The background writer: the runs reach the output whole, in order and uncopied; the caller
// never gets more than `depth` runs ahead of the output; a failure stops the writing and is
// raised to the caller; destroying the writer ends its writing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "io/BackgroundWriter.h"
#include "platform/Win32Exception.h"

namespace {

constexpr size_t kRunSize = 1000;

// Records what it is given; each write takes a while, so that a caller that did not wait for
// room would run ahead. Writes can fail, come up short or wait for a gate to open.
class SlowOutput : public COutputStream {
public:
    size_t Write(const void* buffer, size_t n) override
    {
        {
            std::unique_lock lock(m_lock);
            ++begun;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return open; });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (begun == failAt)
            RaiseError(112u);
        if (begun == shortAt)
            --n;
        addresses.push_back(buffer);
        const auto* p = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + n);
        ++written;
        return n;
    }
    void Flush() override {}
    bool Close() override { return true; }

    void WaitUntilBegun(int count)
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return begun >= count; });
    }
    void Open()
    {
        std::lock_guard lock(m_lock);
        open = true;
        m_changed.notify_all();
    }

    int failAt = -1;
    int shortAt = -1;
    bool open = true;
    int begun = 0;
    std::atomic<int> written{0};
    std::vector<const void*> addresses;
    std::vector<uint8_t> bytes;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
};

// Runs of distinct bytes, one buffer each.
std::vector<std::vector<uint8_t>> Runs(int count)
{
    std::vector<std::vector<uint8_t>> runs;
    for (int i = 0; i < count; ++i)
        runs.emplace_back(kRunSize, static_cast<uint8_t>(i + 1));
    return runs;
}

uint32_t CodeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        return CodeOfCurrentException(1);
    }
    return 0;
}

TEST(BackgroundWriter, WritesEveryRunInOrderFromTheCallersMemory)
{
    const auto runs = Runs(20);
    SlowOutput output;
    {
        CBackgroundWriter writer(output, 3);
        for (const auto& run : runs)
            writer.Hand(run.data(), run.size());
        writer.Finish();
        EXPECT_EQ(output.written, 20) << "Finish waits for every write";
    }
    ASSERT_EQ(output.addresses.size(), runs.size());
    std::vector<uint8_t> expected;
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(output.addresses[i], runs[i].data()) << "run " << i << " was copied";
        expected.insert(expected.end(), runs[i].begin(), runs[i].end());
    }
    EXPECT_EQ(output.bytes, expected);
}

TEST(BackgroundWriter, AHandOverWaitsUntilNoMoreThanDepthRunsAreUnwritten)
{
    for (const size_t depth : {1, 2, 4}) {
        const auto runs = Runs(16);
        SlowOutput output;
        CBackgroundWriter writer(output, depth);
        for (size_t i = 0; i < runs.size(); ++i) {
            writer.Hand(runs[i].data(), runs[i].size());
            // Run i - depth may be reused now: it must be written.
            EXPECT_GE(output.written + static_cast<int>(depth), static_cast<int>(i) + 1)
                << "depth " << depth << ", run " << i;
        }
        writer.Finish();
    }
}

TEST(BackgroundWriter, AFailureStopsTheWritingAndIsRaisedToTheCaller)
{
    struct Case {
        const char* name;
        int failAt, shortAt;
        uint32_t expected;  // 1: an error of no code of ours
    };
    const Case cases[] = {{"disk full", 2, -1, 112u}, {"short write", -1, 2, 1u}};
    for (const Case& c : cases) {
        const auto runs = Runs(8);
        SlowOutput output;
        output.failAt = c.failAt;
        output.shortAt = c.shortAt;
        CBackgroundWriter writer(output, 3);
        uint32_t handCode = 0;
        size_t handed = 0;
        while (handed < runs.size() && (handCode = CodeOf([&] { writer.Hand(runs[handed].data(), kRunSize); })) == 0)
            ++handed;
        EXPECT_LT(handed, runs.size()) << c.name << ": the failure reaches a later hand-over";
        EXPECT_EQ(handCode, c.expected) << c.name;
        EXPECT_EQ(CodeOf([&] { writer.Finish(); }), c.expected) << c.name;
        EXPECT_EQ(output.begun, 2) << c.name << ": nothing is written after the failure";
    }
}

TEST(BackgroundWriter, AFailureOfTheLastRunIsRaisedByFinish)
{
    const auto runs = Runs(3);
    SlowOutput output;
    output.failAt = 3;
    CBackgroundWriter writer(output, 4);
    for (const auto& run : runs)
        writer.Hand(run.data(), run.size());
    EXPECT_EQ(CodeOf([&] { writer.Finish(); }), 112u);
}

// A failed pass ends its writer before the recording is cut back: the write under way ends, and
// nothing handed over behind it reaches the output.
TEST(BackgroundWriter, DestroyingItWaitsForTheWriteUnderWayAndDropsTheRest)
{
    const auto runs = Runs(3);
    SlowOutput output;
    output.open = false;
    std::thread opener;
    {
        CBackgroundWriter writer(output, 3);
        for (const auto& run : runs)
            writer.Hand(run.data(), run.size());
        output.WaitUntilBegun(1);
        opener = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            output.Open();
        });
    }
    EXPECT_EQ(output.written, 1) << "the destructor returned before the write under way ended";
    opener.join();
    EXPECT_EQ(output.begun, 1);
}

}  // namespace

#include <gtest/gtest.h>

#include <functional>

#include "mux/PumpMuxInput.h"

namespace {

int g_destroyed = 0;

class CountedUnit : public CAccessUnit {
public:
    CountedUnit(const uint8_t* data, uint32_t length) : CAccessUnit(data, length) {}
    ~CountedUnit() override { ++g_destroyed; }
};

// A pump that runs one step of a script per call.
class ScriptedPump : public IStreamPump {
public:
    int Pump() override
    {
        ++calls;
        return step ? step(calls) : 0;
    }
    std::function<int(int)> step;
    int calls = 0;
};

TEST(PumpMuxInput, PumpsUntilAUnitArrivesAndKeepsItUntilTheNextRequest)
{
    g_destroyed = 0;
    ScriptedPump pump;
    CPumpMuxInput input(&pump);
    const uint8_t bytes[] = {1, 2, 3};
    pump.step = [&](int call) {
        if (call == 2 || call == 3) {
            CountedUnit* unit = new CountedUnit(bytes, 3);
            unit->m_nPts = call;
            input.Consumer().PutAu(unit);
            unit->Release();  // the provider's reference
        }
        if (call == 4)
            input.Consumer().EndOfStream(false);
        return 1;
    };
    _tagMuxAccessUnit record{};
    ASSERT_TRUE(input.GetNext(&record));
    EXPECT_EQ(pump.calls, 2);
    EXPECT_EQ(record.length, 3u);
    EXPECT_EQ(record.pts, 2);
    EXPECT_EQ(record.data[2], 3);
    EXPECT_EQ(g_destroyed, 0);  // held for the component

    ASSERT_TRUE(input.GetNext(&record));
    EXPECT_EQ(record.pts, 3);
    EXPECT_EQ(g_destroyed, 1);

    // The end: a zeroed record, and the last unit let go.
    ASSERT_TRUE(input.GetNext(&record));
    EXPECT_EQ(record.data, nullptr);
    EXPECT_EQ(record.length, 0u);
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_TRUE(input.GetNext(&record));
    EXPECT_EQ(pump.calls, 4);
}

TEST(PumpMuxInput, APumpThatCannotDeliverFailsTheRequest)
{
    ScriptedPump pump;
    CPumpMuxInput input(&pump);
    _tagMuxAccessUnit record{};
    record.length = 99;
    EXPECT_FALSE(input.GetNext(&record));
    EXPECT_EQ(record.length, 0u);
}

TEST(PumpMuxInput, AnAbortedStreamEnds)
{
    ScriptedPump pump;
    CPumpMuxInput input(&pump);
    input.Consumer().EndOfStream(true);
    _tagMuxAccessUnit record{};
    EXPECT_TRUE(input.GetNext(&record));
    EXPECT_EQ(record.data, nullptr);
    EXPECT_EQ(pump.calls, 0);
}

TEST(PumpMuxInput, ReleasesTheHeldUnitWhenDestroyed)
{
    g_destroyed = 0;
    ScriptedPump pump;
    {
        CPumpMuxInput input(&pump);
        const uint8_t byte = 7;
        CountedUnit* unit = new CountedUnit(&byte, 1);
        input.Consumer().PutAu(unit);
        unit->Release();
        _tagMuxAccessUnit record{};
        ASSERT_TRUE(input.GetNext(&record));
        EXPECT_EQ(g_destroyed, 0);
    }
    EXPECT_EQ(g_destroyed, 1);
}

}  // namespace

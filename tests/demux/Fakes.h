// Recording stand-ins for a stream's receiver and an access-unit provider.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "es/IAuProvider.h"

// The fakes copy what the code under test hands them into vectors of Delivery and append one word
// to a string for each end or abort, so a test can compare a whole run with one expected value.
// The defaulted equality covers the bytes and both time stamps.
struct Delivery {
    std::vector<uint8_t> bytes;
    int64_t pts;
    int64_t dts;
    friend bool operator==(const Delivery&, const Delivery&) = default;
};

class CFakeDemuxOutput : public IDemuxOutput {
public:
    int OnData(const uint8_t* data, uint32_t length, int64_t pts, int64_t dts) override
    {
        // Thrown before anything is recorded, so a failing call leaves deliveries as it was.
        if (failOnData)
            throw std::runtime_error("receiver failed");
        deliveries.push_back({{data, data + length}, pts, dts});
        return 1;
    }
    void OnEndOfStream() override { events += "end;"; }
    void OnAbort() override { events += "abort;"; }

    std::vector<Delivery> deliveries;
    std::string events;
    bool failOnData = false;
};

class CFakeAuProvider : public IAuProvider {
public:
    int PutData(const uint8_t* data, uint32_t length, int64_t pts, int64_t dts) override
    {
        blocks.push_back({{data, data + length}, pts, dts});
        return 1;
    }
    // Appending keeps order and repeats: a stream ended twice would show as "end;end;".
    void EndOfStream(bool abort) override { events += abort ? "abort;" : "end;"; }
    void Reset() override {}
    IDemuxOutput* GetDemuxOutput() override { return nullptr; }
    void SetConsumer(CAuConsumer*) override {}
    CAuConsumer* GetConsumer() override { return nullptr; }
    void SetStartTime(int64_t) override {}
    void SetMaster(CAuProvider*) override {}

    std::vector<Delivery> blocks;
    std::string events;
};

// The interfaces between the demultiplexer, the access-unit providers and their consumers.
#pragma once

#include <cstdint>

// "No time stamp" for every signed 64-bit media time.
constexpr int64_t kNoTimeStamp = INT64_MAX;

class CAuConsumer;
class CAuProvider;

// How the demultiplexer hands one stream's payload to its receiver (time stamps in 90 kHz).
class IDemuxOutput {
public:
    virtual int OnData(const uint8_t* data, uint32_t length, int64_t pts, int64_t dts) = 0;
    virtual void OnEndOfStream() = 0;
    virtual void OnAbort() = 0;
    virtual ~IDemuxOutput() = default;
};

// Turns blocks of one elementary stream into access units (time stamps in 27 MHz ticks).
class IAuProvider {
public:
    virtual ~IAuProvider() = default;
    virtual int PutData(const uint8_t* data, uint32_t length, int64_t pts, int64_t dts) = 0;
    virtual void EndOfStream(bool abort) = 0;
    virtual void Reset() = 0;
    virtual IDemuxOutput* GetDemuxOutput() = 0;
    virtual void SetConsumer(CAuConsumer* consumer) = 0;
    virtual CAuConsumer* GetConsumer() = 0;
    virtual void SetStartTime(int64_t startTime) = 0;
    virtual void SetMaster(CAuProvider* master) = 0;
};

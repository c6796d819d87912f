// The streaming program-stream demultiplexer: bytes in, one PES packet at a time out. A packet
// cut by the end of a block is kept and completed by the next block; damaged bytes are skipped
// up to the next possible unit start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PsPacket.h"

namespace quessa {

class IPesSink {
public:
    virtual void OnPes(const PsUnit& unit) = 0;
    virtual ~IPesSink() = default;
};

class CPsDemuxer {
public:
    explicit CPsDemuxer(IPesSink& sink) : m_sink(sink) {}

    void Demux(const uint8_t* data, size_t size);
    // Drops a kept incomplete unit (the next data starts afresh).
    void Reset() { m_carry.clear(); }

private:
    void CompleteCarried(const uint8_t*& data, size_t& size);
    void Deliver(const PsUnit& unit);

    IPesSink& m_sink;
    std::vector<uint8_t> m_carry;  // the start of an incomplete unit
};

}  // namespace quessa

// Moves the next block of source data to where it is analysed.
#pragma once

#include <cstddef>
#include <cstdint>

class IStreamPump {
public:
    virtual ~IStreamPump() = default;
    // Non-zero while the pump works; 0 when it cannot deliver.
    virtual int Pump() = 0;
    // Source bytes moved so far: reading shows as work done also where it completes no unit.
    uint64_t BytesMoved() const { return m_nBytesMoved; }

protected:
    void CountMoved(size_t n) { m_nBytesMoved += n; }

private:
    uint64_t m_nBytesMoved = 0;
};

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
    // Pumps `other` on this pump's behalf: what it moves counts as moved here.
    int PumpThrough(IStreamPump& other)
    {
        const uint64_t before = other.BytesMoved();
        const int result = other.Pump();
        CountMoved(other.BytesMoved() - before);
        return result;
    }

private:
    uint64_t m_nBytesMoved = 0;
};

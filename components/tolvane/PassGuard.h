// The bound of what one pass may write: every pack of a sound pass carries input, but for the
// few that a unit's end, a VOBU's start or a stream's end leaves part empty. A pass that writes
// far more packs than its input can fill has a fault of its own (it writes padding or empty
// packets without end); the guard stops it long before a disk is full.
#pragma once

#include <cstdint>

class CPassGuard {
public:
    // Each unit taken from an input widens the bound by twice the packs it can need: its bytes
    // in packs that carry at least `packPayload` of them, the pack its end leaves part empty, an
    // RDI pack, and one for a prefix that does not share a packet with what came before.
    void Admit(uint32_t unitBytes, uint32_t packPayload)
    {
        m_nAllowed += 2 * (uint64_t{unitBytes} / (packPayload ? packPayload : 1) + kPacksAroundUnit);
    }

    // False once the packs written pass the bound.
    bool Allows(uint64_t packsWritten) const { return packsWritten <= m_nAllowed; }
    uint64_t Allowed() const { return m_nAllowed; }

    static constexpr uint64_t kPacksAroundUnit = 4;
    // Packs before any unit: the first RDI pack and room for a pass of ended streams.
    static constexpr uint64_t kSlack = 64;

private:
    uint64_t m_nAllowed = kSlack;
};

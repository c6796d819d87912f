// When a decoder takes an audio frame that is written without a time stamp of its own: when the
// frames before it end, counted in samples from the last frame that carried one. A frame's own
// time can differ from that (sources joined without a gap, an encoder whose frames overlap, a
// stretch of silence left out), and the decoder buffer empties at the decoder's times, not the
// source's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "PackFields.h"

class CFrameClock {
public:
    static constexpr int64_t kUnknown = std::numeric_limits<int64_t>::max();

    // A frame that carries its time stamp begins at `time`.
    void Restart(int64_t time)
    {
        m_nFrom = time;
        m_nSamples = 0;
    }

    // When the next frame begins if it carries none: kUnknown before the first time stamp and
    // after a frame whose length is not known.
    int64_t Next() const
    {
        if (m_nFrom == kUnknown || m_nSamples == 0)
            return m_nFrom;
        return m_nFrom + static_cast<int64_t>(m_nSamples * Ps::kClock / std::max<uint32_t>(m_nRate, 1));
    }

    // The frame that begins now holds `samples` at `rate` Hz; 0 for a frame that cannot be read.
    // The count goes on from the frames before it: a change of rate restarts it where they end.
    void Count(uint32_t samples, uint32_t rate)
    {
        if (samples == 0 || rate == 0) {
            m_nFrom = kUnknown;
            return;
        }
        if (rate != m_nRate)
            Restart(Next());
        m_nRate = rate;
        m_nSamples += samples;
    }

private:
    int64_t m_nFrom = kUnknown;
    uint64_t m_nSamples = 0;
    uint32_t m_nRate = 0;
};

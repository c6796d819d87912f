// The system target decoder's input buffer of one elementary stream: bytes enter when their pack
// arrives and leave at their unit's decoding time. The multiplexer schedules by asking it
// questions; the structural checker replays written streams through a model of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>

class CDecoderBuffer {
public:
    static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

    explicit CDecoderBuffer(uint32_t size) : m_nSize(size) {}

    // Removal times never go backwards: a unit can leave no earlier than the one before it.
    void push(uint32_t bytes, int64_t removalTime)
    {
        if (!m_entries.empty() && removalTime <= m_entries.back().removalTime)
            m_entries.back().bytes += bytes;
        else
            m_entries.push_back({bytes, removalTime});
        m_nFullness += bytes;
    }

    // Removes everything whose time has come by `scr`.
    void drain(int64_t scr)
    {
        while (!m_entries.empty() && m_entries.front().removalTime <= scr) {
            m_nFullness -= m_entries.front().bytes;
            m_entries.pop_front();
        }
    }

    uint64_t freeSpace() const { return m_nFullness < m_nSize ? m_nSize - m_nFullness : 0; }
    bool overflowed() const { return m_nFullness > m_nSize; }
    uint64_t fullness() const { return m_nFullness; }
    uint32_t size() const { return m_nSize; }
    int64_t nextRemoval() const { return m_entries.empty() ? kNever : m_entries.front().removalTime; }

private:
    struct Entry {
        uint64_t bytes;
        int64_t removalTime;
    };
    std::deque<Entry> m_entries;
    uint64_t m_nFullness = 0;
    uint32_t m_nSize;
};

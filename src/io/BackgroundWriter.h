// Writes runs of bytes to an output stream on a thread of its own, in the order they are handed
// over, while the caller goes on producing the next ones. The bytes are not copied: the caller
// keeps a run's memory as it is until the writer is done with it, which it is once `depth` more
// runs have been handed over (each hand-over waits for room), or after Finish.
//
// The first failure of a write stops the writing: the runs behind it are dropped, and the
// failure is raised at the next hand-over or by Finish. Destroying the writer drops what it has
// not begun to write and waits for the write under way, so that nothing reaches the output
// afterwards (a failed recording is cut back only once its writes have ended).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "io/OutputStream.h"

class CBackgroundWriter {
public:
    // `depth`: the runs that may be handed over and not yet written, at least 1. The output is
    // used on the writer's thread only, until the writer is destroyed.
    CBackgroundWriter(COutputStream& output, size_t depth);
    ~CBackgroundWriter();
    CBackgroundWriter(const CBackgroundWriter&) = delete;
    CBackgroundWriter& operator=(const CBackgroundWriter&) = delete;

    // Queues the n bytes at `data`, waiting while `depth` runs are queued or being written;
    // raises the failure of an earlier write instead (and queues nothing).
    void Hand(const void* data, size_t n);
    // Waits until every run handed over is written; raises the failure of a write.
    void Finish();

private:
    struct Run {
        const void* data;
        size_t length;
    };

    void Work();
    // Writes one run; its failure, or null.
    std::exception_ptr Write(const Run& run) noexcept;
    size_t Outstanding() const { return m_runs.size() + (m_bWriting ? 1 : 0); }

    COutputStream& m_output;
    const size_t m_nDepth;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Run> m_runs;       // handed over, not yet begun
    bool m_bWriting = false;      // a run is being written
    bool m_bStopping = false;
    std::exception_ptr m_error;   // the first failure
    std::thread m_thread;         // started last, once the rest is in place
};

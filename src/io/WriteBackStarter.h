// Starts the write-back of a file's written bytes on a thread of its own (File::StartWriteBack),
// so that the thread that writes them only writes: handing the pages to the device took about a
// fifth of that thread's time. The starts lag behind the writes: a range is started once
// kBatch bytes are written behind the last one, which keeps the wake-ups few; what is left when
// the starter ends waits for the file's Flush, as it would have in part anyway.
//
// Nothing here can fail once the thread runs: a start that goes wrong leaves the bytes to Flush,
// which reports what goes wrong.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/File.h"

class CWriteBackStarter {
public:
    static constexpr uint64_t kBatch = uint64_t{4} << 20;

    // `file` stays open until the starter is destroyed. Raises std::system_error when no thread
    // is to be had.
    explicit CWriteBackStarter(File& file);
    // Waits for the start under way and starts nothing more.
    ~CWriteBackStarter();
    CWriteBackStarter(const CWriteBackStarter&) = delete;
    CWriteBackStarter& operator=(const CWriteBackStarter&) = delete;

    // The bytes [offset, offset + length) are written.
    void Written(uint64_t offset, uint64_t length);

private:
    void Work();
    bool Ready() const { return m_nEnd - m_nBegin >= kBatch; }

    File& m_file;
    std::mutex m_lock;
    std::condition_variable m_changed;
    uint64_t m_nBegin = 0;     // [m_nBegin, m_nEnd): written, not yet started
    uint64_t m_nEnd = 0;
    bool m_bWaiting = false;   // the thread waits for a range: only then is it woken
    bool m_bStopping = false;
    std::thread m_thread;      // started last, once the rest is in place
};

// The input stream over a split-file set: file-system errors raise CWin32Exception with their
// code; the end of the data is no error. The set's stored last error is raised again here, the
// one seam where a code goes exception -> code -> exception (see es/SplitFile.h).
//
// A thread of the stream's own reads the set ahead, a few large blocks at a time, while the
// caller works on what came before: each block is handed over as it is, never copied on the way.
// A read's failure is raised when the caller gets to where it happened; the end, once reached,
// stays (what a growing set adds later is not read).
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "es/InputStream.h"
#include "es/SplitFile.h"

class CFileInputStream : public CInputStream {
public:
    // Raises the set's error (2 when the named file does not exist).
    explicit CFileInputStream(const std::wstring& path);
    // Reading from byte `from` of the set on.
    CFileInputStream(const std::wstring& path, uint64_t from);
    ~CFileInputStream() override { Close(); }
    CFileInputStream(const CFileInputStream&) = delete;
    CFileInputStream& operator=(const CFileInputStream&) = delete;

    int ReadByte() override;
    size_t Borrow(const uint8_t*& data, size_t n) override;
    // Stops the reading ahead and closes the set.
    void Close() override;
    // The bytes handed out so far, from the start of the set.
    uint64_t Position() const { return m_nPosition; }

    static constexpr size_t kBlockSize = 512 * 1024;
    static constexpr size_t kBlocks = 4;

private:
    struct Block {
        std::unique_ptr<uint8_t[]> bytes;
        size_t length = 0;   // 0: the end of the data
        uint32_t error = 0;  // the code of the read that failed here
    };

    void Open(const std::wstring& path);
    // Starts the thread that reads ahead; without one, each block is read when it is needed.
    void StartReading();
    void ReadAhead();
    // Reads the next block of the set into `block`; false once there is no more to read.
    bool ReadBlock(Block& block);
    // Gives the current block back and takes the next one; false at the end of the data.
    bool NextBlock();

    CSplitFile m_file;  // read by the reading thread once it runs
    std::array<Block, kBlocks> m_blocks;
    std::mutex m_lock;
    std::condition_variable m_changed;
    size_t m_nFirstReady = 0;  // the next block to hand over
    size_t m_nReady = 0;       // blocks read and not yet handed over, from m_nFirstReady on
    bool m_bHolding = false;   // the block before m_nFirstReady is the caller's
    bool m_bReadAll = false;   // the reading has reached the end or failed
    bool m_bStopping = false;
    std::thread m_thread;

    // The caller's side.
    const Block* m_pCurrent = nullptr;
    size_t m_nTaken = 0;  // bytes of the current block handed out
    bool m_bEnded = false;
    uint32_t m_dwError = 0;
    uint64_t m_nPosition = 0;
};

// Where the checker's packs come from: bytes in memory, or a file read in pieces of bounded size,
// so that checking a movie file of any length holds only a few pieces of it at a time.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <thread>

#include "PackFields.h"

namespace VroCheck {

class IPackReader {
public:
    virtual ~IPackReader() = default;
    virtual uint64_t Size() const = 0;
    // Up to `length` bytes from `offset`, valid until the next call; fewer only where the bytes
    // end or cannot be read.
    virtual std::span<const uint8_t> Read(uint64_t offset, size_t length) = 0;
    // The most bytes held at once.
    virtual size_t LargestHeld() const = 0;
    // A reader of the same bytes with a position of its own, for a second pass on another thread,
    // its first read expected at `from`.
    virtual std::unique_ptr<IPackReader> Another(uint64_t from) const = 0;
};

class CMemoryPacks : public IPackReader {
public:
    explicit CMemoryPacks(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    uint64_t Size() const override { return m_bytes.size(); }
    std::span<const uint8_t> Read(uint64_t offset, size_t length) override;
    size_t LargestHeld() const override { return 0; }  // the caller's bytes
    std::unique_ptr<IPackReader> Another(uint64_t) const override { return std::make_unique<CMemoryPacks>(m_bytes); }

private:
    std::span<const uint8_t> m_bytes;
};

// A file read forwards by a thread of its own, a few pieces ahead of the caller, so that copying
// the file overlaps checking it. A read elsewhere than where the last one ended starts the
// reading again there.
class CFilePacks : public IPackReader {
public:
    static constexpr size_t kPieces = 4;

    // `pieceSize`: the most bytes one read takes; `from`: where the reading ahead starts.
    CFilePacks(const std::filesystem::path& path, size_t pieceSize, uint64_t from = 0);
    ~CFilePacks() override;
    CFilePacks(const CFilePacks&) = delete;
    CFilePacks& operator=(const CFilePacks&) = delete;

    bool IsOpen() const { return m_file.is_open(); }
    uint64_t Size() const override { return m_nSize; }
    std::span<const uint8_t> Read(uint64_t offset, size_t length) override;
    size_t LargestHeld() const override;
    std::unique_ptr<IPackReader> Another(uint64_t from) const override;

private:
    // Page-aligned: the kernel copies into a buffer that shares the page cache's alignment
    // several times faster.
    static constexpr std::align_val_t kAlignment{4096};
    struct Free {
        void operator()(uint8_t* p) const { ::operator delete[](p, kAlignment); }
    };
    struct Piece {
        enum class State { Free, Reading, Ready } state = State::Free;
        uint64_t offset = 0;
        size_t asked = 0;
        size_t got = 0;
        std::unique_ptr<uint8_t[], Free> buffer;
    };

    void Restart(uint64_t offset);
    bool CanRead() const;
    void Work();

    std::filesystem::path m_path;
    std::ifstream m_file;  // only the reading thread touches it
    uint64_t m_nSize = 0;
    size_t m_nPieceSize;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Piece m_pieces[kPieces];
    std::deque<Piece*> m_order;  // the pieces read or being read, in file order
    uint64_t m_nReadAt = 0;      // where the next piece starts
    bool m_bEnded = false;       // a read came short: nothing after it is read until a restart
    bool m_bStop = false;
    std::thread m_reader;
};

// Hands each whole pack of `whole` bytes of `movie` from `offset` to `pack(bytes, index)`, read in
// pieces of `readSize`: a pack split between two pieces is put together. Returns the bytes read.
template <typename PackFn>
uint64_t ForEachPack(IPackReader& movie, uint64_t offset, uint64_t whole, size_t readSize, PackFn pack)
{
    uint8_t split[Ps::kPackSize];
    size_t splitHas = 0;
    uint64_t done = 0;
    uint64_t index = 0;
    while (done < whole) {
        std::span<const uint8_t> bytes = movie.Read(offset + done, static_cast<size_t>(std::min<uint64_t>(readSize, whole - done)));
        if (bytes.empty())
            break;
        done += bytes.size();
        if (splitHas) {
            const size_t take = std::min(Ps::kPackSize - splitHas, bytes.size());
            std::memcpy(split + splitHas, bytes.data(), take);
            splitHas += take;
            bytes = bytes.subspan(take);
            if (splitHas < Ps::kPackSize)
                continue;
            pack(std::span<const uint8_t>(split), index++);
            splitHas = 0;
        }
        for (; bytes.size() >= Ps::kPackSize; bytes = bytes.subspan(Ps::kPackSize))
            pack(bytes.first(Ps::kPackSize), index++);
        std::memcpy(split, bytes.data(), bytes.size());
        splitHas = bytes.size();
    }
    return done;
}

}  // namespace VroCheck

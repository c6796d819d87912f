// Decodes MPEG audio frames on a thread of its own, up to kDepth frames ahead of their use, so
// that decoding (the costliest step of recording MPEG audio as LPCM) overlaps the reading and
// multiplexing around it. The PCM (16-bit samples, most significant byte first, as LPCM stores
// them) comes back on the caller's thread, in the order the frames went in, each with the tag
// the caller gave its frame. Where no thread can be had, each frame is decoded as it is put.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "es/MpaDecoder.h"

class CAheadDecoder {
public:
    static constexpr size_t kDepth = 32;

    struct Tag {
        int64_t pts = 0;
        int64_t dts = 0;
        int64_t offset = 0;
    };
    using Deliver = std::function<void(const Tag& tag, const uint8_t* pcm, uint32_t bytes)>;

    // The decoder is used on the decoding thread only, until this is destroyed.
    CAheadDecoder(CMpaDecoder& decoder, Deliver deliver);
    ~CAheadDecoder();
    CAheadDecoder(const CAheadDecoder&) = delete;
    CAheadDecoder& operator=(const CAheadDecoder&) = delete;

    // Copies the frame in, to give up to `room` bytes of PCM; first delivers the frames decoded
    // so far, waiting for the decoding to get ahead while kDepth frames are outstanding.
    void Put(const uint8_t* frame, uint32_t length, uint32_t room, const Tag& tag);
    // Delivers every frame put.
    void Flush();
    // Forgets the frames not yet delivered.
    void Drop();

private:
    struct Slot {
        std::vector<uint8_t> frame;
        std::vector<uint8_t> pcm;
        uint32_t got = 0;  // PCM bytes decoded
        Tag tag;
    };

    void Work();
    void Decode(Slot& slot);
    Slot& SlotOf(uint64_t n) { return m_slots[n % kDepth]; }
    // Waits until `decoded` frames are decoded, then delivers every decoded frame.
    void DeliverDecoded(uint64_t decoded);

    CMpaDecoder& m_decoder;
    Deliver m_deliver;
    Slot m_slots[kDepth];
    std::mutex m_lock;
    std::condition_variable m_changed;
    // Counts of frames from the start: delivered <= decoded <= put <= delivered + kDepth. The
    // caller owns the slots outside [decoded, put), the decoding thread those inside.
    uint64_t m_nPut = 0;
    uint64_t m_nDecoded = 0;
    uint64_t m_nDelivered = 0;
    uint64_t m_nAwaited = 0;      // the caller sleeps until this many are decoded; 0 when awake
    bool m_bWorkerIdle = false;  // the decoding thread sleeps until a frame is put
    bool m_bStopping = false;
    std::thread m_thread;  // started last, once the rest is in place
};

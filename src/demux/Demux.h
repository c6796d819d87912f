// The program-stream demultiplexer: one demultiplexing handle of the parser component and the
// receivers of the streams, by stream key (the stream id, or the sub-stream id under private
// stream 1). A stream's payload in front of its first time stamp (a source cut inside a packet)
// has no time and is dropped; a stream that carries no time stamps at all is passed on whole.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <vector>

#include "es/IAuProvider.h"
#include "quessa/quessa.h"

class CDemux {
public:
    CDemux() = default;
    virtual ~CDemux();
    CDemux(const CDemux&) = delete;
    CDemux& operator=(const CDemux&) = delete;

    // Closes (ending the streams normally), then creates a new handle; false when that fails.
    bool Open(intptr_t value = 0);
    bool IsOpen() const { return m_hDemux != 0; }

    void SetOutput(uint8_t key, IDemuxOutput* output) { m_outputs[key] = output; }
    // The receiver of a stream that another reader handed over (see HandOver): its payload is
    // passed on from the first byte, as the stream's start was decided there.
    void SetContinuedOutput(uint8_t key, IDemuxOutput* output);
    // Hands the stream `key` over to another reader that starts where the bytes given so far
    // end: from the next block on, only the packet that block completes from earlier bytes still
    // reaches the receiver, which then hears nothing more from this demultiplexer, not even its
    // end. A packet is at most 65541 bytes, so blocks of kLargestPacket or more complete it.
    // Payload kept in front of the stream's first time stamp is passed on first.
    void HandOver(uint8_t key);
    static constexpr uint32_t kLargestPacket = 6 + 65535;
    IDemuxOutput* FindOutput(uint8_t key) const;

    // Parses the bytes and hands each payload piece to its stream's receiver before returning;
    // what a receiver raises is raised here, after the component has returned. 0 without a handle.
    int Demux(const uint8_t* data, uint32_t length);

    // Every receiver gets OnAbort (abort) or OnEndOfStream, the video first (where the audio's
    // recording starts follows from its first picture), then in key order; then they are
    // forgotten and the handle is released. Nothing happens without a handle.
    void Close(bool abort);

    // Payload kept while a stream shows no time stamp: a program stream stamps each stream at
    // least every 0.7 s, which this covers at well above any rate recorded.
    static constexpr size_t kMaxUntimedLead = 2u << 20;

private:
    // What came of a stream before its first time stamp.
    struct StreamLead {
        bool decided = false;       // stamped, or found to carry no stamps
        std::vector<uint8_t> bytes; // undecided payload
    };

    static void QUESSA_CALL OnPacket(intptr_t value, const MpsDemuxPacket* packet);
    // Hands the payload on once its stream is decided; false while it is kept.
    bool PassLead(uint8_t key, IDemuxOutput& output, const MpsDemuxPacket& packet);
    void EndStream(IDemuxOutput& output, uint8_t key, bool abort);

    // Whether a packet of `key` still goes to its receiver (see HandOver).
    bool Routes(uint8_t key, const uint8_t* data) const;

    intptr_t m_hDemux = 0;
    struct HandedOver {
        uint8_t key;
        IDemuxOutput* output;
        bool firstBlockDone;
    };
    std::optional<HandedOver> m_handedOver;
    const uint8_t* m_pBlock = nullptr;  // the block being demultiplexed
    uint32_t m_nBlockLength = 0;
    std::map<uint8_t, IDemuxOutput*> m_outputs;
    std::map<uint8_t, StreamLead> m_leads;
    std::exception_ptr m_pendingError;  // raised by a receiver during the component's call
};

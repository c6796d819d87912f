// The program-stream demultiplexer: one demultiplexing handle of the parser component and the
// receivers of the streams, by stream key (the stream id, or the sub-stream id under private
// stream 1).
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <optional>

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
    // Hands the stream `key` over to another reader that starts where the bytes given so far
    // end: from the next block on, only the packet that block completes from earlier bytes still
    // reaches the receiver, which then hears nothing more from this demultiplexer, not even its
    // end. A packet is at most 65541 bytes, so blocks of kLargestPacket or more complete it.
    void HandOver(uint8_t key);
    static constexpr uint32_t kLargestPacket = 6 + 65535;
    IDemuxOutput* FindOutput(uint8_t key) const;

    // Parses the bytes and hands each payload piece to its stream's receiver before returning;
    // what a receiver raises is raised here, after the component has returned. 0 without a handle.
    int Demux(const uint8_t* data, uint32_t length);

    // Every receiver gets OnAbort (abort) or OnEndOfStream, in key order; then they are forgotten
    // and the handle is released. Nothing happens without a handle.
    void Close(bool abort);

private:
    static void QUESSA_CALL OnPacket(intptr_t value, const MpsDemuxPacket* packet);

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
    std::exception_ptr m_pendingError;  // raised by a receiver during the component's call
};

// The program-stream demultiplexer: one demultiplexing handle of the parser component and the
// receivers of the streams, by stream key (the stream id, or the sub-stream id under private
// stream 1).
#pragma once

#include <cstdint>
#include <exception>
#include <map>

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
    IDemuxOutput* FindOutput(uint8_t key) const;

    // Parses the bytes and hands each payload piece to its stream's receiver before returning;
    // what a receiver raises is raised here, after the component has returned. 0 without a handle.
    int Demux(const uint8_t* data, uint32_t length);

    // Every receiver gets OnAbort (abort) or OnEndOfStream, in key order; then they are forgotten
    // and the handle is released. Nothing happens without a handle.
    void Close(bool abort);

private:
    static void QUESSA_CALL OnPacket(intptr_t value, const MpsDemuxPacket* packet);

    intptr_t m_hDemux = 0;
    std::map<uint8_t, IDemuxOutput*> m_outputs;
    std::exception_ptr m_pendingError;  // raised by a receiver during the component's call
};

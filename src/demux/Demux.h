// The program-stream demultiplexer: one demultiplexing handle of the parser component and the
// receivers of the streams, by stream key (the stream id, or the sub-stream id under private
// stream 1). A stream's payload in front of its first time stamp (a source cut inside a packet)
// has no time and is dropped; a stream that carries no time stamps at all is passed on whole.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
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

    intptr_t m_hDemux = 0;
    std::map<uint8_t, IDemuxOutput*> m_outputs;
    std::map<uint8_t, StreamLead> m_leads;
    std::exception_ptr m_pendingError;  // raised by a receiver during the component's call
};

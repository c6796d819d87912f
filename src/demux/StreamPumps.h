// The four stream pumps: each Pump moves at most one block of source data from a file or from the
// host's source function into an access-unit provider or the demultiplexer. The destinations and
// input streams belong to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "demux/Demux.h"
#include "demux/IStreamPump.h"
#include "es/IAuProvider.h"
#include "es/InputStream.h"
#include "rtav/rtav.h"

// Block size of the file pumps. They hand on the input's own bytes (CInputStream::Borrow).
constexpr size_t kPumpBlockSize = 4096;

// Elementary-stream file -> provider, without time stamps.
class CAuProviderStreamPump : public IStreamPump {
public:
    CAuProviderStreamPump(IAuProvider* provider, CInputStream* input, size_t blockSize = kPumpBlockSize)
        : m_pProvider(provider), m_pInput(input), m_nBlockSize(blockSize) {}
    // 1 while working (the block that found the end included), 0 once finished.
    int Pump() override;

private:
    IAuProvider* m_pProvider;
    CInputStream* m_pInput;
    size_t m_nBlockSize;
    bool m_bFinished = false;
};

// Host function -> provider, with the host's 27 MHz time stamps.
class CEsBssAuProviderStreamPump : public IStreamPump {
public:
    CEsBssAuProviderStreamPump(IAuProvider* provider, RtavSourceReadProc read, intptr_t value)
        : m_pProvider(provider), m_pfnRead(read), m_nValue(value) {}
    // The host function's answer; 0 once finished. A failing host aborts the stream.
    int Pump() override;

private:
    IAuProvider* m_pProvider;
    RtavSourceReadProc m_pfnRead;
    intptr_t m_nValue;
    bool m_bFinished = false;
};

// Program-stream file -> demultiplexer; finished when the demultiplexer is closed.
class CDemuxStreamPump : public IStreamPump {
public:
    CDemuxStreamPump(CDemux* demux, CInputStream* input, size_t blockSize = kPumpBlockSize)
        : m_pDemux(demux), m_pInput(input), m_nBlockSize(blockSize) {}
    int Pump() override;

private:
    CDemux* m_pDemux;
    CInputStream* m_pInput;
    size_t m_nBlockSize;
};

// Host function -> demultiplexer; the streams end normally also when the host fails. `head` is
// what the library already read of the stream through the function (to learn its properties):
// it is demultiplexed first, before the function is asked for more. Each Pump demultiplexes at
// most kMostPerPump bytes, a host's larger block in pieces, so that whoever drives the pump sees
// the queues grow no more than that between two calls.
class CPsBssDemuxStreamPump : public IStreamPump {
public:
    CPsBssDemuxStreamPump(CDemux* demux, RtavSourceReadProc read, intptr_t value, std::span<const uint8_t> head = {})
        : m_pDemux(demux), m_pfnRead(read), m_nValue(value), m_pending(head) {}
    int Pump() override;

    static constexpr size_t kMostPerPump = 128 * 1024;

private:
    CDemux* m_pDemux;
    RtavSourceReadProc m_pfnRead;
    intptr_t m_nValue;
    // What is left of the head or of the host's last block; the host keeps a block valid until
    // it is asked for the next one.
    std::span<const uint8_t> m_pending;
};

#include "demux/StreamPumps.h"

#include <algorithm>

namespace {

// Asks the host for its next block; a non-zero answer with data missing counts as a failure, so
// a null pointer is never read.
int AskHost(RtavSourceReadProc read, RtavSourceData& data)
{
    const int result = read(&data);
    if (result != 0 && data.length > 0 && !data.data)
        return 0;
    return result;
}

RtavSourceData SourceRecord(intptr_t value, int64_t noTimeStamp)
{
    RtavSourceData data{};
    data.value = value;
    data.pts = noTimeStamp;
    data.dts = noTimeStamp;
    return data;
}

}  // namespace

int CAuProviderStreamPump::Pump()
{
    if (m_bFinished)
        return 0;
    const uint8_t* block = nullptr;
    const size_t n = m_pInput->Borrow(block, m_nBlockSize);
    CountMoved(n);
    if (n > 0) {
        m_pProvider->PutData(block, static_cast<uint32_t>(n), kNoTimeStamp, kNoTimeStamp);
    } else {
        m_bFinished = true;
        m_pProvider->EndOfStream(false);
    }
    return 1;
}

int CEsBssAuProviderStreamPump::Pump()
{
    if (m_bFinished)
        return 0;
    RtavSourceData data = SourceRecord(m_nValue, kNoTimeStamp);
    const int result = AskHost(m_pfnRead, data);
    if (result != 0 && data.length > 0) {
        CountMoved(data.length);
        m_pProvider->PutData(static_cast<const uint8_t*>(data.data), data.length, data.pts, data.dts);
    } else {
        m_bFinished = true;
        m_pProvider->EndOfStream(result == 0);
    }
    return result;
}

int CDemuxStreamPump::Pump()
{
    if (!m_pDemux->IsOpen())
        return 0;
    const uint8_t* block = nullptr;
    const size_t n = m_pInput->Borrow(block, m_nBlockSize);
    CountMoved(n);
    if (n > 0)
        m_pDemux->Demux(block, static_cast<uint32_t>(n));
    else
        m_pDemux->Close(false);
    return 1;
}

int CPsBssDemuxStreamPump::Pump()
{
    if (!m_pDemux->IsOpen())
        return 0;
    if (m_pending.empty()) {
        RtavSourceData data = SourceRecord(m_nValue, 0);  // the stream carries its own time stamps
        const int result = AskHost(m_pfnRead, data);
        if (result == 0 || data.length == 0) {
            m_pDemux->Close(false);
            return result;
        }
        m_pending = {static_cast<const uint8_t*>(data.data), data.length};
    }
    const std::span<const uint8_t> block = m_pending.first(std::min(m_pending.size(), kMostPerPump));
    m_pending = m_pending.subspan(block.size());
    CountMoved(block.size());
    m_pDemux->Demux(block.data(), static_cast<uint32_t>(block.size()));
    return 1;
}

#include "demux/Demux.h"

#include <utility>

#include "format/StreamIds.h"
#include "module/Quessa.h"

namespace {
constexpr intptr_t kNoHandle = -1;
}  // namespace

CDemux::~CDemux()
{
    try {
        Close(false);
    } catch (...) {  // a receiver failing at the end of a stream that is being destroyed
    }
}

bool CDemux::Open(intptr_t value)
{
    Close(false);
    const intptr_t handle = Quessa::CreateDemux(value, OnPacket);
    m_hDemux = handle == kNoHandle ? 0 : handle;
    return m_hDemux != 0;
}

void CDemux::SetContinuedOutput(uint8_t key, IDemuxOutput* output)
{
    SetOutput(key, output);
    m_leads[key] = {true, {}};
}

void CDemux::HandOver(uint8_t key)
{
    const auto it = m_outputs.find(key);
    if (it == m_outputs.end())
        return;
    StreamLead& lead = m_leads[key];
    if (!lead.decided && !lead.bytes.empty())
        it->second->OnData(lead.bytes.data(), static_cast<uint32_t>(lead.bytes.size()), kNoTimeStamp, kNoTimeStamp);
    lead = {true, {}};
    m_handedOver = HandedOver{key, it->second, false};
    m_outputs.erase(it);
}

bool CDemux::Routes(uint8_t key, const uint8_t* data) const
{
    if (!m_handedOver || m_handedOver->key != key)
        return true;
    // A packet carried over from earlier blocks is delivered from the component's own buffer.
    const auto at = reinterpret_cast<uintptr_t>(data);
    const auto block = reinterpret_cast<uintptr_t>(m_pBlock);
    const bool carried = at < block || at - block >= m_nBlockLength;
    return !m_handedOver->firstBlockDone && carried;
}

IDemuxOutput* CDemux::FindOutput(uint8_t key) const
{
    const auto it = m_outputs.find(key);
    return it == m_outputs.end() ? nullptr : it->second;
}

int CDemux::Demux(const uint8_t* data, uint32_t length)
{
    if (!m_hDemux)
        return 0;
    m_pBlock = data;
    m_nBlockLength = length;
    const int result = Quessa::Demux(m_hDemux, data, length, this);
    if (m_handedOver)
        m_handedOver->firstBlockDone = true;
    if (m_pendingError)
        std::rethrow_exception(std::exchange(m_pendingError, nullptr));
    return result;
}

// Runs inside the component: nothing may be raised through it, so a receiver's exception is
// kept for Demux, and the rest of that block is dropped.
void QUESSA_CALL CDemux::OnPacket(intptr_t, const MpsDemuxPacket* packet)
{
    auto* demux = static_cast<CDemux*>(packet->context);
    if (demux->m_pendingError)
        return;
    const uint8_t key = ElementaryStreamKey(packet->streamId, packet->subStreamId);
    IDemuxOutput* output = demux->FindOutput(key);
    if (!output && demux->m_handedOver && demux->m_handedOver->key == key && demux->Routes(key, packet->data))
        output = demux->m_handedOver->output;
    if (!output)
        return;
    try {
        if (demux->PassLead(key, *output, *packet))
            output->OnData(packet->data, packet->length, packet->pts, packet->dts);
    } catch (...) {
        demux->m_pendingError = std::current_exception();
    }
}

bool CDemux::PassLead(uint8_t key, IDemuxOutput& output, const MpsDemuxPacket& packet)
{
    StreamLead& lead = m_leads[key];
    if (lead.decided)
        return true;
    if (packet.pts != kNoTimeStamp || packet.dts != kNoTimeStamp) {
        lead = {true, {}};
        return true;
    }
    if (lead.bytes.size() + packet.length <= kMaxUntimedLead) {
        lead.bytes.insert(lead.bytes.end(), packet.data, packet.data + packet.length);
        return false;
    }
    // So much without a time stamp: the stream has none, and its bytes go on as they came.
    const std::vector<uint8_t> bytes = std::exchange(lead, {true, {}}).bytes;
    output.OnData(bytes.data(), static_cast<uint32_t>(bytes.size()), kNoTimeStamp, kNoTimeStamp);
    return true;
}

void CDemux::EndStream(IDemuxOutput& output, uint8_t key, bool abort)
{
    if (abort) {
        output.OnAbort();
        return;
    }
    // A stream that ended without any time stamp is passed on whole.
    const auto lead = m_leads.find(key);
    if (lead != m_leads.end() && !lead->second.decided && !lead->second.bytes.empty())
        output.OnData(lead->second.bytes.data(), static_cast<uint32_t>(lead->second.bytes.size()), kNoTimeStamp,
                      kNoTimeStamp);
    output.OnEndOfStream();
}

void CDemux::Close(bool abort)
{
    if (!m_hDemux)
        return;
    const auto outputs = std::exchange(m_outputs, {});
    const intptr_t handle = std::exchange(m_hDemux, 0);
    Quessa::CloseDemux(handle);
    // Every stream hears of its end, even when an earlier receiver fails; the first failure is
    // raised afterwards.
    std::exception_ptr error;
    for (const bool video : {true, false})
        for (const auto& [key, output] : outputs) {
            if (IsVideoStream(key) != video)
                continue;
            try {
                EndStream(*output, key, abort);
            } catch (...) {
                if (!error)
                    error = std::current_exception();
            }
        }
    m_leads.clear();
    if (error)
        std::rethrow_exception(error);
}

// Feeds the same random blocks, with random time stamps, to the video, MPEG audio, AC-3 and LPCM
// providers and to the MPEG audio to LPCM converter, reading their queues as a multiplexer input
// would. Every unit must lie inside its provider's input; nothing may crash, hang or leak.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "es/Ac3AuProvider.h"
#include "es/AudioAuProvider.h"
#include "es/LpcmAuProvider.h"
#include "es/MpaToLpcmConverter.h"
#include "es/VideoAuProvider.h"
#include "platform/Win32Exception.h"
#include "rtav/rtav.h"

namespace {

CFirnel& Decoder()
{
    static CDelayLoadLibrary library(FIRNEL_LIBRARY);
    static CFirnel firnel(library);
    return firnel;
}

struct Stream {
    std::unique_ptr<IAuProvider> provider;
    CQueueAuConsumer queue;
    uint64_t fed = 0;
    uint64_t delivered = 0;
    bool decoded = false;  // delivers decoded bytes, not a cut of its input
};

void Drain(Stream& stream)
{
    while (CAccessUnit* unit = stream.queue.GetAu(0)) {
        _tagMuxAccessUnit record;
        unit->GetInfo(record);
        stream.delivered += record.length;
        unit->Release();
    }
}

// A 33-bit 90 kHz stamp in 27 MHz ticks, or none.
int64_t Stamp(FuzzedDataProvider& input)
{
    return input.ConsumeBool() ? kNoTimeStamp : static_cast<int64_t>(input.ConsumeIntegral<uint32_t>()) * 600;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<Stream> streams(5);
    auto video = std::make_unique<CVideoAuProvider>();
    CAuProvider* master = video.get();
    streams[0].provider = std::move(video);
    streams[1].provider = std::make_unique<CAudioAuProvider>();
    streams[2].provider = std::make_unique<CAc3AuProvider>();
    auto lpcm = std::make_unique<CLpcmAuProvider>();
    lpcm->SetFormat(input.PickValueInArray({48000, 96000, 44100}), input.ConsumeIntegralInRange(1, 8),
                    input.PickValueInArray({16, 20, 24}), input.ConsumeBool());
    streams[3].provider = std::move(lpcm);
    auto converter = std::make_unique<CMpaToLpcmConverter>(Decoder());
    converter->SetFormat(48000, 2, 16, false);
    streams[4].provider = std::move(converter);
    streams[4].decoded = true;
    const int64_t startTime = input.ConsumeIntegralInRange<int64_t>(0, 27000000);
    for (auto& stream : streams) {
        stream.provider->SetStartTime(startTime);
        stream.provider->SetMaster(master);
        stream.provider->SetConsumer(&stream.queue);
    }
    while (input.remaining_bytes() > 0) {
        const size_t length = input.ConsumeIntegralInRange<size_t>(0, 4096);
        const int64_t pts = Stamp(input);
        const int64_t dts = Stamp(input);
        const std::vector<uint8_t> block = input.ConsumeBytes<uint8_t>(length);
        for (auto& stream : streams) {
            try {
                stream.provider->PutData(block.data(), static_cast<uint32_t>(block.size()), pts, dts);
            } catch (const CWin32Exception& e) {
                // The one refusal a provider makes: video larger than its decoder buffer.
                if (e.m_dwError != static_cast<uint32_t>(RTAV_E_SOURCE_DAMAGED))
                    std::abort();
                return 0;
            }
            stream.fed += block.size();
            Drain(stream);
        }
    }
    for (auto& stream : streams) {
        stream.provider->EndOfStream(false);
        Drain(stream);
        if (!stream.decoded && stream.delivered > stream.fed)
            std::abort();  // a provider delivered bytes it was never given
    }
    return 0;
}

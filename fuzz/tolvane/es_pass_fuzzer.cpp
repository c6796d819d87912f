// Arbitrary bytes as a video elementary stream, cut by the video provider and multiplexed in a
// whole pass: junk, long headers, damaged start codes and runs of zeros from the bytes up. The
// provider may refuse the video as damaged; otherwise the pass ends, and writes no more packs
// than its units can fill.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "es/Queue.h"
#include "es/VideoAuProvider.h"
#include "platform/Win32Exception.h"
#include "rtav/rtav.h"
#include "tolvane.h"

namespace {

struct Units {
    std::vector<CAccessUnit*> held;
    std::vector<_tagMuxAccessUnit> records;
    size_t next = 0;
    uint64_t bytes = 0;
    uint64_t written = 0;  // packs

    ~Units()
    {
        for (CAccessUnit* unit : held)
            unit->Release();
    }
    static void MUX_CALL Input(void* user, _tagMuxAccessUnit* record)
    {
        auto* self = static_cast<Units*>(user);
        *record = self->next < self->records.size() ? self->records[self->next++] : _tagMuxAccessUnit{};
    }
    // Full packs of the units' bytes, and per unit a part-filled pack and an RDI pack.
    uint64_t Bound() const { return 8 + bytes / 1990 + 3 * records.size(); }
};

Units* g_units = nullptr;

int MUX_CALL Output(void* context)
{
    auto* c = static_cast<_tagMuxContext*>(context);
    if (c->outputLength % MUX_PACK_SIZE)
        std::abort();
    g_units->written += c->outputLength / MUX_PACK_SIZE;
    if (g_units->written > g_units->Bound())
        std::abort();  // more packs than the input can fill: a pass without end
    return static_cast<int>(c->outputLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    CVideoAuProvider video;
    CQueueAuConsumer queue;
    video.SetConsumer(&queue);
    try {
        while (input.remaining_bytes() > 0) {
            const size_t length = input.ConsumeIntegralInRange<size_t>(1, 4096);
            const int64_t stamp = input.ConsumeBool() ? kNoTimeStamp : input.ConsumeIntegral<uint32_t>() * int64_t{300};
            const std::vector<uint8_t> block = input.ConsumeBytes<uint8_t>(length);
            video.PutData(block.data(), static_cast<uint32_t>(block.size()), stamp, kNoTimeStamp);
        }
        video.EndOfStream(false);
    } catch (const CWin32Exception& e) {
        if (e.m_dwError != static_cast<uint32_t>(RTAV_E_SOURCE_DAMAGED))
            std::abort();
        return 0;  // refused before any pass: the provider's only refusal
    }
    Units units;
    while (CAccessUnit* unit = queue.GetAu(0)) {
        units.held.push_back(unit);
        _tagMuxAccessUnit record;
        unit->GetInfo(record);
        units.records.push_back(record);
        units.bytes += record.length;
    }
    g_units = &units;
    _tagMuxStreamDesc desc{0xE0, 0, 235520, 8000000, {}, 0, &units, &Units::Input};
    _tagMuxConfig config{};
    config.signature = MUX_CONFIG_SIGNATURE;
    config.mode = MUX_MODE_VOBU_TABLE;
    config.packSize = MUX_PACK_SIZE;
    config.streamCount = 1;
    config.streams = &desc;
    config.output = &Output;
    _tagMuxContext* context = mux_initialize(&config);
    if (!context)
        std::abort();
    if (mux_encode(context) != MUX_OK)
        std::abort();  // the provider's units always fit the buffer: nothing ends a pass early
    mux_deinitialize(context);
    return 0;
}

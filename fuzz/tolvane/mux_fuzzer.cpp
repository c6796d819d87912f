// Access units of any length, flags and times into the multiplexer: every pass ends, inside its
// buffers, and what it writes is whole packs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tolvane.h"

namespace {

struct FuzzStream {
    FuzzStream(const uint8_t* d, size_t n) : data(d), size(n) {}
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    std::vector<uint8_t> unit;
    int64_t time = 0;

    uint8_t Take()
    {
        return at < size ? data[at++] : 0;
    }
    static void MUX_CALL Input(void* user, _tagMuxAccessUnit* record)
    {
        auto* s = static_cast<FuzzStream*>(user);
        *record = {};
        if (s->at >= s->size)
            return;
        const uint32_t length = (uint32_t{s->Take()} << 8 | s->Take()) * 4;
        s->unit.assign(length, 0xAB);
        for (size_t i = 0; i + 1 < length && s->at < s->size && i < 8; ++i)
            s->unit[i] = s->Take();
        record->data = s->unit.data();
        record->length = length;
        record->pictureFlags = s->Take();
        record->pictureHeaderOffset = static_cast<int8_t>(s->Take());
        s->time += static_cast<int8_t>(s->Take()) * 30000;
        record->dts = s->time;
        record->pts = s->time + s->Take() * 30000;
        record->presentationEnd = record->pts + 900900;
        record->lpcmHeader[0] = 1;
    }
};

int MUX_CALL Output(void* context)
{
    auto* c = static_cast<_tagMuxContext*>(context);
    if (c->outputLength % MUX_PACK_SIZE)
        std::abort();
    return static_cast<int>(c->outputLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const uint32_t kAudioIds[] = {0xC0, 0x80, 0xA0};
    const size_t half = (size - 1) / 2;
    FuzzStream video(data + 1, half);
    FuzzStream audio(data + 1 + half, size - 1 - half);
    _tagMuxStreamDesc descs[2] = {};
    descs[0] = {0xE0, 0, 235520, 8000000, {}, 0, &video, &FuzzStream::Input};
    descs[1] = {kAudioIds[data[0] % 3], 0, 4096, 192000, {}, 2008, &audio, &FuzzStream::Input};
    _tagMuxConfig config{};
    config.signature = MUX_CONFIG_SIGNATURE;
    config.mode = MUX_MODE_VOBU_TABLE;
    config.packSize = MUX_PACK_SIZE;
    config.streamCount = 2;
    config.streams = descs;
    config.output = &Output;
    _tagMuxContext* context = mux_initialize(&config);
    if (!context)
        std::abort();
    if (mux_encode(context) != MUX_OK)
        std::abort();  // only the output may end a pass early
    mux_deinitialize(context);
    return 0;
}

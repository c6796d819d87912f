// Access units of any length, flags, header offsets and times into the multiplexer: every pass
// ends, what it writes is whole packs, and it writes no more than its units can fill (a pass
// that writes on without end fails here at once, guard or not). Only a unit larger than its
// buffer may end a pass early.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tolvane.h"

namespace {

struct FuzzStream {
    FuzzStream(const uint8_t* d, size_t n, uint32_t buffer) : data(d), size(n), bufferSize(buffer) {}
    const uint8_t* data;
    size_t size;
    uint32_t bufferSize;
    size_t at = 0;
    std::vector<uint8_t> unit;
    int64_t time = 0;
    uint64_t units = 0;
    uint64_t bytes = 0;
    bool tooLarge = false;  // a unit larger than the buffer was handed over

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
        // Offsets past a packet's room as well: long headers and junk before a picture.
        record->pictureHeaderOffset = static_cast<int16_t>(uint16_t{s->Take()} << 8 | s->Take());
        ++s->units;
        s->bytes += length;
        s->tooLarge |= length > s->bufferSize;
        s->time += static_cast<int8_t>(s->Take()) * 30000;
        record->dts = s->time;
        record->pts = s->time + s->Take() * 30000;
        record->presentationEnd = record->pts + 900900;
        record->lpcmHeader[0] = 1;
    }
};

FuzzStream* g_streams[2];
uint64_t g_written = 0;

// The most packs the units handed over so far can fill: full packs of their bytes (LPCM's 2008
// or the 1998 of a stamped MPEG-2 packet), and per unit a part-filled pack and an RDI pack.
uint64_t Bound()
{
    uint64_t packs = 8;
    for (const FuzzStream* s : g_streams)
        packs += s->bytes / 1990 + 3 * s->units;
    return packs;
}

int MUX_CALL Output(void* context)
{
    auto* c = static_cast<_tagMuxContext*>(context);
    if (c->outputLength % MUX_PACK_SIZE)
        std::abort();
    g_written += c->outputLength / MUX_PACK_SIZE;
    if (g_written > Bound())
        std::abort();  // more packs than the input can fill: a pass without end
    return static_cast<int>(c->outputLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const uint32_t kAudioIds[] = {0xC0, 0x80, 0xA0};
    const size_t half = (size - 1) / 2;
    FuzzStream video(data + 1, half, 235520);
    FuzzStream audio(data + 1 + half, size - 1 - half, 4096);
    g_streams[0] = &video;
    g_streams[1] = &audio;
    g_written = 0;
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
    const int result = mux_encode(context);
    if (result != MUX_OK && !(result == MUX_E_UNIT_TOO_LARGE && (video.tooLarge || audio.tooLarge)))
        std::abort();  // nothing else ends a pass early
    mux_deinitialize(context);
    return 0;
}

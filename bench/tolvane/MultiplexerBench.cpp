// The component alone: 60 s of 8 Mbit/s video and 192 kbit/s MP2, in memory, into a null
// output; against memcpy of as many bytes as the packs hold.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "tolvane/MuxHarness.h"

namespace {

struct Source {
    Synthetic::Stream video;
    Synthetic::Stream audio;
    Source()
    {
        Synthetic::VideoShape shape;
        shape.frames = 1798;  // 60 s at 29.97 Hz
        shape.bitRate = 8000000;
        video = Synthetic::Video(shape);
        Synthetic::AudioShape a;
        a.duration = shape.frames * shape.frameTicks;
        audio = Synthetic::AudioFrames(a);
    }
};

Source& TheSource()
{
    static Source source;
    return source;
}

int MUX_CALL NullOutput(void* context) { return static_cast<int>(static_cast<_tagMuxContext*>(context)->outputLength); }

uint64_t Multiplex(Source& s)
{
    s.video.next = s.audio.next = 0;
    std::vector<_tagMuxStreamDesc> descs = {Synthetic::VideoDesc(s.video),
                                            Synthetic::AudioDesc(s.audio, Synthetic::Audio::Mpeg)};
    _tagMuxConfig config = Synthetic::Config(descs.data(), 2, &NullOutput);
    _tagMuxContext* context = mux_initialize(&config);
    mux_encode(context);
    const uint64_t packs = context->vobuTable->entries[context->vobuTable->count].startPack;
    mux_deinitialize(context);
    return packs * MUX_PACK_SIZE;
}

void BM_Multiplex60s(benchmark::State& state)
{
    Source& s = TheSource();
    uint64_t bytes = 0;
    for (auto _ : state)
        bytes = Multiplex(s);
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["packs"] = static_cast<double>(bytes / MUX_PACK_SIZE);
}
BENCHMARK(BM_Multiplex60s)->Unit(benchmark::kMillisecond);

void BM_MemcpySameBytes(benchmark::State& state)
{
    const uint64_t bytes = Multiplex(TheSource());
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

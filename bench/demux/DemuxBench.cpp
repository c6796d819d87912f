// A 60 s program stream at 8 Mbit/s (2048-byte packs of video, audio every 42nd pack and a
// navigation pack every 0.5 s), demultiplexed in blocks of 4 KiB and 64 KiB, and copied with
// memcpy in the same run as the yardstick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "quessa.h"

namespace {

constexpr size_t kPackSize = 2048;
constexpr size_t kPackHeaderSize = 14;
constexpr size_t kStreamBytes = 60 * 8'000'000 / 8;

void PutPes(std::vector<uint8_t>& out, uint8_t id, size_t total, int64_t pts, std::mt19937& random)
{
    const size_t header = pts >= 0 ? 14 : 9;
    const size_t length = total - 6;
    const uint8_t head[] = {0x00, 0x00, 0x01, id, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
                            0x81, static_cast<uint8_t>(pts >= 0 ? 0x80 : 0x00), static_cast<uint8_t>(header - 9)};
    out.insert(out.end(), head, head + sizeof head);
    if (pts >= 0) {
        const uint8_t stamp[] = {static_cast<uint8_t>(0x21 | ((pts >> 29) & 0x0E)), static_cast<uint8_t>(pts >> 22),
                                 static_cast<uint8_t>(((pts >> 14) & 0xFE) | 1), static_cast<uint8_t>(pts >> 7),
                                 static_cast<uint8_t>(((pts << 1) & 0xFE) | 1)};
        out.insert(out.end(), stamp, stamp + sizeof stamp);
    }
    for (size_t i = header; i < total; ++i)
        out.push_back(static_cast<uint8_t>(random()));
}

const std::vector<uint8_t>& Stream()
{
    static const std::vector<uint8_t> stream = [] {
        std::vector<uint8_t> out;
        out.reserve(kStreamBytes + kPackSize);
        std::mt19937 random(7);
        const uint8_t pack[kPackHeaderSize] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
        for (size_t n = 0; out.size() < kStreamBytes; ++n) {
            out.insert(out.end(), pack, pack + sizeof pack);
            const uint8_t id = n % 240 == 0 ? 0xBF : n % 42 == 0 ? 0xC0 : 0xE0;
            PutPes(out, id, kPackSize - kPackHeaderSize, id != 0xBF && n % 17 == 1 ? int64_t(n) * 300 : -1, random);
        }
        return out;
    }();
    return stream;
}

void QUESSA_CALL CountPayload(intptr_t value, const MpsDemuxPacket* packet)
{
    *reinterpret_cast<uint64_t*>(value) += packet->length;
}

void BM_Demux(benchmark::State& state)
{
    const std::vector<uint8_t>& stream = Stream();
    const size_t block = static_cast<size_t>(state.range(0));
    uint64_t payload = 0;
    for (auto _ : state) {
        const intptr_t demux = MpsCreateDemux(reinterpret_cast<intptr_t>(&payload), CountPayload);
        for (size_t pos = 0; pos < stream.size(); pos += block)
            MpsDemux(demux, stream.data() + pos, static_cast<uint32_t>(std::min(block, stream.size() - pos)), nullptr);
        MpsCloseDemux(demux);
        benchmark::DoNotOptimize(payload);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_Demux)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state)
{
    const std::vector<uint8_t>& stream = Stream();
    std::vector<uint8_t> copy(stream.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), stream.data(), stream.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

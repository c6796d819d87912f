// Cutting speed of each provider over an elementary stream in memory, fed in 4096-byte blocks as
// the file pump does, beside memcpy of the same bytes. The video stream is 10 s of 720x480 MPEG-2
// at 8 Mbit/s made with ffmpeg at start-up (the NTSC fixture, repeated, when ffmpeg is missing).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "es/Ac3AuProvider.h"
#include "es/AudioAuProvider.h"
#include "es/LpcmAuProvider.h"
#include "es/MpaToLpcmConverter.h"
#include "es/VideoAuProvider.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kBlock = 4096;
constexpr size_t kAudioBytes = 8 << 20;

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes Repeated(const Bytes& piece, size_t size)
{
    Bytes all;
    while (!piece.empty() && all.size() < size)
        all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

Bytes Command(const std::string& command)
{
    Bytes out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    uint8_t buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        out.insert(out.end(), buffer, buffer + n);
    return out;
}

const Bytes& VideoStream()
{
    static const Bytes stream = [] {
        Bytes made = Command("ffmpeg -v error -f lavfi -i 'testsrc2=size=720x480:rate=30000/1001,noise=alls=12:allf=t' "
                             "-t 10 -c:v mpeg2video -b:v 8M -maxrate 9M -bufsize 1835k -g 15 -bf 2 "
                             "-f mpeg2video - 2>/dev/null");
        return made.size() > (1 << 20) ? made : Repeated(ReadFile(RTAV_TEST_DATA "/ntsc.m2v"), 10 << 20);
    }();
    return stream;
}

const Bytes& Mp2Stream()
{
    static const Bytes stream = Repeated(ReadFile(RTAV_TEST_DATA "/tone.mp2"), kAudioBytes);
    return stream;
}

const Bytes& Ac3Stream()
{
    static const Bytes stream = Repeated(ReadFile(RTAV_TEST_DATA "/tone.ac3"), kAudioBytes);
    return stream;
}

const Bytes& PcmStream()
{
    static const Bytes stream(kAudioBytes, 0x5A);
    return stream;
}

// Takes each unit as the multiplexer input would, and counts.
class CountingConsumer : public CAuConsumer {
public:
    int PutAu(CAccessUnit* unit) override
    {
        ++units;
        bytes += unit->Length();
        return 1;
    }
    void EndOfStream(bool) override {}
    void Reset() override {}

    size_t units = 0;
    size_t bytes = 0;
};

template <class MakeProvider>
void Cut(benchmark::State& state, const Bytes& stream, MakeProvider make)
{
    if (stream.empty()) {
        state.SkipWithError("no stream");
        return;
    }
    size_t units = 0;
    for (auto _ : state) {
        CountingConsumer consumer;
        auto provider = make();
        provider->SetConsumer(&consumer);
        for (size_t at = 0; at < stream.size(); at += kBlock)
            provider->PutData(stream.data() + at, static_cast<uint32_t>(std::min(kBlock, stream.size() - at)),
                              kNoTimeStamp, kNoTimeStamp);
        provider->EndOfStream(false);
        units = consumer.units;
        benchmark::DoNotOptimize(consumer.bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.counters["units"] = static_cast<double>(units);
}

void Memcpy(benchmark::State& state, const Bytes& stream)
{
    Bytes target(kBlock);
    for (auto _ : state) {
        for (size_t at = 0; at < stream.size(); at += kBlock) {
            std::memcpy(target.data(), stream.data() + at, std::min(kBlock, stream.size() - at));
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

// memcpy into a buffer that grows like the units do, the floor for any cutter that copies.
void MemcpyWhole(benchmark::State& state, const Bytes& stream)
{
    for (auto _ : state) {
        Bytes target(stream.size());
        std::memcpy(target.data(), stream.data(), stream.size());
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

void BM_MemcpyVideo(benchmark::State& state) { Memcpy(state, VideoStream()); }
void BM_MemcpyVideoWhole(benchmark::State& state) { MemcpyWhole(state, VideoStream()); }
void BM_VideoProvider(benchmark::State& state)
{
    Cut(state, VideoStream(), [] { return std::make_unique<CVideoAuProvider>(); });
}
// The start-code scan alone, as the video provider runs it.
void BM_StartCodeScan(benchmark::State& state)
{
    const Bytes& stream = VideoStream();
    size_t codes = 0;
    for (auto _ : state) {
        CStartCodeScanner scanner;
        codes = 0;
        for (size_t at = 0; at < stream.size(); at += kBlock) {
            const size_t n = std::min(kBlock, stream.size() - at);
            for (size_t p = 0; (p = scanner.Scan(stream.data() + at, n, p)) != CStartCodeScanner::kNotFound;)
                ++codes;
        }
        benchmark::DoNotOptimize(codes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.counters["codes"] = static_cast<double>(codes);
}
void BM_MemcpyMp2(benchmark::State& state) { Memcpy(state, Mp2Stream()); }
void BM_AudioProvider(benchmark::State& state)
{
    Cut(state, Mp2Stream(), [] { return std::make_unique<CAudioAuProvider>(); });
}
void BM_Ac3Provider(benchmark::State& state)
{
    Cut(state, Ac3Stream(), [] { return std::make_unique<CAc3AuProvider>(); });
}
void BM_LpcmProvider(benchmark::State& state)
{
    Cut(state, PcmStream(), [] {
        auto lpcm = std::make_unique<CLpcmAuProvider>();
        lpcm->SetFormat(48000, 2, 16, false);
        return lpcm;
    });
}
void BM_MpaToLpcmConverter(benchmark::State& state)
{
    static CDelayLoadLibrary library(FIRNEL_LIBRARY);
    static CFirnel firnel(library);
    Cut(state, Mp2Stream(), [] {
        auto converter = std::make_unique<CMpaToLpcmConverter>(firnel);
        converter->SetFormat(48000, 2, 16, false);
        return converter;
    });
}

BENCHMARK(BM_MemcpyVideo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyVideoWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VideoProvider)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartCodeScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyMp2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AudioProvider)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ac3Provider)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LpcmProvider)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MpaToLpcmConverter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

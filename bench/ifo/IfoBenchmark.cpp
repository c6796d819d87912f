// Reading and writing a VR_MANGR.IFO far larger than a disc holds (999 VOBs of 3600 VOBUs, 99
// programs, 999 cells with entry points), each beside one plain read or write of the same bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "ifo/RtrVmg.h"
#include "platform/File.h"

namespace {

constexpr unsigned kVobs = 999;
constexpr unsigned kVobusPerVob = 3600;
constexpr unsigned kPrograms = 99;
constexpr unsigned kEntryPointsPerCell = 6;

void BuildLargeTree(CRtrVmg& vmg)
{
    CMVobSti* sti = vmg.m_pMAvfit->FindOrAddSti(0x4000, 0x400108);
    CPgci& org = *vmg.m_pOrgPgci;
    for (unsigned p = 0; p < kPrograms; ++p)
        org.CreatePgi((L"program " + std::to_wstring(p + 1)).c_str(), nullptr);
    for (unsigned v = 0; v < kVobs; ++v) {
        CMVobi* vobi = vmg.m_pMAvfit->m_pMAvfi->AddVobi(sti);
        CTmapi& map = *vobi->m_pTmapi;
        for (unsigned i = 0; i < kVobusPerVob; ++i)
            map.AddVobu(static_cast<uint8_t>(i), 30, 200 + i % 50);
        map.FinishTimeMap();
        vobi->m_pMVobGi->m_nStartPtm = 0;
        vobi->m_pMVobGi->m_nEndPtm = uint64_t{kVobusPerVob} * 30 * map.m_nTimeUnit;
        CMCi* cell = org.CreateMovieCell(org.GetPgi(v * kPrograms / kVobs + 1), vobi);
        for (unsigned e = 0; e < kEntryPointsPerCell; ++e)
            cell->AddEntryPoint(uint64_t{e} * 60 * 27000000, e == 1 ? "chapter" : nullptr);
    }
    const char maker[] = "BENCH";
    vmg.m_pMnfit->SetManufacturerInfo(maker, 5, nullptr, 0);
}

struct LargeFile {
    LargeFile()
    {
        vmg.Initialize();
        BuildLargeTree(vmg);
        bytes = vmg.ToBytes();
        path = (std::filesystem::temp_directory_path() / ("rtav_bench_" + std::to_string(getpid()) + ".ifo")).wstring();
        File file(path, File::Mode::CreateAlways);
        file.Write(bytes.data(), bytes.size());
    }
    ~LargeFile() { std::filesystem::remove(path); }

    CRtrVmg vmg;
    std::vector<uint8_t> bytes;
    std::wstring path;
};

LargeFile& Large()
{
    static LargeFile large;
    return large;
}

void SetBytes(benchmark::State& state) { state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Large().bytes.size())); }

void PlainRead(benchmark::State& state)
{
    std::vector<uint8_t> buffer(Large().bytes.size());
    for (auto _ : state) {
        File file(Large().path, File::Mode::Read);
        benchmark::DoNotOptimize(file.Read(buffer.data(), buffer.size()));
    }
    SetBytes(state);
}

void ModelRead(benchmark::State& state)
{
    CRtrVmg vmg;
    vmg.Initialize();
    for (auto _ : state)
        vmg.ReadFromFile(Large().path);
    SetBytes(state);
}

// The same without the file: only the tree is built.
void ModelReadFromMemory(benchmark::State& state)
{
    CRtrVmg vmg;
    vmg.Initialize();
    for (auto _ : state) {
        ByteReader r(Large().bytes);
        vmg.Read(r);
    }
    SetBytes(state);
}

void PlainWrite(benchmark::State& state)
{
    const std::wstring path = Large().path + L".plain";
    for (auto _ : state) {
        File file(path, File::Mode::CreateAlways);
        file.Write(Large().bytes.data(), Large().bytes.size());
    }
    std::filesystem::remove(path);
    SetBytes(state);
}

// Encoding the tree and one plain write of its bytes.
void ModelWrite(benchmark::State& state)
{
    const std::wstring path = Large().path + L".model";
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = Large().vmg.ToBytes();
        File file(path, File::Mode::CreateAlways);
        file.Write(bytes.data(), bytes.size());
    }
    std::filesystem::remove(path);
    SetBytes(state);
}

// The atomic write as the library does it: temporary file, forced to the device, renamed.
void PlainWriteFlushed(benchmark::State& state)
{
    const std::wstring path = Large().path + L".flushed";
    for (auto _ : state) {
        File file(path, File::Mode::CreateAlways);
        file.Write(Large().bytes.data(), Large().bytes.size());
        file.Flush();
    }
    std::filesystem::remove(path);
    SetBytes(state);
}

void ModelWriteToFile(benchmark::State& state)
{
    const std::wstring path = Large().path + L".atomic";
    for (auto _ : state)
        Large().vmg.WriteToFile(path);
    std::filesystem::remove(path);
    SetBytes(state);
}

BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelRead)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelReadFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainWriteFlushed)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelWriteToFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

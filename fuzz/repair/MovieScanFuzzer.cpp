// Arbitrary bytes as VR_MOVIE.VRO: as they are, with a valid pack header at the start of every
// pack (so that the packets behind it are read), or made into RDI packs and video packs whose
// payloads they fill (so that the pictures are read). The scan must end, keep its VOBUs back to
// back from the file's start within the time map's limits, and the VOBs must cover them in order.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "repair/MovieScan.h"
#include "repair/VobGrouping.h"

namespace {

constexpr size_t kPack = 2048;
constexpr uint8_t kPackHeader[14] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00,
                                     0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Records of the input: a byte whose low bit chooses an RDI pack (the next 4 bytes its start
// time, 90 kHz) or a video pack (the next 2 bytes the payload's length, then the payload).
std::vector<uint8_t> BuildPacks(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> movie;
    for (size_t at = 0; at < size;) {
        std::vector<uint8_t> pack(kPackHeader, kPackHeader + sizeof kPackHeader);
        if (data[at++] & 1) {
            // An RDI packet that fills the pack.
            const size_t length = kPack - pack.size() - 6;
            pack.insert(pack.end(), {0x00, 0x00, 0x01, 0xBF, static_cast<uint8_t>(length >> 8),
                                     static_cast<uint8_t>(length), 0x50, 0x00, 0x00});
            const size_t n = std::min<size_t>(4, size - at);
            pack.insert(pack.end(), data + at, data + at + n);
            at += n;
        } else {
            // A video packet with the input's bytes, then a padding packet.
            size_t length = 0;
            if (at + 2 <= size) {
                length = size_t{data[at]} << 8 | data[at + 1];
                at += 2;
            }
            length = std::min({length, size - at, kPack - pack.size() - 9 - 6});
            pack.insert(pack.end(), {0x00, 0x00, 0x01, 0xE0, static_cast<uint8_t>((length + 3) >> 8),
                                     static_cast<uint8_t>(length + 3), 0x81, 0x00, 0x00});
            pack.insert(pack.end(), data + at, data + at + length);
            at += length;
            const size_t padding = kPack - pack.size() - 6;
            pack.insert(pack.end(), {0x00, 0x00, 0x01, 0xBE, static_cast<uint8_t>(padding >> 8),
                                     static_cast<uint8_t>(padding)});
        }
        pack.resize(kPack, 0x00);
        movie.insert(movie.end(), pack.begin(), pack.end());
    }
    return movie;
}

std::wstring MovieFile()
{
    static const std::string path = "/tmp/rtav-repair-fuzz-" + std::to_string(getpid()) + ".vro";
    return std::wstring(path.begin(), path.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::vector<uint8_t> movie(data + 1, data + size);
    if (data[0] % 3 == 1)
        for (size_t at = 0; at + sizeof kPackHeader <= movie.size(); at += kPack)
            std::memcpy(movie.data() + at, kPackHeader, sizeof kPackHeader);
    else if (data[0] % 3 == 2)
        movie = BuildPacks(data + 1, size - 1);
    const std::wstring path = MovieFile();
    FILE* file = std::fopen(std::string(path.begin(), path.end()).c_str(), "wb");
    Require(file && std::fwrite(movie.data(), 1, movie.size(), file) == movie.size() && std::fclose(file) == 0);

    const MovieScan scan = ScanMovie(path);
    Require(scan.fileBytes == movie.size());
    uint64_t pack = 0;
    for (const ScannedVobu& vobu : scan.vobus) {
        Require(vobu.firstPack == pack && vobu.packs >= 1 && vobu.packs <= 1023);
        Require(vobu.pictures.pictures > 0 && vobu.pictures.ticks <= kMaxVobuTicks);
        pack += vobu.packs;
    }
    Require(pack * kPack <= movie.size());
    size_t next = 0;
    for (const VobuRun& run : GroupIntoVobs(scan.vobus)) {
        Require(run.first == next && run.count > 0);
        const std::vector<_tagMuxVobu> table = VobuTable(std::span<const ScannedVobu>(scan.vobus).subspan(run.first, run.count));
        Require(table.size() == run.count + 1);
        for (size_t i = 0; i + 1 < table.size(); ++i)
            Require(table[i + 1].startPack > table[i].startPack && table[i + 1].startTime >= table[i].startTime);
        next += run.count;
    }
    Require(next == scan.vobus.size());
    return 0;
}

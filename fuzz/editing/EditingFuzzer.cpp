// Arbitrary bytes as VR_MANGR.IFO, opened through the C interface and, when they open, walked by
// every query, then by deletions and the other edits (texts, play lists, entry points), then by
// the queries again and a save. Nothing may crash, hang
// or leak, and the cursor must never point into what a deletion removed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "rtav/rtav.h"

namespace {

// Enough numbers past each count to try the refusals, few enough to keep every input quick.
constexpr int kMaxPerLevel = 12;

// The folder the inputs are written into, removed when the run ends.
class ScratchFolder {
public:
    ScratchFolder()
    {
        const std::filesystem::path base =
            std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        m_path = base / ("rtav-fuzz-editing-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_path / "DVD_RTAV");
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

const std::filesystem::path& Folder()
{
    static const ScratchFolder folder;
    return folder.path();
}

template <class Record>
Record Blank()
{
    Record record{};
    record.cbSize = sizeof record;
    return record;
}

void WalkEntryPoints(RtavHandle h, int pgc, int program, int cell, int count)
{
    for (int e = 0; e <= std::min(count + 1, kMaxPerLevel); ++e) {
        auto record = Blank<RtavEntryPointRecord>();
        RtavGetEntryPointInfo(h, pgc, program, cell, e, &record);
    }
}

void WalkCells(RtavHandle h, int pgc, int program, int cells)
{
    for (int c = 0; c <= std::min(cells + 1, kMaxPerLevel); ++c) {
        auto record = Blank<RtavCellRecord>();
        if (RtavGetCellInfo(h, pgc, program, c, &record) == 0)
            WalkEntryPoints(h, pgc, program, c, static_cast<int>(record.entryPointCount));
    }
}

void WalkPgcs(RtavHandle h)
{
    for (int pgc = 0; pgc <= kMaxPerLevel; ++pgc) {
        int programs = 0, cells = 0;
        if (RtavGetPgcCounts(h, pgc, &programs, &cells) != 0)
            continue;
        if (pgc != 0) {
            WalkCells(h, pgc, 0, cells);
            continue;
        }
        for (int p = 0; p <= std::min(programs + 1, kMaxPerLevel); ++p) {
            auto record = Blank<RtavProgramRecord>();
            if (RtavGetProgramInfo(h, 0, p, &record) == 0)
                WalkCells(h, 0, p, static_cast<int>(record.cellCount));
        }
    }
}

void WalkVobs(RtavHandle h)
{
    for (int v = 0; v <= kMaxPerLevel; ++v) {
        auto vob = Blank<RtavVobRecord>();
        if (RtavGetVobInfo(h, v, &vob) != 0)
            continue;
        auto stream = Blank<RtavVobStreamRecord>();
        RtavGetVobStreamInfo(h, static_cast<int>(vob.streamInfoNumber), &stream);
        const uint64_t length = vob.endPtm - vob.startPtm;
        for (uint64_t time : {uint64_t{0}, length / 3, length / 2, length, length + 1, ~uint64_t{0}}) {
            auto vobu = Blank<RtavVobuRecord>();
            RtavFindVobu(h, v, &time, &vobu);
        }
    }
    for (int s = 0; s <= kMaxPerLevel; ++s) {
        auto stream = Blank<RtavVobStreamRecord>();
        RtavGetVobStreamInfo(h, s, &stream);
    }
    int playlists = 0;
    RtavGetPlaylistCount(h, &playlists);
    for (int l = 0; l <= std::min(playlists + 1, kMaxPerLevel); ++l) {
        auto record = Blank<RtavPlaylistRecord>();
        RtavGetPlaylistInfo(h, l, &record);
    }
}

void Walk(RtavHandle h)
{
    WalkPgcs(h);
    WalkVobs(h);
}

// An edit other than a deletion, chosen by one byte: its numbers and times come from the byte too.
void Reshape(RtavHandle h, uint8_t byte, const RtavManufacturerInfo& maker)
{
    const int a = byte & 3, b = byte >> 2 & 7, c = byte >> 5;
    const uint64_t time = uint64_t{byte} * 13'513'500;  // up to about two minutes, in 27 MHz ticks
    const RtavPlaylistItem items[] = {{sizeof(RtavPlaylistItem), b, c, 0, 0, 0},
                                      {sizeof(RtavPlaylistItem), a, 1, 0, time / 4, time}};
    int number = 0;
    switch (byte % 7) {
    case 0:
        RtavSetProgramTexts(h, 0, b, "LABEL", "Title \xC3\xA4", &maker);
        break;
    case 1:
        RtavSetPlaylistTexts(h, b, nullptr, "List", &maker);
        break;
    case 2:
        RtavCreatePlaylist(h, items, 1 + (a & 1), "PL", nullptr, &maker, &number);
        break;
    case 3:
        RtavAddPlaylistItems(h, b, c, items, 2, &maker);
        break;
    case 4:
        (a & 1) ? RtavRemovePlaylistItem(h, b, c, &maker) : RtavMovePlaylistItem(h, b, c, a, &maker);
        break;
    case 5:
        RtavAddEntryPoint(h, 0, b, 1 + (a & 1), time, &maker, &number);
        break;
    default:
        RtavRemoveEntryPoint(h, 0, b, 1, c, &maker);
        break;
    }
}

// Edits chosen by the input's last bytes, each followed by a query at the cursor's numbers.
void Edit(RtavHandle h, const uint8_t* data, size_t size)
{
    static const RtavManufacturerInfo maker{sizeof(RtavManufacturerInfo), "FUZZ", 4, "data", 4};
    for (size_t i = size >= 6 ? size - 6 : 0; i < size; ++i) {
        const int a = data[i] & 3, b = data[i] >> 2 & 7, c = data[i] >> 5;
        if (i + 2 < size) {
            Reshape(h, data[i], maker);
            continue;
        }
        switch (data[i] % 3) {
        case 0:
            RtavDeleteCell(h, a == 3 ? 1 : 0, a == 3 ? 0 : b, c, &maker);
            break;
        case 1:
            RtavDeleteProgram(h, 0, b, &maker);
            break;
        default:
            RtavDeletePlaylist(h, b, &maker);
            break;
        }
        auto record = Blank<RtavCellRecord>();
        RtavGetCellInfo(h, 0, b, 1, &record);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path ifo = Folder() / "DVD_RTAV" / "VR_MANGR.IFO";
    {
        std::ofstream out(ifo, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    RtavHandle h = nullptr;
    if (RtavCreate(&h) != 0)
        return 0;
    if (RtavOpen(h, Folder().wstring().c_str()) == 0) {
        Walk(h);
        Edit(h, data, size);
        Walk(h);
        RtavClose(h);
    }
    RtavDestroy(h);
    return 0;
}

// What the editing tests compare: everything the host can ask about a recording, and the tree a
// saved file holds.
#pragma once

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editing/EditingFixture.h"
#include "ifo/RtrVmg.h"

namespace editing {

// Everything the host can ask about the recording, one line per answer, so that two handles
// (or one handle before and after a call) can be compared whole.
inline std::vector<std::string> Survey(RtavHandle handle)
{
    std::vector<std::string> lines;
    auto line = [&](auto&&... parts) {
        std::ostringstream out;
        ((out << parts << ' '), ...);
        lines.push_back(out.str());
    };
    for (int pgc = 0;; ++pgc) {
        int programs = 0, cells = 0;
        if (RtavGetPgcCounts(handle, pgc, &programs, &cells) != 0)
            break;
        line("pgc", pgc, programs, cells);
        for (int p = 1; p <= programs; ++p) {
            auto program = Blank<RtavProgramRecord>();
            EXPECT_EQ(RtavGetProgramInfo(handle, pgc, p, &program), 0);
            line("program", p, program.programType, program.cellCount, Area(program.primaryText),
                 Area(program.secondaryText));
        }
        for (int p = pgc == 0 ? 1 : 0; p <= (pgc == 0 ? programs : 0); ++p) {
            for (int c = 1;; ++c) {
                auto cell = Blank<RtavCellRecord>();
                if (RtavGetCellInfo(handle, pgc, p, c, &cell) != 0)
                    break;
                line("cell", p, c, cell.kind, cell.number, cell.entryPointCount, cell.kind == 0 ? cell.startPtm : 0,
                     cell.kind == 0 ? cell.endPtm : 0);
                for (uint32_t e = 1; cell.kind == 0 && e <= cell.entryPointCount; ++e) {
                    auto entry = Blank<RtavEntryPointRecord>();
                    EXPECT_EQ(RtavGetEntryPointInfo(handle, pgc, p, c, static_cast<int>(e), &entry), 0);
                    line("entry point", e, entry.ptm, Area(entry.primaryText), Area(entry.secondaryText));
                }
            }
        }
    }
    for (int v = 1;; ++v) {
        auto vob = Blank<RtavVobRecord>();
        if (RtavGetVobInfo(handle, v, &vob) != 0)
            break;
        line("vob", v, vob.streamInfoNumber, vob.startPtm, vob.endPtm, vob.startSector, vob.sectorCount,
             vob.recorded.wDay);
    }
    for (int s = 1;; ++s) {
        auto sti = Blank<RtavVobStreamRecord>();
        if (RtavGetVobStreamInfo(handle, s, &sti) != 0)
            break;
        line("sti", s, sti.video.width, sti.video.height, sti.audio0.bitRate);
    }
    int playlists = 0;
    EXPECT_EQ(RtavGetPlaylistCount(handle, &playlists), 0);
    for (int l = 1; l <= playlists; ++l) {
        auto playlist = Blank<RtavPlaylistRecord>();
        EXPECT_EQ(RtavGetPlaylistInfo(handle, l, &playlist), 0);
        line("playlist", l, playlist.type, playlist.pgcNumber, Area(playlist.primaryText),
             Area(playlist.secondaryText));
    }
    return lines;
}

inline std::unique_ptr<CRtrVmg> ReadTree(const std::filesystem::path& ifo)
{
    auto vmg = std::make_unique<CRtrVmg>();
    vmg->Initialize();
    vmg->ReadFromFile(ifo.wstring());
    return vmg;
}

}  // namespace editing

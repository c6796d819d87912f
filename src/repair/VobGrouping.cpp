#include "repair/VobGrouping.h"

#include <optional>

#include "ifo/Tmapi.h"
#include "mux/VobSplit.h"

namespace {

constexpr int64_t kTicksPer90k = 300;
// A VOBU's step ahead is bounded by the time map before a recording would start a new VOB.
static_assert(kMaxVobuTicks < CVobSplit::kMostForwards);

int64_t StartTicks(const ScannedVobu& vobu) { return static_cast<int64_t>(vobu.rdi.startPtm); }
int64_t EndTicks(const ScannedVobu& vobu) { return StartTicks(vobu) + vobu.pictures.ticks; }

bool Continues(const ScannedVobu& previous, const ScannedVobu& next, const std::optional<VideoFormat>& format)
{
    const int64_t step = StartTicks(next) - StartTicks(previous);
    const int64_t gap = StartTicks(next) - EndTicks(previous);
    return next.rdi.recorded == previous.rdi.recorded && next.firstScr >= previous.lastScr &&
           (!format || !next.pictures.format || *next.pictures.format == *format) && step > 0 &&
           step <= kMaxVobuTicks && -gap <= CVobSplit::kMostBackwards;
}

}  // namespace

std::vector<VobuRun> GroupIntoVobs(std::span<const ScannedVobu> vobus)
{
    std::vector<VobuRun> runs;
    std::optional<VideoFormat> format;
    for (size_t i = 0; i < vobus.size(); ++i) {
        if (runs.empty() || runs.back().count == CTmapi::kMaxEntries || !Continues(vobus[i - 1], vobus[i], format)) {
            runs.push_back({i, 0});
            format.reset();
        }
        ++runs.back().count;
        if (!format)
            format = vobus[i].pictures.format;
    }
    return runs;
}

std::vector<_tagMuxVobu> VobuTable(std::span<const ScannedVobu> vob)
{
    std::vector<_tagMuxVobu> table;
    table.reserve(vob.size() + 1);
    for (const ScannedVobu& vobu : vob) {
        _tagMuxVobu entry{};
        entry.startPack = vobu.firstPack - vob.front().firstPack;
        entry.startTime = static_cast<uint32_t>(StartTicks(vobu) / kTicksPer90k);
        entry.referenceInfo = vobu.pictures.referenceInfo;
        table.push_back(entry);
    }
    _tagMuxVobu end{};
    end.startPack = vob.back().firstPack + vob.back().packs - vob.front().firstPack;
    end.startTime = static_cast<uint32_t>(EndTicks(vob.back()) / kTicksPer90k);
    table.push_back(end);
    return table;
}

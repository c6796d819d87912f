// Arbitrary bytes as the packs of a range an extraction cuts out of a movie file (which other
// writers made): the audio cut to whole frames, the VOBU's first pack made a navigation pack and
// the time stamps moved, pack by pack. Nothing may read or write outside a pack.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "AudioCuts.h"
#include "NavigationPack.h"
#include "PackTimeShift.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using rtavtool::AudioCuts;
    constexpr size_t kPack = AudioCuts::kPackSize;
    if (size < 1)
        return 0;
    // The first byte picks where the tail starts and the time shift; the rest are the packs.
    const uint8_t choice = data[0];
    std::vector<uint8_t> packs(data + 1, data + 1 + (size - 1) / kPack * kPack);
    const uint64_t count = packs.size() / kPack;
    if (count == 0)
        return 0;
    const uint64_t tailAt = std::min<uint64_t>(choice & 0x0F, count - 1);
    const std::span<const uint8_t> all(packs);
    const AudioCuts cuts(all, all.subspan(tailAt * kPack), tailAt);
    const int64_t shift = (int64_t{choice >> 4} - 8) * 300 * 3003;
    for (uint64_t i = 0; i < count; ++i) {
        const std::span<uint8_t, kPack> pack(packs.data() + i * kPack, kPack);
        cuts.Apply(i, pack);
        if (rtavtool::NavigationPack::OpensVobu(pack))
            rtavtool::NavigationPack::Replace(pack);
        if (rtavtool::PackTimeShift::Scr(pack))
            rtavtool::PackTimeShift::Shift(pack, shift);
    }
    return 0;
}

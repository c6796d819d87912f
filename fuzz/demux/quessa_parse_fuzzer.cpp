// Any bytes as a source: the analysis and every query end without a crash, hang or leak, and what
// they report stays inside its records.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "quessa.h"

namespace {

struct Source {
    const uint8_t* data;
    size_t size;
};

uint32_t QUESSA_CALL ReadSource(intptr_t, uint64_t offset, uint8_t* buffer, uint32_t length, void* context)
{
    const auto& source = *static_cast<const Source*>(context);
    if (offset >= source.size)
        return 0;
    const size_t n = std::min<size_t>(length, source.size - offset);
    std::memcpy(buffer, source.data + offset, n);
    return static_cast<uint32_t>(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Source source{data, size};
    // Also claim more bytes than there are: the reader must cope with short reads.
    for (uint64_t claimed : {uint64_t{size}, uint64_t{size} * 3 + 17}) {
        const intptr_t parser = MpsCreateParserHandle(0, ReadSource, claimed);
        if (MpsParseStream(parser, &source)) {
            int32_t type = -1;
            int64_t duration = 0;
            if (!MpsGetStreamInfo(parser, &type, &duration) || type < 0 || type > 4)
                __builtin_trap();
            RtavVideoInfo video;
            MpsGetVideoInfo(parser, &video);
            RtavAudioInfo audio;
            MpsGetAudioInfo(parser, &audio);
            uint8_t header[512];
            const uint32_t length = MpsGetVideoSequenceHeader(parser, nullptr, 0);
            if (MpsGetVideoSequenceHeader(parser, header, sizeof header) != length || length > size)
                __builtin_trap();
        }
        MpsCloseParser(parser);
    }
    return 0;
}

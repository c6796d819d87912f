// Arbitrary bytes as the head or tail of a source: the sequence header and the video time
// stamps the progress estimate reads from it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "SourceEstimate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    rtavtool::FindSequenceHeader(bytes);
    rtavtool::VideoPresentationTimes(bytes);
    return 0;
}

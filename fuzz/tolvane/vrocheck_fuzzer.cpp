// Arbitrary bytes as a movie stream, or split into a management file and a movie file.
#include <cstddef>
#include <cstdint>

#include "VroCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const std::span<const uint8_t> rest(data + 3, size - 3);
    if (data[0] & 1) {
        VroCheck::CheckVob(rest);
    } else {
        const size_t ifoSize = std::min<size_t>(rest.size(), size_t{data[1]} << 8 | data[2]);
        VroCheck::CheckRecording(rest.first(ifoSize), rest.subspan(ifoSize));
    }
    return 0;
}

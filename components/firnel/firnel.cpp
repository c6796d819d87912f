// The decoder on libmpg123's feed interface, one handle per decoder.
#include "firnel.h"

#include <mpg123.h>

#include <mutex>
#include <new>

struct firnel_decoder {
    mpg123_handle* mpg = nullptr;
};

namespace {

// Whole frames come in, so no read-ahead is needed to trust a header; output is s16le stereo at
// whatever rate the stream has, every frame decoded as it stands (no gapless trimming).
constexpr long kFlags = MPG123_FORCE_STEREO | MPG123_QUIET | MPG123_NO_READAHEAD | MPG123_FORCE_ENDIAN |
                        MPG123_SKIP_ID3V2 | MPG123_IGNORE_INFOFRAME;

bool Configure(mpg123_handle* mpg)
{
    if (mpg123_param(mpg, MPG123_FLAGS, kFlags, 0) != MPG123_OK || mpg123_format_none(mpg) != MPG123_OK)
        return false;
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        if (mpg123_format(mpg, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK)
            return false;
    return mpg123_open_feed(mpg) == MPG123_OK;
}

}  // namespace

extern "C" FIRNEL_API FirnelHandle FIRNEL_CALL firnel_open(void)
{
    try {
        static std::once_flag initialised;
        std::call_once(initialised, [] { mpg123_init(); });
        int error = MPG123_OK;
        mpg123_handle* mpg = mpg123_new(nullptr, &error);
        if (!mpg)
            return nullptr;
        if (!Configure(mpg)) {
            mpg123_delete(mpg);
            return nullptr;
        }
        return new firnel_decoder{mpg};
    } catch (...) {
        return nullptr;
    }
}

extern "C" FIRNEL_API void FIRNEL_CALL firnel_close(FirnelHandle decoder)
{
    if (!decoder)
        return;
    mpg123_delete(decoder->mpg);
    delete decoder;
}

extern "C" FIRNEL_API int FIRNEL_CALL firnel_decode(FirnelHandle decoder, const uint8_t** input,
                                                    const uint8_t* inputEnd, uint32_t* reserved, uint8_t** output,
                                                    uint8_t* outputEnd, uint32_t* count)
{
    if (!decoder || !input || !*input || !inputEnd || inputEnd < *input || !output || !*output || !outputEnd ||
        outputEnd < *output || !count)
        return -1;
    if (reserved)
        *reserved = 0;
    const size_t room = *count < static_cast<size_t>(outputEnd - *output) ? *count : outputEnd - *output;
    *count = 0;
    const size_t inputSize = static_cast<size_t>(inputEnd - *input);
    if (inputSize && mpg123_feed(decoder->mpg, *input, inputSize) != MPG123_OK)
        return 0;
    *input = inputEnd;
    size_t written = 0;
    while (written < room) {
        size_t done = 0;
        const int result = mpg123_read(decoder->mpg, *output + written, room - written, &done);
        written += done;
        if (result == MPG123_NEW_FORMAT)
            continue;
        if (result != MPG123_OK || done == 0)
            break;  // MPG123_NEED_MORE, or a damaged frame that a later one resyncs from
    }
    *output += written;
    *count = static_cast<uint32_t>(written);
    return static_cast<int>(written);
}

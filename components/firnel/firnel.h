/*
 * firnel — the MPEG audio decoder component (MPEG-1/2 Layer I, II and III).
 *
 * The caller opens a decoder, hands it one whole frame at a time, in stream order, and gets the
 * frame's PCM back at once: 16-bit samples, least significant byte first, always two channels
 * interleaved (a one-channel source is duplicated into both). No exception crosses this
 * interface and nothing is printed.
 */
#ifndef FIRNEL_H
#define FIRNEL_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define FIRNEL_CALL __stdcall
#else
#define FIRNEL_CALL
#endif
#if defined(_WIN32)
#define FIRNEL_API __declspec(dllexport)
#elif defined(__GNUC__)
#define FIRNEL_API __attribute__((visibility("default")))
#else
#define FIRNEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct firnel_decoder* FirnelHandle;

/* A new decoder, or null when none could be made. */
FIRNEL_API FirnelHandle FIRNEL_CALL firnel_open(void);

/* Releases the decoder; null is ignored. */
FIRNEL_API void FIRNEL_CALL firnel_close(FirnelHandle decoder);

/*
 * Decodes the bytes from *input to inputEnd (one whole frame) into the buffer from *output to
 * outputEnd.
 *   input    in: the first byte; out: advanced past every byte taken (all of them).
 *   reserved written as 0.
 *   output   in: where PCM goes; out: advanced past the PCM written.
 *   count    in: the room in bytes (at most outputEnd - *output); out: the PCM bytes written.
 * Returns the PCM bytes written (> 0), 0 when the frame gave no PCM (damaged, or its data is not
 * complete yet), -1 for a null or inconsistent argument. PCM that does not fit is kept and written
 * first by the next call.
 */
FIRNEL_API int FIRNEL_CALL firnel_decode(FirnelHandle decoder, const uint8_t** input, const uint8_t* inputEnd,
                                         uint32_t* reserved, uint8_t** output, uint8_t* outputEnd,
                                         uint32_t* count);

#ifdef __cplusplus
}
#endif

#endif /* FIRNEL_H */

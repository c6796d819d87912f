/*
 * quessa — the program-stream parser and demultiplexer component.
 *
 * Two independent services:
 *
 * Parsing. MpsCreateParserHandle takes the total size of a source and a function that reads any
 * range of it; MpsParseStream reads the head and the tail of the source through that function
 * (never the whole of a long source) and works out what it is: a program stream (MPEG-2, or an
 * MPEG-1 system stream), an MPEG-1/2 video, MPEG audio or AC-3 elementary stream. The
 * MpsGet... functions then report the kind, the duration and the properties of its video and
 * audio, in the records of rtav/rtav.h. MpsCloseParser releases the handle.
 *
 * Demultiplexing. MpsCreateDemux takes a callback; every MpsDemux call parses the bytes given
 * (packs, system headers, PES packets, in any block sizes: an incomplete packet is kept for the
 * next call) and calls the callback once per PES packet with payload, on the calling thread,
 * before returning. Padding, private stream 2 and other packets without elementary-stream data
 * are skipped; the bytes after damage are skipped up to the next pack or packet start.
 * Private stream 1 payload is delivered without its sub-stream header (AC-3 and DTS 4 bytes,
 * LPCM 7 bytes, other sub-streams 1 byte). MpsCloseDemux releases the handle.
 *
 * Handles are pointer-sized, -1 on failure; a value that is not a live handle of the right kind
 * is refused (0 or -1 back) and never dereferenced. No exception leaves a function.
 */
#ifndef QUESSA_H
#define QUESSA_H

#include <stdint.h>

#include "rtav/rtav.h"

#if defined(_WIN32) && !defined(_WIN64)
#define QUESSA_CALL __stdcall
#else
#define QUESSA_CALL
#endif
#if defined(_WIN32)
#define QUESSA_API __declspec(dllexport)
#elif defined(__GNUC__)
#define QUESSA_API __attribute__((visibility("default")))
#else
#define QUESSA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** Time stamp value of a PES packet that carried none. */
#define MPS_NO_TIME_STAMP INT64_MAX

/** Stream types of MpsGetStreamInfo. */
#define MPS_STREAM_PROGRAM 0     /**< program stream: video and audio may both be present */
#define MPS_STREAM_VIDEO_RAW 1   /**< video elementary stream without a usable sequence header */
#define MPS_STREAM_VIDEO 2       /**< MPEG-1 or MPEG-2 video elementary stream */
#define MPS_STREAM_MPEG_AUDIO 3  /**< MPEG audio elementary stream */
#define MPS_STREAM_AC3 4         /**< AC-3 elementary stream */

/** One payload piece, handed to the demultiplexer callback; valid during the call only. */
typedef struct MpsDemuxPacket {
    int64_t pts;          /**< 90 kHz, or MPS_NO_TIME_STAMP */
    int64_t dts;          /**< 90 kHz, or MPS_NO_TIME_STAMP (also when the packet had only a PTS) */
    uint8_t streamId;     /**< stream_id of the PES packet */
    uint8_t subStreamId;  /**< first payload byte of private stream 1 (stream id 0xBD), else 0 */
    uint8_t reserved[2];
    const uint8_t* data;  /**< the elementary-stream bytes */
    uint32_t length;      /**< their number, above 0 */
    void* context;        /**< the context given to MpsDemux */
} MpsDemuxPacket;

/** Demultiplexer callback; `value` is the value given to MpsCreateDemux. */
typedef void(QUESSA_CALL* MpsDemuxProc)(intptr_t value, const MpsDemuxPacket* packet);

/** Read function of a parser: up to `length` bytes from byte `offset` of the source into
 *  `buffer`; returns how many it read (0 at the end or on failure). `value` is the value given
 *  to MpsCreateParserHandle, `context` the one given to MpsParseStream. */
typedef uint32_t(QUESSA_CALL* MpsReadProc)(intptr_t value, uint64_t offset, uint8_t* buffer,
                                           uint32_t length, void* context);

/** A demultiplexer calling `callback`; -1 when the callback is null or memory is short. */
QUESSA_API intptr_t QUESSA_CALL MpsCreateDemux(intptr_t value, MpsDemuxProc callback);
/** Parses `length` bytes; 1 on success, 0 for a bad handle or null bytes with a length. */
QUESSA_API int QUESSA_CALL MpsDemux(intptr_t handle, const uint8_t* data, uint32_t length, void* context);
/** Releases the demultiplexer; a kept incomplete packet is dropped. */
QUESSA_API void QUESSA_CALL MpsCloseDemux(intptr_t handle);

/** A parser for a source of `size` bytes read through `read`; -1 when `read` is null. */
QUESSA_API intptr_t QUESSA_CALL MpsCreateParserHandle(intptr_t value, MpsReadProc read, uint64_t size);
/** Analyses the source; non-zero when it is one of the stream types above. */
QUESSA_API int QUESSA_CALL MpsParseStream(intptr_t handle, void* context);
/** The stream type (MPS_STREAM_...) and the duration in 100-ns units; 0 before a successful
 *  MpsParseStream. */
QUESSA_API int QUESSA_CALL MpsGetStreamInfo(intptr_t handle, int32_t* type, int64_t* duration);
/** The first video stream's properties; 0 when the source has none. */
QUESSA_API int QUESSA_CALL MpsGetVideoInfo(intptr_t handle, RtavVideoInfo* info);
/** The length of the first video stream's sequence header with its extensions (0 when none);
 *  the bytes are copied when `buffer` is not null and `size` is at least that length. */
QUESSA_API uint32_t QUESSA_CALL MpsGetVideoSequenceHeader(intptr_t handle, uint8_t* buffer, uint32_t size);
/** The first audio stream's properties; 0 when the source has none. */
QUESSA_API int QUESSA_CALL MpsGetAudioInfo(intptr_t handle, RtavAudioInfo* info);
/** Releases the parser. */
QUESSA_API void QUESSA_CALL MpsCloseParser(intptr_t handle);

#ifdef __cplusplus
}
#endif

#endif /* QUESSA_H */

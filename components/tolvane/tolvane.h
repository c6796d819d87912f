/*
 * tolvane — the DVD-VR program-stream multiplexer component.
 *
 * The caller fills a MuxConfig with one MuxStreamDesc per elementary stream and calls
 * mux_initialize, then mux_encode, which pulls access units through each stream's input
 * callback until every stream has delivered its end (an all-zero record), writes 2048-byte packs
 * through the output callback and leaves a VOBU table in the context; mux_deinitialize releases
 * the context. Times are 27 MHz ticks on the way in and 90 kHz in the VOBU table. No exception
 * or longjmp crosses this interface. Every pass ends: what it writes is bounded by what its
 * inputs hand over, and one that would write more is stopped with MUX_E_RUNAWAY.
 */
#ifndef TOLVANE_H
#define TOLVANE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define MUX_CALL __stdcall
#else
#define MUX_CALL
#endif
#if defined(_WIN32)
#define MUX_API /* tolvane.def exports the functions under their decorated names */
#elif defined(__GNUC__)
#define MUX_API __attribute__((visibility("default")))
#else
#define MUX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define MUX_CONFIG_SIGNATURE 0x5007CB57u
#define MUX_MODE_VOBU_TABLE 4u
#define MUX_PACK_SIZE 2048u

/* Picture flags of MuxAccessUnit::pictureFlags. */
#define MUX_AU_PICTURE 0x01u        /* always set for video */
#define MUX_AU_GOP_HEADER 0x02u     /* a GOP header lies in the unit */
#define MUX_AU_SEQUENCE_END 0x08u   /* the unit ends with a sequence end code */
#define MUX_AU_FRAME_COMPLETE 0x20u /* a frame picture, or the second field of a pair */
#define MUX_AU_REFERENCE 0x40u      /* not a B picture */
#define MUX_AU_SECOND_FIELD 0x80u   /* the second field of a field pair */

/* One access unit handed to the multiplexer; all zero = the stream has ended. */
typedef struct _tagMuxAccessUnit {
    const uint8_t* data;         /* the unit's bytes; valid until the stream is asked again */
    uint32_t length;
    uint8_t lpcmHeader[3];       /* LPCM: frame number/emphasis, quantisation/frequency/channels, 0x80 */
    uint8_t pictureFlags;        /* video: MUX_AU_... */
    int32_t pictureHeaderOffset; /* video: offset of the picture start code in data */
    int64_t pts;                 /* 27 MHz; INT64_MAX: none, the unit follows on from the ones before */
    int64_t dts;                 /* 27 MHz; INT64_MAX: none (video: the PTS) */
    int64_t presentationEnd;     /* video: PTS plus the display duration, 27 MHz */
    uint32_t extraCount;         /* always 0 */
    const void* extra;           /* always null */
} _tagMuxAccessUnit;

typedef void(MUX_CALL* MuxInputProc)(void* user, _tagMuxAccessUnit* unit);
/* Writes context->outputLength bytes from context->outputData; returns the number written. When
 * mux_initialize set keptRuns to 2 or more, those bytes stay as they are until the callback has
 * been called keptRuns - 1 more times or the context is released: the caller may still be
 * writing them meanwhile, in the background, without a copy. */
typedef int(MUX_CALL* MuxOutputProc)(void* context);

typedef struct _tagMuxStreamDesc {
    uint32_t streamId;     /* 0xE0+n video, 0xC0+n MPEG audio, 0x80+n AC-3, 0xA0+n LPCM, 0x20+n sub-picture */
    uint32_t reserved4;
    uint32_t bufferSize;   /* decoder buffer in bytes */
    uint32_t bitRate;      /* bits per second */
    uint32_t reserved16[3];
    uint32_t lpcmPayloadPerPack; /* LPCM: sample bytes per pack (whole sample groups) */
    void* user;            /* handed back to input */
    MuxInputProc input;
} _tagMuxStreamDesc;

typedef struct _tagMuxOption {
    uint32_t value;        /* 100 */
    uint32_t reserved[4];
} _tagMuxOption;

typedef struct _tagMuxConfig {
    uint32_t signature;    /* MUX_CONFIG_SIGNATURE */
    _tagMuxOption* option; /* null when every video stream is MPEG-1 */
    uint32_t keptRuns;     /* written by mux_initialize: the output runs it keeps (see MuxOutputProc) */
    uint32_t mode;         /* MUX_MODE_VOBU_TABLE */
    uint32_t packSize;     /* MUX_PACK_SIZE */
    uint32_t value20;      /* 1 */
    uint32_t recordedDate; /* MUX_RECORDED_DATE: VOBU_REC_TM of every RDI pack, with recordedTime */
    uint32_t value28;      /* 0x01010100 */
    uint32_t streamCount;
    _tagMuxStreamDesc* streams;
    MuxOutputProc output;
    uint32_t recordedTime; /* MUX_RECORDED_TIME */
} _tagMuxConfig;

/* The recording time the RDI packs carry, given by the caller so that the stream depends on its
 * inputs alone; both words 0 write the field as zero. The year is kept to 14 bits there. */
#define MUX_RECORDED_DATE(year, month, day) \
    ((uint32_t)((year) & 0xFFFFu) << 16 | (uint32_t)((month) & 0xFFu) << 8 | (uint32_t)((day) & 0xFFu))
#define MUX_RECORDED_TIME(hour, minute, second) \
    ((uint32_t)((hour) & 0xFFu) << 16 | (uint32_t)((minute) & 0xFFu) << 8 | (uint32_t)((second) & 0xFFu))

/* One VOBU of the pass; entry n of the table marks the end of the last VOBU. */
typedef struct _tagMuxVobu {
    uint32_t startPack;    /* pack number of the VOBU's RDI pack from the VOB's first pack */
    uint32_t startTime;    /* 90 kHz: the VOBU's start presentation time */
    uint8_t referenceInfo; /* packs through the end of the first I picture (RDI pack = 1); 255 when more; 0 none */
    uint8_t reserved[3];
} _tagMuxVobu;

typedef struct _tagMuxVobuTable {
    uint32_t count;        /* n */
    _tagMuxVobu* entries;  /* n + 1 entries */
} _tagMuxVobuTable;

/* The start of the context the library returns; the rest is the library's own. */
typedef struct _tagMuxContext {
    void* owner;                  /* written by the caller after mux_initialize */
    _tagMuxVobuTable* vobuTable;  /* valid after mux_encode, until mux_deinitialize */
    void* reserved8;
    void* reserved12;
    const uint8_t* outputData;    /* during the output callback */
    uint32_t outputLength;
} _tagMuxContext;

/* Results of mux_encode and mux_deinitialize. */
#define MUX_OK 0
#define MUX_E_CONTEXT 1      /* not a live context of this library */
#define MUX_E_OUTPUT 2       /* the output callback took fewer bytes than offered; nothing more was written */
#define MUX_E_ALREADY_RUN 3  /* mux_encode runs once per context */
#define MUX_E_INTERNAL 4     /* out of memory or an internal fault; the pass stopped */
#define MUX_E_UNIT_TOO_LARGE 5 /* a unit is larger than its stream's decoder buffer (damaged); the pass stopped */
#define MUX_E_RUNAWAY 6      /* the pass wrote far more packs than its input can fill (a fault); it stopped */

/* Null when the configuration is invalid: wrong signature or pack size, no output callback, not
 * exactly one video stream, a stream without input, of an unknown kind, with a buffer smaller
 * than one pack, or LPCM without a payload size that fits a pack. */
MUX_API _tagMuxContext* MUX_CALL mux_initialize(_tagMuxConfig* config);
MUX_API int MUX_CALL mux_encode(_tagMuxContext* context);
MUX_API int MUX_CALL mux_deinitialize(_tagMuxContext* context);

#ifdef __cplusplus
}
#endif

/* On 32-bit Windows the records have the sizes and offsets the binding's callers rely on. */
#if defined(_WIN32) && !defined(_WIN64)
#ifdef __cplusplus
#define MUX_STATIC_ASSERT static_assert
#else
#define MUX_STATIC_ASSERT _Static_assert
#endif
MUX_STATIC_ASSERT(sizeof(_tagMuxAccessUnit) == 48, "_tagMuxAccessUnit");
MUX_STATIC_ASSERT(offsetof(_tagMuxAccessUnit, pts) == 16, "_tagMuxAccessUnit");
MUX_STATIC_ASSERT(offsetof(_tagMuxAccessUnit, extraCount) == 40, "_tagMuxAccessUnit");
MUX_STATIC_ASSERT(sizeof(_tagMuxStreamDesc) == 40, "_tagMuxStreamDesc");
MUX_STATIC_ASSERT(offsetof(_tagMuxStreamDesc, user) == 32, "_tagMuxStreamDesc");
MUX_STATIC_ASSERT(sizeof(_tagMuxOption) == 20, "_tagMuxOption");
MUX_STATIC_ASSERT(sizeof(_tagMuxConfig) == 48, "_tagMuxConfig");
MUX_STATIC_ASSERT(offsetof(_tagMuxConfig, recordedDate) == 24, "_tagMuxConfig");
MUX_STATIC_ASSERT(offsetof(_tagMuxConfig, output) == 40, "_tagMuxConfig");
MUX_STATIC_ASSERT(offsetof(_tagMuxConfig, recordedTime) == 44, "_tagMuxConfig");
MUX_STATIC_ASSERT(sizeof(_tagMuxVobu) == 12, "_tagMuxVobu");
MUX_STATIC_ASSERT(offsetof(_tagMuxContext, outputData) == 16, "_tagMuxContext");
MUX_STATIC_ASSERT(offsetof(_tagMuxContext, outputLength) == 20, "_tagMuxContext");
#endif

#endif /* TOLVANE_H */

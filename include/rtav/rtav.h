/*
 * rtav — records and edits DVD Video Recording (DVD-VR) file sets.
 *
 * This is the one header a host needs. A host creates a handle with RtavCreate, then either
 * records (RtavAddProgram for every program, RtavWrite once) or edits (RtavOpen, the queries,
 * the deletions, RtavCloseCompacting or RtavClose), and finally releases the handle with
 * RtavDestroy.
 *
 * Every function returns a 32-bit code: 0 on success, a Win32-style error number (6 invalid
 * handle, 13 invalid data, 87 invalid parameter, 2 file not found, 112 disk full, ...) or one of
 * the RTAV_E_ codes below. RtavGetErrorMessage turns any of them into a line of English.
 *
 * Records passed by pointer start with their own size in bytes, which must equal sizeof the
 * record. The output records of the query functions have the same size and layout on every
 * target. Wide strings are wchar_t; narrow texts handed to and from the host are UTF-8.
 *
 * On 32-bit Windows the library is rtav.dll: the functions use __stdcall and are exported by
 * ordinal only, with no names (1 RtavCreate, 2 RtavDestroy, 3 RtavAddProgram, 4 RtavWrite,
 * 5 RtavDeleteRecording, 11 RtavOpen ... 24 RtavDeletePlaylist, in the order declared below);
 * link with its import library or bind with GetProcAddress(module, MAKEINTRESOURCEA(n)).
 * RtavGetErrorMessage, RtavGetLastErrorText, RtavGetProgramTexts, RtavGetPlaylistTexts,
 * RtavCloseCompacting, RtavGetCompactionSpace, RtavLocateRecording, RtavGetRecordingInfo,
 * RtavGetReadNotes, RtavGetRecordingFile, RtavRepair and the edits beyond deletion
 * (RtavSetProgramTexts, RtavSetPlaylistTexts, RtavCreatePlaylist, RtavAddPlaylistItems,
 * RtavRemovePlaylistItem, RtavMovePlaylistItem, RtavAddEntryPoint, RtavRemoveEntryPoint) are not
 * exported there.
 * All calls run on the caller's thread; one handle must not be used by two threads at once.
 *
 * Naming a recording. RtavWrite and RtavOpen take any of the ways people point at a recording,
 * and find its folder the same way (RtavLocateRecording tells which folder that is). Names are
 * matched in any case, as discs and cameras write them (dvd_rtav, vr_mangr.ifo):
 *  - the path of VR_MANGR.IFO, VR_MANGR.BUP or VR_MOVIE.VRO: the recording is the folder it is in;
 *  - a path whose last name is DVD_RTAV: that folder is the recording (RtavWrite creates it when
 *    the folder it goes in exists), never a DVD_RTAV inside it;
 *  - a folder holding a DVD_RTAV folder: that one (the exact spelling first);
 *  - a folder holding VR_MANGR.IFO or VR_MANGR.BUP, whatever its name: that folder;
 *  - any other folder: DVD_RTAV under it, which RtavWrite creates.
 * The recording's folder is formed from the path by names alone: a link on the way is never
 * replaced by its target, so the rules on links below apply to what the host named.
 *
 * Program texts. A program (and a play list, and an entry point) carries two texts of 64 bytes
 * each. Recorders and every other reader of the format show the SECOND one as the title, in the
 * recording's character set; the first is a label kept in ASCII, which readers show as it is (a
 * recorder leaves it empty or a blank). A host that names a program sets secondaryText to the
 * title and leaves primaryText empty or a short ASCII label. The first text is still stored in
 * the recording's set when it is not ASCII, as earlier versions of this library stored titles
 * there; such recordings read as they were written (title in the first text, second empty).
 *
 * Writers, editors and readers. A recording (the DVD_RTAV folder) has at most one writer or
 * editor at a time, across handles and processes. RtavWrite holds the recording from before it
 * reads or creates any file in DVD_RTAV to its end; RtavDeleteRecording holds it for the call;
 * an editing handle holds it from its first successful deletion until RtavClose has saved the
 * change, or until RtavDestroy. A call that finds the recording held returns
 * RTAV_E_RECORDING_LOCKED at once, without waiting, and changes nothing. The first deletion of
 * a handle also returns RTAV_E_RECORDING_LOCKED when VR_MANGR.IFO (or the VR_MANGR.BUP read in
 * its place) is no longer the file that RtavOpen read (another program wrote the recording
 * since): saving that handle's tree would undo the other program's work, so the host opens the
 * recording anew. RtavOpen and the queries take
 * no hold: they neither wait for nor exclude a writer (they see the recording as it was when
 * opened). The hold lives on the DVD_RTAV folder itself, so no lock file appears in the
 * recording and a process that ends, however it ends, holds nothing: on POSIX an flock() of the
 * folder (a file system that keeps no locks, as some network file systems, excludes no one); on
 * Windows a named mutex that exists while the holder keeps it, named after the folder's volume
 * and file index (it excludes the processes of one computer, not those of another computer
 * writing to a shared folder).
 *
 * Symbolic links. A write or an edit never changes a file through a link, and never replaces a
 * link someone put in a recording. RtavWrite and RtavDeleteRecording refuse, with
 * RTAV_E_LINK_REFUSED and before changing anything, a DVD_RTAV folder that is a link, and
 * VR_MOVIE.VRO, VR_MANGR.IFO or VR_MANGR.BUP where they are links; a deletion refuses a linked
 * DVD_RTAV, VR_MANGR.IFO or VR_MANGR.BUP (it never touches VR_MOVIE.VRO). Temporary files are
 * created exclusively under names of their own (VR_MANGR.IFO.<process>.<n>.tmp), never through
 * a link and never over an existing file. Links are followed where the library only reads: by
 * RtavOpen and the queries (a recording reached through a link reads as any other), by the
 * sources of RtavAddProgram, and in the destination or folder path above DVD_RTAV, which is the
 * host's choice of where the recording lives. On Windows every reparse point counts as a link.
 *
 * Names and damaged management files. The files in the recording's folder are found without
 * regard to ASCII case, as the folder is (discs and cameras write vr_mangr.ifo and vr_movie.vro);
 * a write or a save keeps the names it found, and a file it creates beside lower-case names is
 * named in lower case.
 * RtavOpen and RtavWrite into an existing recording read VR_MANGR.IFO; where it is missing,
 * cannot be read or is damaged, they read VR_MANGR.BUP instead, and the next save writes both
 * files again. A table whose start address is 0 is absent. One that is damaged (it starts outside
 * the file, runs past its end, or holds a number that names nothing) refuses the file with 13
 * when every recording needs it (the header, the VOBs and their stream attributes, the still
 * pictures, the programs); an optional one (the play lists with their PGCs, the item texts, the
 * manufacturers' records) is left out and the rest is read: the backup is taken instead when it
 * holds the same recording whole, else the file without that table. A recording read without a
 * table is not changed (RTAV_E_DAMAGED_TABLE), so that saving never loses what could not be read.
 * RtavGetRecordingInfo tells the host what was read and how; RtavGetReadNotes says it in English,
 * and after a refused RtavOpen says which table of which file is damaged and why.
 */
#ifndef RTAV_RTAV_H
#define RTAV_RTAV_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#if defined(_WIN32) && !defined(_WIN64)
#define RTAV_CALL __stdcall
#else
#define RTAV_CALL
#endif

#if defined(_WIN32)
#if defined(RTAV_BUILDING_LIBRARY)
#define RTAV_API /* rtav.def exports the functions, by ordinal only */
#else
#define RTAV_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define RTAV_API __attribute__((visibility("default")))
#else
#define RTAV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** An opaque handle from RtavCreate. */
typedef struct RtavBrisol* RtavHandle;

/* ---------------------------------------------------------------------------------------------
 * Codes
 * ------------------------------------------------------------------------------------------ */

#define RTAV_OK 0
/** The handle is null, destroyed or not a handle of this library. */
#define RTAV_ERROR_INVALID_HANDLE 6
/** Not enough memory. */
#define RTAV_ERROR_NOT_ENOUGH_MEMORY 8
/** VR_MANGR.IFO is not a management-information file, or a table every recording needs is
 *  damaged (and VR_MANGR.BUP does not read either): RtavGetReadNotes names the table and why. */
#define RTAV_ERROR_INVALID_DATA 13
/** An argument check failed (a text that is not UTF-8, say), or a number names no program,
 *  cell, VOB or play list (negative numbers and numbers past a list's end included: no number
 *  is ever cut to its low bits). */
#define RTAV_ERROR_INVALID_PARAMETER 87
/** A host buffer is too small for a whole text (RtavGetProgramTexts, RtavGetPlaylistTexts). */
#define RTAV_ERROR_INSUFFICIENT_BUFFER 122

/** A management-information list is at its limit (64 attribute sets, 999 VOBs, 99 programs,
 *  999 cells, 999 entry points of a cell, or a time-map field of the format). RtavWrite checks
 *  every list but the time map before it writes anything: a job that the recording cannot hold
 *  is refused whole, with nothing written. */
#define RTAV_E_TABLE_FULL ((int)0x20000100u)
/** A deletion touches a protected program. */
#define RTAV_E_PROGRAM_PROTECTED ((int)0x20000101u)
/** A deletion would remove a VOB that a play list still plays. */
#define RTAV_E_VOB_IN_USE ((int)0x20000102u)
/** RtavWrite refused to touch the recording: VR_MOVIE.VRO is shorter than VR_MANGR.IFO says
 *  (an incomplete copy), longer than the VR_MANGR.BUP read in place of a damaged VR_MANGR.IFO
 *  says (its packs behind may be VOBs that only the lost file described), or there without
 *  VR_MANGR.IFO and VR_MANGR.BUP. */
#define RTAV_E_RECORDING_MISMATCH ((int)0x20000103u)
/** Another handle, in this process or another, is writing or editing the recording (see
 *  "Writers, editors and readers" below), or the recording changed after this handle opened it:
 *  nothing was changed. Try again when the other program has finished; an editing handle opens
 *  the recording anew first. */
#define RTAV_E_RECORDING_LOCKED ((int)0x20000104u)
/** The DVD_RTAV folder or a file of the recording that a write or an edit would change is a
 *  symbolic link (see "Symbolic links" below): nothing was changed, and the link's target is
 *  never touched. */
#define RTAV_E_LINK_REFUSED ((int)0x20000105u)
/** A program's text cannot be stored whole in the recording's character set: it holds a
 *  character the set lacks, or takes more than 64 bytes there. Nothing is stored in its place. */
#define RTAV_E_TEXT_UNREPRESENTABLE ((int)0x20000106u)
/** An edit that shortens VR_MOVIE.VRO was committed (its journal is on the disk) but could not be
 *  completed, or the journal of an interrupted edit cannot be read. The recording is left as the
 *  journal describes it; the next RtavOpen or RtavWrite completes the edit. */
#define RTAV_E_INCOMPLETE_EDIT ((int)0x20000107u)
/** The recording was read without a damaged optional table (RtavGetRecordingInfo's
 *  leftOutTables): a write into it or a deletion would save the management information without
 *  that table, so it is refused before anything changes. */
#define RTAV_E_DAMAGED_TABLE ((int)0x20000108u)
/** RtavAddProgram refused a source whose video and audio bit rates together need more than the
 *  10.08 Mbit/s of the movie file's packs carry once the packs' own bytes are paid (pack, PES
 *  and sub-stream headers, time stamps, an RDI pack and a short video pack per VOBU of 0.4 s):
 *  9.8 Mbit/s of video leaves about 80 kbit/s for audio, 448 kbit/s of AC-3 about 9.43 Mbit/s
 *  for video, 1536 kbit/s of LPCM about 8.33 Mbit/s. The rates compared are those the streams
 *  declare (for variable-rate video, its maximum). RtavGetLastErrorText names both rates and the
 *  video's limit beside that audio. Multiplexed anyway, the pictures would reach the decoder
 *  ever later after their decoding times. */
#define RTAV_E_TOTAL_BIT_RATE ((int)0x20000110u)
/** RtavRepair refused: VR_MANGR.IFO or VR_MANGR.BUP still reads as management information, which
 *  a rebuild from the movie file would replace (and lose its texts, entry points and play lists).
 *  Nothing was written; RTAV_REPAIR_FORCE rebuilds all the same. */
#define RTAV_E_REPAIR_NOT_NEEDED ((int)0x20000109u)
/** RtavRepair found nothing to rebuild: VR_MOVIE.VRO does not start with a VOB whose VOBUs,
 *  pictures and stream headers can be read. Nothing was written. */
#define RTAV_E_NOTHING_RECOVERED ((int)0x2000010Au)

/** A time given to a play-list or entry-point edit lies outside its cell: a start or an entry
 *  point at or past the cell's end, an end past it, or an end that, aligned to a picture, is not
 *  behind the start. RtavGetLastErrorText names the time and the cell's length. Nothing changed. */
#define RTAV_E_TIME_OUTSIDE_CELL ((int)0x2000010Bu)

/** A multiplexing pass failed: no (video) stream, the multiplexer did not start, or its output
 *  was not written in full. */
#define RTAV_E_MUX_FAILED ((int)0xA0000001u)
/** The source kind is not 0 to 3, or an entry point lies outside its source or its VOB. */
#define RTAV_E_BAD_SOURCE ((int)0xA0000002u)
/** The destination given to RtavWrite is not an existing folder. */
#define RTAV_E_NO_DESTINATION ((int)0xA0000003u)
/** The host's progress function answered 0. */
#define RTAV_E_ABORTED ((int)0xA0000004u)
/** A stream input failed to deliver data (a host source function answered 0). */
#define RTAV_E_INPUT_FAILED ((int)0xA0000005u)
/** A source file does not parse, or lacks the video or audio stream it needs. RtavGetLastErrorText
 *  says what the file is instead (a Matroska, MP4, AVI or WAV file, an MPEG transport stream,
 *  H.264 or H.265 video bare or in a program stream, a program stream without video or without
 *  audio, an elementary stream where a program stream was expected ...) and how to convert it. */
#define RTAV_E_SOURCE_UNREADABLE ((int)0xA0000009u)
/** During the write, a coded picture of a source's video turned out larger than its decoder
 *  buffer (the sequence header's vbv_buffer_size, at most the 224 KiB of MPEG-2 main level), or
 *  an access unit larger than its stream's buffer reached the multiplexer: video that runs on
 *  without a picture's end (zeros or junk appended) or is otherwise damaged. Nothing of the
 *  write is kept. */
#define RTAV_E_SOURCE_DAMAGED ((int)0xA000000Au)
/** The multiplexer wrote far more packs than the source's data can fill and was stopped: a
 *  fault of the multiplexer on this source (worth reporting, with the source). Nothing of the
 *  write is kept. */
#define RTAV_E_MUX_RUNAWAY ((int)0xA000000Bu)
/** A program stream's audio time stamps jump where its video's go on, so the audio after the
 *  jump belongs to no picture; nothing was written. (Where the video's time stamps jump, or its
 *  picture size or aspect ratio changes, the program goes on in a new VOB instead.) */
#define RTAV_E_DISCONTINUITY ((int)0xA000000Cu)

/* Video that breaks a recording constraint. RtavGetLastErrorText gives the value found (the
 * declared bit rate, the picture size, the display aspect ratio, the frame rate, the profile and
 * level), the values allowed and a remedy. */
/** The video is neither MPEG-1 nor MPEG-2. */
#define RTAV_E_VIDEO_FORMAT ((int)0xA0000014u)
/** The frame rate is neither 29.97 Hz (525 lines) nor 25 Hz (625 lines). */
#define RTAV_E_VIDEO_FRAME_RATE ((int)0xA0000015u)
/** The video bit rate is too high (1.856 Mbit/s for MPEG-1, 9.8 Mbit/s for MPEG-2). */
#define RTAV_E_VIDEO_BIT_RATE ((int)0xA0000016u)
/** The picture size is not one the format allows. */
#define RTAV_E_VIDEO_SIZE ((int)0xA0000017u)
/** The aspect ratio is neither 4:3 nor 16:9. */
#define RTAV_E_VIDEO_ASPECT ((int)0xA0000018u)
/** The MPEG-2 profile and level are not Simple or Main profile at Main level. */
#define RTAV_E_VIDEO_CODING ((int)0xA0000019u)

/* Audio that breaks a recording constraint. For the sampling frequency, the layer and the bit
 * rate RtavGetLastErrorText gives the value found, the values allowed and a remedy. */
/** MPEG audio that is neither MPEG-1 nor the MPEG-2 lower sampling frequencies. */
#define RTAV_E_AUDIO_MPEG_VERSION ((int)0xA0000028u)
/** MPEG audio that is not Layer II. */
#define RTAV_E_AUDIO_LAYER ((int)0xA0000029u)
/** The sampling frequency is not 48 kHz. */
#define RTAV_E_AUDIO_SAMPLING_RATE ((int)0xA000002Au)
/** The audio bit rate is outside what the format allows. */
#define RTAV_E_AUDIO_BIT_RATE ((int)0xA000002Bu)
/** LPCM that is not 16 bits per sample. */
#define RTAV_E_AUDIO_QUANTIZATION ((int)0xA000002Cu)
/** MPEG audio with emphasis. */
#define RTAV_E_AUDIO_EMPHASIS ((int)0xA000002Du)
/** MPEG audio with a multichannel extension. */
#define RTAV_E_AUDIO_EXTENSION ((int)0xA000002Eu)
/** MPEG audio in free format. */
#define RTAV_E_AUDIO_FREE_FORMAT ((int)0xA000002Fu)
/** Audio that is neither MPEG audio, AC-3 nor LPCM. */
#define RTAV_E_AUDIO_CODING ((int)0xA0000031u)

/* ---------------------------------------------------------------------------------------------
 * Host records
 * ------------------------------------------------------------------------------------------ */

/** Windows' SYSTEMTIME: the fields in their Windows order. */
typedef struct RtavSystemTime {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
} RtavSystemTime;

/** A program's texts, for RtavAddProgram (see "Program texts" at the top). A text is stored in
 *  the recording's character set (ISO 8859-1, Shift-JIS or EUC-KR, VR_MANGR.IFO byte 67), where
 *  it must fit 64 bytes: 64 Latin-1 characters, 32 Japanese ones. */
typedef struct RtavProgramInfo {
    uint32_t cbSize;           /**< sizeof(RtavProgramInfo) */
    const char* primaryText;   /**< the label: well-formed UTF-8 (ASCII for other readers), not
                                    null; "" for none */
    const char* secondaryText; /**< the title readers show, the same form, or null for none */
} RtavProgramInfo;

/** One item of a play list, for RtavCreatePlaylist and RtavAddPlaylistItems: a movie cell of a
 *  program of the Original PGC, whole or in part, or every cell of a program. Times are 27 MHz
 *  ticks from the cell's start (RtavCellRecord::startPtm) and are aligned down to the start of a
 *  picture (a frame: 1/29.97 s or 1/25 s, as the cell's VOB has it). */
typedef struct RtavPlaylistItem {
    uint32_t cbSize;    /**< 0: sizeof(RtavPlaylistItem), 32 */
    int32_t program;    /**< 4: the program, from 1 */
    int32_t cell;       /**< 8: the cell of the program, from 1; 0 for every cell of the program
                             (then both times must be 0) */
    uint32_t reserved;  /**< 12: not read */
    uint64_t startTime; /**< 16: where the play list's cell starts; 0 from the cell's start */
    uint64_t endTime;   /**< 24: where it ends; 0 to the cell's end */
} RtavPlaylistItem;

/** Source kinds of RtavSourceInfo::kind. */
#define RTAV_SOURCE_PS_FILE 0     /**< a program-stream file: RtavPsFileSource */
#define RTAV_SOURCE_ES_FILES 1    /**< a video and an audio elementary-stream file: RtavEsFileSource */
#define RTAV_SOURCE_PS_CALLBACK 2 /**< a program stream from a host function: RtavPsCallbackSource */
#define RTAV_SOURCE_ES_CALLBACK 3 /**< elementary streams from host functions: RtavEsCallbackSource */

/** A program's source, for RtavAddProgram. */
typedef struct RtavSourceInfo {
    uint32_t cbSize;       /**< sizeof(RtavSourceInfo) */
    int32_t kind;          /**< RTAV_SOURCE_... */
    const void* source;    /**< the record of that kind */
    int32_t convertToLpcm; /**< 1: record MPEG audio as 16-bit two-channel LPCM; other values keep it */
    int32_t entryCount;    /**< entry points, at most 998: the cell's start is its first one, so
                                999 are refused with RTAV_E_TABLE_FULL (more: 87); 0 or less
                                means none */
    const int64_t* entries; /**< entryCount times in 27 MHz ticks from the start of the VOB. A
                                 negative time, or one past the end of a program-stream file or
                                 of a callback source's duration, is refused by RtavAddProgram
                                 with RTAV_E_BAD_SOURCE; past the end of any other source, the
                                 write fails with that code */
} RtavSourceInfo;

/** Properties of a video stream (80 bytes), as the parser reports them; a host fills one for
 *  callback sources. The recording checks version, size, bit rate, frame period, aspect ratio
 *  and, for MPEG-2, profile and level. */
typedef struct RtavVideoInfo {
    int32_t mpegVersion;         /**< 0: 1 or 2; greater than 0 when there is video */
    int32_t streamId;            /**< 4: stream id in a program stream (0xE0 ...) */
    int32_t width;               /**< 8: horizontal size in pixels */
    int32_t height;              /**< 12: vertical size in lines */
    int32_t bitRate;             /**< 16: bits per second */
    int32_t aspectRatioCode;     /**< 20: aspect_ratio_information of the sequence header */
    int32_t frameRateNumerator;  /**< 24: frame rate as a fraction, e.g. 30000 */
    int32_t frameRateDenominator;/**< 28: e.g. 1001 */
    int32_t framePeriod;         /**< 32: frame period in 90 kHz ticks: 3003 (525 lines) or 3600 (625) */
    int32_t chromaFormat;        /**< 36: chroma_format (1 = 4:2:0) */
    int32_t progressiveSequence; /**< 40: progressive_sequence */
    int32_t vbvBufferSize;       /**< 44: VBV buffer size in bytes */
    int32_t displayAspectNumerator;   /**< 48: display aspect ratio, e.g. 16 */
    int32_t displayAspectDenominator; /**< 52: e.g. 9 */
    int32_t profile;             /**< 56: MPEG-2 profile: 1 Simple, 2 Main, 0 other */
    int32_t level;               /**< 60: MPEG-2 level: 1 Low, 2 Main, 3 High-1440, 4 High, 0 other */
    int32_t reserved64;          /**< 64 */
    uint8_t pelAspectRatioCode;  /**< 68: MPEG-1 pel_aspect_ratio code */
    uint8_t reserved69[11];      /**< 69 */
} RtavVideoInfo;

/** Audio kinds of RtavAudioInfo::kind. */
#define RTAV_AUDIO_MPEG 0
#define RTAV_AUDIO_AC3 1
#define RTAV_AUDIO_LPCM 2

/** Properties of an audio stream (68 bytes), as the parser reports them; a host fills one for
 *  callback sources. */
typedef struct RtavAudioInfo {
    int32_t kind;              /**< 0: RTAV_AUDIO_... */
    uint8_t streamId;          /**< 4: stream id in a program stream (0xC0, or 0xBD for private stream 1) */
    uint8_t subStreamId;       /**< 5: sub-stream id under private stream 1 (0x80 AC-3, 0xA0 LPCM) */
    uint8_t reserved6[2];      /**< 6 */
    int32_t samplingFrequency; /**< 8: Hz */
    int32_t channels;          /**< 12 */
    int32_t bitRate;           /**< 16: bits per second */
    int32_t mpegVersion;       /**< 20: MPEG audio: 1 = ISO 11172-3, 2 = ISO 13818-3 lower frequencies */
    int32_t layer;             /**< 24: MPEG audio layer 1, 2 or 3 */
    int32_t bitrateIndex;      /**< 28: MPEG audio bitrate_index; 0 = free format */
    int32_t mode;              /**< 32: MPEG audio mode; 2 = dual channel */
    int32_t reserved36[3];     /**< 36 */
    int32_t emphasis;          /**< 48: MPEG audio emphasis */
    int32_t multichannel;      /**< 52: 1 when an MPEG-2 multichannel extension is present */
    int32_t bitsPerSample;     /**< 56: LPCM */
    uint8_t reserved60;        /**< 60 */
    uint8_t ac3Acmod;          /**< 61: AC-3 acmod; 0 = dual mono (1+1) */
    uint8_t lpcmFlags;         /**< 62: LPCM; bit 0 = dual mono */
    uint8_t reserved63;        /**< 63 */
    int32_t reserved64;        /**< 64 */
} RtavAudioInfo;

/** What the library hands a source function (RtavSourceReadProc) and what the host fills in. */
typedef struct RtavSourceData {
    intptr_t value;     /**< the value from the source record */
    const void* data;   /**< set by the host: the next bytes of the stream */
    uint32_t length;    /**< set by the host: their length; 0 ends the stream */
    uint32_t reserved;
    int64_t pts;        /**< elementary streams: a 27 MHz time stamp for the data, or left as
                             INT64_MAX (none); program streams: ignored */
    int64_t dts;        /**< the same for the decoding time stamp */
    uint32_t count;     /**< not read */
    const void* pointer;/**< not read */
} RtavSourceData;

/** A host source function: non-zero with a length above 0 delivers data, non-zero with length 0
 *  ends the stream, 0 fails the write with RTAV_E_INPUT_FAILED. The data must stay valid until
 *  the function is called again. */
typedef int(RTAV_CALL* RtavSourceReadProc)(RtavSourceData* data);

/** RTAV_SOURCE_PS_FILE: a program-stream file; path.000, path.001 ... (its whole name and a
 *  three-digit number) continue it. */
typedef struct RtavPsFileSource {
    const wchar_t* path;
} RtavPsFileSource;

/** RTAV_SOURCE_ES_FILES: a video and an audio elementary-stream file. */
typedef struct RtavEsFileSource {
    const wchar_t* videoPath;
    const wchar_t* audioPath;
} RtavEsFileSource;

/** RTAV_SOURCE_PS_CALLBACK: a program stream delivered by a host function. A host that does not
 *  know the stream's properties (a pipe, say) leaves video.mpegVersion 0: RtavAddProgram then
 *  calls read itself until the stream's head shows its video and audio (at most 16 MiB, or the
 *  whole stream when it is shorter), takes their properties from it as from a program-stream
 *  file (refusing the source as it would refuse such a file, with the particulars), keeps what
 *  it read and multiplexes that first when RtavWrite runs; read is then called again only for
 *  what follows. A host function answering 0 there fails RtavAddProgram with
 *  RTAV_E_INPUT_FAILED. */
typedef struct RtavPsCallbackSource {
    RtavSourceReadProc read; /**< delivers the program stream */
    intptr_t value;          /**< handed back in RtavSourceData::value */
    RtavVideoInfo video;     /**< the stream's video; mpegVersion 0: read from the stream */
    RtavAudioInfo audio;     /**< the stream's audio; not read when video.mpegVersion is 0 */
    uint32_t reserved;
    int64_t duration;        /**< 27 MHz ticks; above 0, entry points past it are refused; 0 or
                                  less: not known */
} RtavPsCallbackSource;

/** RTAV_SOURCE_ES_CALLBACK: video and audio elementary streams delivered by host functions. */
typedef struct RtavEsCallbackSource {
    RtavSourceReadProc videoRead;
    intptr_t videoValue;
    RtavVideoInfo video;
    RtavSourceReadProc audioRead;
    intptr_t audioValue;
    RtavAudioInfo audio;
    uint32_t reserved;
    int64_t duration;        /**< 27 MHz ticks; above 0, entry points past it are refused; 0 or
                                  less: not known */
} RtavEsCallbackSource;

/** Who wrote or edited a recording: stored in the manufacturer's information table. */
typedef struct RtavManufacturerInfo {
    uint32_t cbSize;   /**< sizeof(RtavManufacturerInfo) */
    const void* id;    /**< identifier bytes; may be null when idLength is 0 */
    uint32_t idLength; /**< 0 to 32 */
    const void* data;  /**< free-form data; may be null when dataLength is 0 */
    uint32_t dataLength; /**< 0 to 10240 */
} RtavManufacturerInfo;

/** Progress phases of RtavProgress::phase. */
#define RTAV_PHASE_MULTIPLEX 0 /**< multiplexing a VOB */
#define RTAV_PHASE_READ 1      /**< reading the existing management information */
#define RTAV_PHASE_WRITE 2     /**< writing the management information */

/** What a progress function receives. */
typedef struct RtavProgress {
    intptr_t value;    /**< the value the host passed to RtavWrite */
    int32_t phase;     /**< RTAV_PHASE_... */
    int32_t vobNumber; /**< phase 0: the number of the VOB being recorded; else 0 */
    int32_t count;     /**< phase 0: video access units handed to the multiplexer so far,
                            the final end-of-stream answer included; else 0 */
} RtavProgress;

/** A progress function: non-zero continues, 0 aborts the write with RTAV_E_ABORTED. In phase 0
 *  it is called for every video access unit, and also, with the same count again, after every
 *  4 MiB of source read or movie data written without one, so that an abort takes effect
 *  promptly whatever the source holds; nothing more is read or written once it answered 0. */
typedef int(RTAV_CALL* RtavProgressProc)(const RtavProgress* progress);

/* ---------------------------------------------------------------------------------------------
 * Output records of the queries (the same size and layout on every target). The host sets
 * cbSize; the library fills the other fields and leaves the ones marked "not written" alone.
 * Texts are UTF-8, zero-padded to 65 bytes (unterminated only when 65 bytes long); a longer
 * text is cut between characters, never inside one (RtavGetProgramTexts and RtavGetPlaylistTexts
 * give whole texts). PTMs are 27 MHz ticks.
 * ------------------------------------------------------------------------------------------ */

#define RTAV_TEXT_SIZE 65

/** RtavGetProgramInfo. */
typedef struct RtavProgramRecord {
    uint32_t cbSize;      /**< 0: 144 */
    uint32_t programType; /**< 4: bit 7 set = protected */
    uint32_t cellCount;   /**< 8 */
    char primaryText[RTAV_TEXT_SIZE];   /**< 12: the label (see "Program texts" at the top) */
    char secondaryText[RTAV_TEXT_SIZE]; /**< 77: the title readers show */
    uint8_t reserved[2];  /**< 142: not written */
} RtavProgramRecord;

/** RtavGetCellInfo. */
typedef struct RtavCellRecord {
    uint32_t cbSize;     /**< 0: 32 */
    uint32_t kind;       /**< 4: 0 movie cell, 1 still picture cell */
    uint32_t number;     /**< 8: movie: the VOB it plays (0 when none); still: the still picture VOB group */
    uint32_t entryPointCount; /**< 12 */
    uint64_t startPtm;   /**< 16: movie cells only (not written for still cells) */
    uint64_t endPtm;     /**< 24: movie cells only */
} RtavCellRecord;

/** RtavGetEntryPointInfo. */
typedef struct RtavEntryPointRecord {
    uint32_t cbSize;     /**< 0: 152 */
    uint32_t reserved4;  /**< 4: not written */
    uint64_t ptm;        /**< 8: the entry point's time, or the cell's start when none is selected */
    char primaryText[RTAV_TEXT_SIZE];   /**< 16: only byte 16 is set (to 0) when none is selected */
    char secondaryText[RTAV_TEXT_SIZE]; /**< 81: the same */
    uint8_t reserved[6]; /**< 146: not written */
} RtavEntryPointRecord;

/** RtavGetVobInfo. */
typedef struct RtavVobRecord {
    uint32_t cbSize;          /**< 0: 48 */
    RtavSystemTime recorded;  /**< 4: recording time, local */
    uint32_t streamInfoNumber;/**< 20: the VOB's stream attribute set (0 when none) */
    uint64_t startPtm;        /**< 24: video start */
    uint64_t endPtm;          /**< 32: video end */
    uint32_t startSector;     /**< 40: first 2048-byte sector in VR_MOVIE.VRO */
    uint32_t sectorCount;     /**< 44 */
} RtavVobRecord;

/** Video attributes decoded from a stream attribute set. */
typedef struct RtavVideoAttributes {
    uint32_t mpeg2;      /**< 1 = MPEG-2 */
    uint32_t lines625;   /**< 1 = 625-line (50 Hz) system */
    uint32_t wide;       /**< 1 = 16:9 */
    uint32_t width;      /**< pixels (0 for an unknown code) */
    uint32_t height;     /**< lines */
} RtavVideoAttributes;

/** Audio attributes decoded from a stream attribute set. */
typedef struct RtavAudioAttributes {
    uint32_t coding;     /**< 0 AC-3, 2 MPEG audio, 4 LPCM */
    uint32_t channels;   /**< channel code: channels - 1, or 9 for dual mono */
    uint32_t bitRate;    /**< kbit/s; 0 when the set names no listed rate */
} RtavAudioAttributes;

/** RtavGetVobStreamInfo. */
typedef struct RtavVobStreamRecord {
    uint32_t cbSize;             /**< 0: 52 */
    RtavVideoAttributes video;   /**< 4 */
    uint32_t audioStreamCount;   /**< 24 */
    RtavAudioAttributes audio0;  /**< 28 */
    RtavAudioAttributes audio1;  /**< 40: written only when audioStreamCount is 2 */
} RtavVobStreamRecord;

/** RtavFindVobu. Times are in time-map units of one video field (1/59.94 s or 20 ms). */
typedef struct RtavVobuRecord {
    uint32_t cbSize;       /**< 0: 16 */
    uint32_t address;      /**< 4: the VOBU's first sector from the VOB's first sector */
    uint32_t offset;       /**< 8: the time's offset from the VOBU's start */
    uint8_t referenceInfo; /**< 12: the VOBU's reference-picture byte */
    uint8_t playbackTime;  /**< 13: the VOBU's playback time */
    uint16_t size;         /**< 14: the VOBU's size in sectors */
} RtavVobuRecord;

/** RtavGetPlaylistInfo. */
typedef struct RtavPlaylistRecord {
    uint32_t cbSize;      /**< 0: 160 */
    uint32_t type;        /**< 4: only type 0 can be deleted */
    uint32_t pgcNumber;   /**< 8: the play list's user-defined PGC */
    RtavSystemTime created; /**< 12: local time */
    char primaryText[RTAV_TEXT_SIZE];   /**< 28: the label, as a program's */
    char secondaryText[RTAV_TEXT_SIZE]; /**< 93: the play list's name readers show */
    uint8_t reserved[2];  /**< 158: not written */
} RtavPlaylistRecord;

/** Bits of RtavRecordingRecord::readFlags. */
#define RTAV_READ_FROM_BACKUP 0x1 /**< VR_MANGR.IFO was missing or damaged: VR_MANGR.BUP was read */

/** Bits of RtavRecordingRecord::leftOutTables: optional tables that were damaged and left out. */
#define RTAV_TABLE_PLAYLISTS 0x1 /**< the play lists (PL_SRPT) with their PGCs (UD_PGCIT) */
#define RTAV_TABLE_TEXTS 0x2     /**< the item texts (TXTDT_MG) */
#define RTAV_TABLE_MAKERS 0x4    /**< the manufacturers' records (MNFIT) */

/** Bits of RtavRecordingRecord::protection. */
#define RTAV_PROTECTION_DECLARED 0x1 /**< the recording is protected against copying: the
                                          management information carries protection flags or
                                          an encrypted title key (VR_MANGR.IFO bytes 264-277).
                                          Its programs' packs are then scrambled, which the
                                          library never undoes; they are carried as they are */

/** Bits of RtavRecordingRecord::zoneFlags. */
#define RTAV_ZONE_DECLARED 0x1 /**< the recording names the zone of its times (the time-zone word,
                                    VR_MANGR.IFO bytes 64-65): the recording times the library
                                    reports (RtavVobRecord::recorded, RtavPlaylistRecord::created)
                                    are local times of the zone utcOffset gives. Without it they
                                    are the machine's local times: those of a recording that
                                    stores them in UTC (they are converted), or of a new
                                    recording this handle wrote */

/** RtavGetRecordingInfo. Its size versions it: a record of 16 bytes (cbSize 16, a host built
 *  before the zone fields were added) receives the first four fields and nothing behind them;
 *  one of 24 (sizeof) receives all. Any other cbSize is refused with 87. */
typedef struct RtavRecordingRecord {
    uint32_t cbSize;        /**< 0: 24, or 16 */
    uint32_t readFlags;     /**< 4: RTAV_READ_... */
    uint32_t leftOutTables; /**< 8: RTAV_TABLE_... */
    uint32_t protection;    /**< 12: RTAV_PROTECTION_... */
    uint32_t zoneFlags;     /**< 16: RTAV_ZONE_...; only when cbSize is 24 */
    int32_t utcOffset;      /**< 20: with RTAV_ZONE_DECLARED the zone's offset from UTC in
                                 minutes, east positive (540 for UTC+9, -300 for UTC-5), else 0;
                                 only when cbSize is 24. The moment a reported time names is
                                 that time read as UTC, less this offset */
} RtavRecordingRecord;

/** The size of the first version of RtavRecordingRecord, without the zone fields. */
#define RTAV_RECORDING_RECORD_SIZE_1 16

/** Files of RtavGetRecordingFile. */
#define RTAV_FILE_MOVIE 0 /**< VR_MOVIE.VRO */
#define RTAV_FILE_IFO 1   /**< VR_MANGR.IFO */
#define RTAV_FILE_BUP 2   /**< VR_MANGR.BUP */

/** RtavRepair: what was rebuilt from VR_MOVIE.VRO. */
typedef struct RtavRepairReport {
    uint32_t cbSize;         /**< 0: 40 */
    uint32_t vobCount;       /**< 4: VOBs recovered (programs: the same, at most 99) */
    uint64_t duration;       /**< 8: the VOBs' durations together, 27 MHz ticks */
    uint64_t recoveredBytes; /**< 16: the bytes of VR_MOVIE.VRO from its start that the VOBs hold */
    uint64_t droppedBytes;   /**< 24: the bytes behind them, which no VOB describes */
    uint32_t droppedVobus;   /**< 32: VOBU starts (RDI packs) among the dropped bytes */
    uint32_t reserved;       /**< 36: not written */
} RtavRepairReport;

/* ---------------------------------------------------------------------------------------------
 * Functions. Numbers are 1-based list positions at the time of the call; PGC 0 is the Original
 * PGC (every recorded program), PGC n >= 1 the n-th user-defined PGC (behind play lists).
 * ------------------------------------------------------------------------------------------ */

/** 1. Creates a handle with an empty job and an empty management-information tree. 87 when
 *  handle is null. */
RTAV_API int RTAV_CALL RtavCreate(RtavHandle* handle);

/** 2. Destroys a handle and everything it holds, without saving. */
RTAV_API int RTAV_CALL RtavDestroy(RtavHandle handle);

/** 3. Adds a program with its source to the recording job. A text that is not well-formed UTF-8,
 *  or that takes more than 64 bytes in every character set holding it, is refused with 87; one
 *  that no character set of the format holds (an emoji, say) with RTAV_E_TEXT_UNREPRESENTABLE;
 *  a refused text adds nothing. The source is examined now and refused with
 *  RTAV_E_SOURCE_UNREADABLE or a constraint code when it cannot be recorded; the program then
 *  stays in the job without a VOB. A source file's first sequence header is looked for in its
 *  first 16 MiB, so a file cut at any place is read; MPEG audio that carries the multichannel
 *  extension of ISO 13818-3 is refused with RTAV_E_AUDIO_EXTENSION, from a file as from a host.
 *  The VOB starts at the source's first I picture behind a sequence header (what precedes it,
 *  and the B pictures of its group that lean on a picture before it, cannot be decoded), and its
 *  audio with the frame under way when that picture is shown: earlier audio is dropped. Every
 *  picture and audio frame recorded keeps its source time plus one shift, whatever the source's
 *  first time stamp (0 included); a stream's bytes in front of its first time stamp in a program
 *  stream have no time and are dropped. */
RTAV_API int RTAV_CALL RtavAddProgram(RtavHandle handle, const RtavProgramInfo* program,
                                      const RtavSourceInfo* source);

/** 4. Writes every program of the job into the recording that destination names (see "Naming
 *  a recording" at the top: DVD_RTAV under a folder, or that folder itself), adding to a
 *  recording already there; RTAV_E_NO_DESTINATION when the folder the recording goes in does
 *  not exist, or destination is a file that is none of a recording's. progress may be null;
 *  value is handed back to it.
 *
 *  Before anything is touched, VR_MOVIE.VRO is compared with what VR_MANGR.IFO describes: a
 *  movie file shorter than that (an incomplete copy), and a VR_MOVIE.VRO without VR_MANGR.IFO
 *  and VR_MANGR.BUP, are refused with RTAV_E_RECORDING_MISMATCH and nothing changes.
 *  Bytes behind the last VOB that VR_MANGR.IFO describes are an interrupted write's leftover:
 *  they are cut, and the new VOBs start where the management information says. Behind the last
 *  VOB that a VR_MANGR.BUP read in place of a damaged VR_MANGR.IFO describes, they may be VOBs
 *  that only the lost file described: the write is refused with RTAV_E_RECORDING_MISMATCH.
 *
 *  The order of a write: a new recording first gets VR_MANGR.IFO and VR_MANGR.BUP describing
 *  no VOB; the VOBs are appended to VR_MOVIE.VRO; the movie file is flushed to the disk;
 *  VR_MANGR.IFO is replaced (written beside it, flushed, renamed over it), then VR_MANGR.BUP
 *  the same way. A crash or kill at any point leaves management files that describe only data
 *  on the disk: the recording as before (for a new one, an empty recording) with a leftover
 *  behind it, or the new recording (perhaps with the old backup).
 *
 *  On any failure (an error, a full disk, the progress function answering 0 in any phase, a
 *  host source answering 0) the destination is left as it was: VR_MANGR.IFO and VR_MANGR.BUP
 *  keep their bytes, VR_MOVIE.VRO is cut back to its length before the call (less a leftover),
 *  and the files and the DVD_RTAV folder that the call created are removed again. Only a
 *  failure to write VR_MANGR.BUP after VR_MANGR.IFO was replaced, when the old VR_MANGR.IFO
 *  cannot be put back either, keeps the new programs (with the old backup).
 *
 *  An existing recording is read as RtavOpen reads it (see "Names and damaged management files"
 *  at the top): VR_MANGR.BUP where VR_MANGR.IFO is missing or damaged; one read without a
 *  damaged optional table is refused with RTAV_E_DAMAGED_TABLE before anything is written.
 *  A job whose programs, VOBs, cells or attribute sets the recording's tables cannot hold
 *  beside its own is refused with RTAV_E_TABLE_FULL before anything is written.
 *  A source found damaged while it is recorded fails the write with RTAV_E_SOURCE_DAMAGED; a
 *  multiplexing pass that would write far more than its source fills, with RTAV_E_MUX_RUNAWAY:
 *  every pass ends.
 *  RTAV_E_RECORDING_LOCKED while another writer or editor holds the recording,
 *  RTAV_E_LINK_REFUSED for a linked DVD_RTAV or file of it (see the top of this header).
 *  Texts: an existing recording keeps its character set; a new one declares Shift-JIS when that
 *  holds every text of the job whole, else ISO 8859-1. A text the chosen set cannot hold fails
 *  the write with RTAV_E_TEXT_UNREPRESENTABLE before any byte is written.
 *  Times: the recording times of new VOBs (and a new manufacturer's edit time) are stored in the
 *  zone of the recording's time-zone word (VR_MANGR.IFO bytes 64-65), which an existing
 *  recording keeps exactly; a new recording takes the machine's zone.
 *  An interrupted edit found in the recording is completed or undone first (see
 *  RtavCloseCompacting).
 *  A source whose video time stamps jump (files joined end to end, a capture's glitch) or whose
 *  sequence headers change the picture size or aspect ratio goes on in a new VOB of the same
 *  program, one cell each, split at the first group of pictures after the change (pictures of a
 *  jump inside a group, which cannot be decoded, are dropped); the entry points, counted from
 *  the source's start, go to the cell that plays them. A clock that wraps past 2^33 stays one
 *  VOB. Audio whose time stamps jump while the video's go on fails with RTAV_E_DISCONTINUITY. */
RTAV_API int RTAV_CALL RtavWrite(RtavHandle handle, const RtavManufacturerInfo* maker,
                                 const wchar_t* destination, RtavProgressProc progress,
                                 intptr_t value);

/** 5. Deletes VR_MOVIE.VRO, VR_MANGR.IFO, VR_MANGR.BUP and the DVD_RTAV folder of the recording
 *  last written or opened through this handle, with the journal and the temporary files an
 *  interrupted edit or write left there. 0 without doing anything when there is none.
 *  RTAV_E_RECORDING_LOCKED while another writer or editor holds it, RTAV_E_LINK_REFUSED (and
 *  nothing deleted) when DVD_RTAV or one of the three files is a link. */
RTAV_API int RTAV_CALL RtavDeleteRecording(RtavHandle handle);

/** 11. Opens the recording that folder names (see "Naming a recording" at the top; 87 when the
 *  path or the recording's folder is missing, or the path is a file none of a recording's). Takes
 *  no hold on it, and lets go of the one this handle had (unsaved deletions are dropped). An
 *  interrupted edit found there is completed or undone first (see RtavCloseCompacting); while
 *  another editor holds the recording, such an edit is its own and RtavOpen returns
 *  RTAV_E_RECORDING_LOCKED. VR_MANGR.BUP is read where VR_MANGR.IFO is missing or damaged, and
 *  an optional table that is damaged is left out (see "Names and damaged management files" at
 *  the top); success then still returns 0, and RtavGetRecordingInfo and RtavGetReadNotes tell
 *  the host. When neither file reads: 2 when both are missing, else the failure of VR_MANGR.IFO
 *  (13 for damaged data; the backup's when the file is missing), RtavGetReadNotes saying why
 *  each was refused. */
RTAV_API int RTAV_CALL RtavOpen(RtavHandle handle, const wchar_t* folder);

/** 12. Saves VR_MANGR.IFO and VR_MANGR.BUP when a deletion changed the recording, and nothing
 *  else: VR_MOVIE.VRO is left as it is, for hosts that take the removed VOBs' sectors out of it
 *  themselves (RtavCloseCompacting does that too). VR_MANGR.IFO is written to a temporary file,
 *  forced to the disk and renamed into place, then VR_MANGR.BUP is replaced the same way: a
 *  crash leaves the old or the new VR_MANGR.IFO, never a part of one. The file's character set
 *  and time-zone word are written back as read. Then lets go of the recording for other writers
 *  and editors (a failed save keeps holding it). When either file may not be replaced by anyone
 *  (immutable on Linux, read-only on Windows), the save, like RtavWrite, RtavRepair and
 *  RtavCloseCompacting, returns 5 before it writes anything. */
RTAV_API int RTAV_CALL RtavClose(RtavHandle handle);

/** 13. The numbers of programs and cells of a PGC. */
RTAV_API int RTAV_CALL RtavGetPgcCounts(RtavHandle handle, int pgc, int* programs, int* cells);

/** 14. A program of the Original PGC (pgc 0, program from 1). */
RTAV_API int RTAV_CALL RtavGetProgramInfo(RtavHandle handle, int pgc, int program,
                                          RtavProgramRecord* record);

/** 15. A cell: in PGC 0 the cell-th cell of the program; in a user-defined PGC (program 0) the
 *  cell-th cell of the PGC. */
RTAV_API int RTAV_CALL RtavGetCellInfo(RtavHandle handle, int pgc, int program, int cell,
                                       RtavCellRecord* record);

/** 16. An entry point of a movie cell; 0 or a number above the count (up to 65535, the most the
 *  format counts) reports the cell's start. A negative number or one above 65535 is refused
 *  with 87. */
RTAV_API int RTAV_CALL RtavGetEntryPointInfo(RtavHandle handle, int pgc, int program, int cell,
                                             int entryPoint, RtavEntryPointRecord* record);

/** 17. A VOB of the movie file. */
RTAV_API int RTAV_CALL RtavGetVobInfo(RtavHandle handle, int vob, RtavVobRecord* record);

/** 18. A stream attribute set (the number of RtavVobRecord::streamInfoNumber). */
RTAV_API int RTAV_CALL RtavGetVobStreamInfo(RtavHandle handle, int streamInfo,
                                            RtavVobStreamRecord* record);

/** 19. Deletes a cell (and its program with its last cell; in PGC 0 also the VOB it plays).
 *  Deletions change only the management information in memory: the start sectors of the VOBs
 *  behind a removed VOB are lowered as if its sectors had been taken out of VR_MOVIE.VRO.
 *  RtavCloseCompacting then takes them out; RtavClose leaves the movie file to the host. The
 *  handle remembers which sectors of the movie file (as it was when opened) each removed VOB
 *  held. The first deletion of a handle takes its hold on the recording:
 *  RTAV_E_RECORDING_LOCKED while another writer or editor holds it or when it changed since
 *  RtavOpen, RTAV_E_LINK_REFUSED for a linked DVD_RTAV, VR_MANGR.IFO or VR_MANGR.BUP; so do
 *  RtavDeleteProgram and RtavDeletePlaylist. */
RTAV_API int RTAV_CALL RtavDeleteCell(RtavHandle handle, int pgc, int program, int cell,
                                      const RtavManufacturerInfo* maker);

/** 20. Deletes a program of PGC 0 with all its cells (and their VOBs, as RtavDeleteCell). */
RTAV_API int RTAV_CALL RtavDeleteProgram(RtavHandle handle, int pgc, int program,
                                         const RtavManufacturerInfo* maker);

/** 21. Time-map lookup: *time (27 MHz ticks from the VOB's start) is aligned down to a time-map
 *  unit and the VOBU that holds it is reported. 87 for a time outside the VOB. */
RTAV_API int RTAV_CALL RtavFindVobu(RtavHandle handle, int vob, uint64_t* time,
                                    RtavVobuRecord* record);

/** 22. The number of play lists. */
RTAV_API int RTAV_CALL RtavGetPlaylistCount(RtavHandle handle, int* count);

/** 23. A play list. */
RTAV_API int RTAV_CALL RtavGetPlaylistInfo(RtavHandle handle, int playlist,
                                           RtavPlaylistRecord* record);

/** 24. Deletes a play list with its user-defined PGC. */
RTAV_API int RTAV_CALL RtavDeletePlaylist(RtavHandle handle, int playlist,
                                          const RtavManufacturerInfo* maker);

/** The whole size of a text of the two functions below, terminating zero included: a buffer of
 *  this size holds any text a recording can store (64 bytes in the file's character set). */
#define RTAV_WHOLE_TEXT_SIZE 193

/** A program's whole texts (pgc 0, program from 1: primary the label, secondary the title) as
 *  zero-terminated UTF-8, where the query
 *  record's 65-byte areas may hold only their start. primary and secondary take buffers of
 *  primarySize and secondarySize bytes; a size of 0 skips its text, and the buffer may then be
 *  null (a null buffer with another size is refused with 87). Returns 0 when both texts fit whole.
 *  When a buffer is too small (smaller than the text's bytes plus its terminating zero) it
 *  receives the longest start of the text that ends between characters, zero-terminated (when
 *  its size is at least 1), and the call returns RTAV_ERROR_INSUFFICIENT_BUFFER (122); buffers
 *  of RTAV_WHOLE_TEXT_SIZE bytes are always large enough. Exported by name only: not by
 *  rtav.dll. */
RTAV_API int RTAV_CALL RtavGetProgramTexts(RtavHandle handle, int pgc, int program, char* primary,
                                           size_t primarySize, char* secondary, size_t secondarySize);

/** A play list's whole texts (primary the label, secondary its name), as RtavGetProgramTexts. */
RTAV_API int RTAV_CALL RtavGetPlaylistTexts(RtavHandle handle, int playlist, char* primary,
                                            size_t primarySize, char* secondary, size_t secondarySize);

/** The recording folder that path names, as RtavWrite and RtavOpen find it (see "Naming a
 *  recording" at the top), whether or not it exists yet: written to folder, zero-terminated,
 *  when it fits size wide characters; it never takes more than wcslen(path) + 10. 87 for a
 *  null or empty path, a file that is none of a recording's, or a folder holding DVD_RTAV in two
 *  spellings but not in capitals; 122 when the buffer is too small (folder then holds ""). Needs
 *  no handle. Exported by name only: not by rtav.dll. */
RTAV_API int RTAV_CALL RtavLocateRecording(const wchar_t* path, wchar_t* folder, size_t size);

/** Saves the recording as RtavClose does and takes the sectors of the VOBs that the deletions
 *  since RtavOpen (or the last save) removed out of VR_MOVIE.VRO, so that the movie file and
 *  the lowered start sectors agree. Not exported by rtav.dll.
 *
 *  Only the data behind the first removed VOB moves, in this order, so that a crash (power loss,
 *  kill -9) at any point leaves the recording as before or as after the deletions:
 *   1. the kept data behind the first removed VOB is copied to a temporary file beside
 *      VR_MOVIE.VRO (all the kept data, from byte 0, where there is no more of it in front of
 *      the first removed VOB than behind it and the free space allows), and the new VR_MANGR.IFO
 *      to one beside it; both are forced to the disk;
 *   2. a journal, DVD_RTAV/RTAV_EDIT.JNL, naming them is written, forced to the disk and renamed
 *      into place: the commit point; a crash before it leaves the recording as before;
 *   3. the copied data is written over VR_MOVIE.VRO at the first removed sector, the file is cut
 *      behind it and forced to the disk (a copy from byte 0 is renamed over VR_MOVIE.VRO
 *      instead, with its permissions, unless the system refuses that rename, as Windows does
 *      while another program has the file open); the new VR_MANGR.IFO is renamed into place, then
 *      VR_MANGR.BUP is replaced; the temporary files and the journal are removed.
 *      Where the file system can take whole blocks out of a file in place (Linux:
 *      fallocate(FALLOC_FL_COLLAPSE_RANGE) on ext4 or XFS) and every removed span begins and ends
 *      on a block's edge, the spans are taken out that way instead of the copy being written
 *      over, and the copy is removed once VR_MOVIE.VRO is forced to the disk.
 *  RtavOpen and RtavWrite complete a committed edit they find (step 3 may be done again: it
 *  always writes the copy while the copy is there, whatever an interrupted removal in place
 *  left) and remove the temporary files of one that was not committed.
 *
 *  Before writing anything the call checks the free space it needs (RtavGetCompactionSpace) and
 *  fails with 112 when there is less, or when the process may not write files that large.
 *  Any failure before the commit point (a failed read or write, a full disk) leaves all three
 *  files as they were and the deletions in the handle, to be saved again; a failure after it
 *  returns RTAV_E_INCOMPLETE_EDIT. 13 when VR_MOVIE.VRO is shorter than the removed VOBs' sectors
 *  or the VOBs left do not lie where the deletions moved them. */
RTAV_API int RTAV_CALL RtavCloseCompacting(RtavHandle handle);

/** The free space in bytes that RtavCloseCompacting needs on the recording's file system for the
 *  deletions made so far: the kept data behind the first removed VOB, the new VR_MANGR.IFO and
 *  VR_MANGR.BUP and the journal, each rounded up to 64 KiB; 0 when nothing is to be saved.
 *  Where more is free, the save may use it to copy all the kept data at once (see
 *  RtavCloseCompacting), which is faster. Not exported by rtav.dll. */
RTAV_API int RTAV_CALL RtavGetCompactionSpace(RtavHandle handle, uint64_t* bytes);

/** How the recording last opened or written through this handle was read, and what its management
 *  information declares: readFlags (RTAV_READ_FROM_BACKUP), leftOutTables (the optional tables
 *  that were damaged and left out; changes are refused while there are any) and protection
 *  (RTAV_PROTECTION_DECLARED), and the zone its recording times are in (zoneFlags and
 *  utcOffset, for a record of 24 bytes). All 0 for a handle that has opened nothing, or whose
 *  last RtavOpen failed. Not exported by rtav.dll. */
RTAV_API int RTAV_CALL RtavGetRecordingInfo(RtavHandle handle, RtavRecordingRecord* record);

/** What the last RtavOpen or RtavWrite of this handle found wrong in the management files and
 *  did about it, in English: one line per note, each ending with a line feed, the whole
 *  zero-terminated in buffer; "" when the files were read whole. For example
 *  "VR_MANGR.IFO is damaged: the program table (ORG_PGCI) runs past the end of the file;
 *  VR_MANGR.BUP was read instead". After a refused RtavOpen the notes say why each file was
 *  refused. *length receives the notes' length in bytes (without the terminating zero); a size of
 *  0 asks for the length alone (buffer may then be null). A buffer too small for the whole text
 *  receives its longest start that ends between characters, zero-terminated, and the call
 *  returns RTAV_ERROR_INSUFFICIENT_BUFFER. Not exported by rtav.dll. */
RTAV_API int RTAV_CALL RtavGetReadNotes(RtavHandle handle, char* buffer, size_t size, size_t* length);

/** The path (UTF-8) of a file of the recording last opened or written through this handle:
 *  RTAV_FILE_MOVIE, RTAV_FILE_IFO or RTAV_FILE_BUP, as the file is named in its folder (a disc's
 *  vr_movie.vro, say), or as a save would name it when it is missing. Buffer and length as for
 *  RtavGetReadNotes. 87 for another file number, or when the handle has opened or written no
 *  recording. Not exported by rtav.dll. */
RTAV_API int RTAV_CALL RtavGetRecordingFile(RtavHandle handle, int file, char* buffer, size_t size,
                                            size_t* length);

/** Flags of RtavRepair. */
#define RTAV_REPAIR_FORCE 0x1u /**< rebuild even when VR_MANGR.IFO or VR_MANGR.BUP still reads */

/** Rebuilds VR_MANGR.IFO and VR_MANGR.BUP of the recording that folder names (the folder that
 *  holds DVD_RTAV, the DVD_RTAV folder itself or a file of it, names in any case, as for RtavOpen;
 *  see RtavLocateRecording) from VR_MOVIE.VRO alone, for a recording whose management files are
 *  both missing or damaged. The movie file is only read, under the name it has (vr_movie.vro, say);
 *  the new management files take the case of the recording's names. Every VOBU starts with an RDI pack that carries its start time and
 *  its VOB's recording time. Consecutive VOBUs form one VOB while they carry one recording time,
 *  their SCR goes on (a VOB starts its own), their time stamps go on as a recording keeps them in
 *  one VOB (a VOBU that starts no later than the one before it, more than half a second before
 *  that one's pictures end, or more than 63 fields after it starts, opens a new VOB; a recording
 *  starts one where its video jumps 0.5 s back or 1.5 s ahead), their video keeps its picture
 *  size, aspect ratio and frame rate, and the time map has room (65535 VOBUs). Each VOB gets its
 *  stream attributes from the stream headers at its
 *  start, its VOBU entries, time map and times from its packs and pictures, as a recording
 *  would, and a program of its own with one cell, in the order of the movie file (the 99th
 *  program, the last the format allows, takes every VOB from there on). What only the
 *  management files held is lost: the programs' texts, entry points other than each cell's
 *  start, play lists, the manufacturer's information (maker is stored instead). The recording
 *  times are stored as the RDI packs carry them, and the new VR_MANGR.IFO declares the
 *  machine's time zone (the old file's zone word is lost with it).
 *
 *  VOBs are recovered from the file's start up to the first VOBU that cannot be: one cut off by
 *  the file's end (part of a pack behind it, or a last picture without its last rows), one
 *  longer than a time map holds (1023 packs, 63 fields), one without a picture, one whose
 *  stream headers do not tell its video and audio, one past the tables (999 VOBs, 64 attribute
 *  sets). Packs that do not read inside a VOBU stay part of it; unreadable packs at the file's
 *  end belong to no VOB. Everything from the first VOBU not recovered on stays in VR_MOVIE.VRO
 *  and is reported (droppedBytes): the next RtavWrite cuts it as an interrupted write's leftover.
 *
 *  Refused, with nothing written: RTAV_E_REPAIR_NOT_NEEDED when VR_MANGR.IFO or VR_MANGR.BUP
 *  still reads as management information, unless flags holds RTAV_REPAIR_FORCE;
 *  RTAV_E_NOTHING_RECOVERED when not even a first VOB can be recovered; 2 without VR_MOVIE.VRO;
 *  87 when folder or the DVD_RTAV folder it names is missing, or for an unknown flag; maker as
 *  for RtavWrite.
 *  The recording is held for the call as RtavWrite holds it (RTAV_E_RECORDING_LOCKED, and
 *  RTAV_E_LINK_REFUSED for a linked DVD_RTAV, VR_MANGR.IFO or VR_MANGR.BUP), and an interrupted
 *  edit found there is completed or undone first (see RtavCloseCompacting). VR_MANGR.IFO is
 *  written to a temporary file, forced to the disk and renamed into place, then VR_MANGR.BUP
 *  the same way; when the backup cannot be written, VR_MANGR.IFO is put back as it was. On
 *  success the handle holds the repaired recording as RtavOpen would have opened it, and
 *  report, when not null (its cbSize set), says what was recovered; on failure it holds an empty
 *  tree. Not exported by rtav.dll. */
RTAV_API int RTAV_CALL RtavRepair(RtavHandle handle, const wchar_t* folder, uint32_t flags,
                                  const RtavManufacturerInfo* maker, RtavRepairReport* report);

/* ---------------------------------------------------------------------------------------------
 * Edits beyond deletion: texts, play lists and entry points. Each changes the management
 * information in memory as a deletion does, and RtavClose (or RtavCloseCompacting) saves it the
 * same crash-safe way. Like the deletions, each checks everything before it changes anything (a
 * refused edit leaves the recording as it was), stores maker (as RtavDeleteCell) and, as the
 * first change of a handle, takes its hold on the recording: RTAV_E_RECORDING_LOCKED while
 * another writer or editor holds it or when it changed since RtavOpen, RTAV_E_LINK_REFUSED for a
 * linked DVD_RTAV, VR_MANGR.IFO or VR_MANGR.BUP, RTAV_E_DAMAGED_TABLE for a recording read
 * without a damaged optional table. Numbers name nothing (87) as in the queries. Texts are UTF-8
 * as in RtavAddProgram (see "Program texts" at the top): 87 for one that is not well-formed or
 * takes more than 64 bytes in every character set holding it, RTAV_E_TEXT_UNREPRESENTABLE for one
 * the recording's character set cannot hold whole (a character it lacks, or more than 64 bytes
 * there); null leaves a text as it is. The play lists' edits work on play lists of type 0 whose
 * PGC no other play list plays (87 for others). Recorders and this library keep at most 99 play
 * lists, 999 cells in a play list and 999 entry points in a cell (RTAV_E_TABLE_FULL beyond).
 * None is exported by rtav.dll.
 * ------------------------------------------------------------------------------------------ */

/** Sets the texts of program `program` of PGC 0: primary the label (ASCII for other readers),
 *  secondary the title readers show. RTAV_E_PROGRAM_PROTECTED for a protected program. */
RTAV_API int RTAV_CALL RtavSetProgramTexts(RtavHandle handle, int pgc, int program, const char* primary,
                                           const char* secondary, const RtavManufacturerInfo* maker);

/** Sets a play list's texts (primary the label, secondary the name readers show); play lists of
 *  every type may be renamed. */
RTAV_API int RTAV_CALL RtavSetPlaylistTexts(RtavHandle handle, int playlist, const char* primary,
                                            const char* secondary, const RtavManufacturerInfo* maker);

/** Creates a play list of type 0, stamped with the current time in the recording's zone, at the
 *  end of the list (*playlist receives its number), with a user-defined PGC of its own behind the
 *  others (UD_PGCIT is created when the recording has none). Its cells are the items' cells in
 *  order, count from 1: each a movie cell that plays the VOB of the program's cell from the item's
 *  start to its end time, with an entry point at its start and a copy (texts included) of each
 *  entry point of the program's cell after that start and before that end. 87 for a null items,
 *  a count below 1, an item whose cbSize is wrong, a program or cell that names nothing, a still
 *  picture cell (or a program holding one, for cell 0), or times for cell 0;
 *  RTAV_E_TIME_OUTSIDE_CELL for times outside the cell; RTAV_E_TABLE_FULL for a 100th play list
 *  or more than 999 cells. The programs are only read: protected ones may be played. */
RTAV_API int RTAV_CALL RtavCreatePlaylist(RtavHandle handle, const RtavPlaylistItem* items, int count,
                                          const char* primary, const char* secondary,
                                          const RtavManufacturerInfo* maker, int* playlist);

/** Inserts the cells of count items (as RtavCreatePlaylist makes them) into a play list, the first
 *  before its cell `position` (from 1); 0 or the cell count + 1 appends them. */
RTAV_API int RTAV_CALL RtavAddPlaylistItems(RtavHandle handle, int playlist, int position,
                                            const RtavPlaylistItem* items, int count,
                                            const RtavManufacturerInfo* maker);

/** Removes cell `position` (from 1) of a play list. A play list keeps at least one cell: its last
 *  one is refused with 87 (RtavDeletePlaylist removes the play list). */
RTAV_API int RTAV_CALL RtavRemovePlaylistItem(RtavHandle handle, int playlist, int position,
                                              const RtavManufacturerInfo* maker);

/** Moves cell `from` of a play list to position `to` (both from 1, at most the cell count); the
 *  cells between move one place to make room. */
RTAV_API int RTAV_CALL RtavMovePlaylistItem(RtavHandle handle, int playlist, int from, int to,
                                            const RtavManufacturerInfo* maker);

/** Adds an entry point without texts to a movie cell (pgc, program and cell as for
 *  RtavGetCellInfo), `time` ticks from the cell's start aligned down to the start of a picture.
 *  The cell's entry points stay in time order; *entry receives the new one's number. 87 for a
 *  still picture cell or a time where the cell already has an entry point;
 *  RTAV_E_TIME_OUTSIDE_CELL for a time at or past the cell's end; RTAV_E_TABLE_FULL for a 1000th
 *  entry point; RTAV_E_PROGRAM_PROTECTED in a protected program. */
RTAV_API int RTAV_CALL RtavAddEntryPoint(RtavHandle handle, int pgc, int program, int cell, uint64_t time,
                                         const RtavManufacturerInfo* maker, int* entry);

/** Removes entry point `entry` (from 1) of a movie cell; the ones behind it move down one number.
 *  RTAV_E_PROGRAM_PROTECTED in a protected program. */
RTAV_API int RTAV_CALL RtavRemoveEntryPoint(RtavHandle handle, int pgc, int program, int cell, int entry,
                                            const RtavManufacturerInfo* maker);

/** Writes a one-line English text for code into buffer (at most size - 1 characters and a
 *  terminating zero) and returns the length of the whole text. Works for every code the
 *  library returns; unknown codes get a generic text that names the number. Not exported by
 *  rtav.dll, which exports the ordinals above and nothing else. */
RTAV_API int RTAV_CALL RtavGetErrorMessage(int code, char* buffer, size_t size);

/** As RtavGetErrorMessage for the code the handle's last call returned, followed by the
 *  particulars of that failure where the library has them (the bit rates and the limit of a
 *  source refused with RTAV_E_TOTAL_BIT_RATE, say): "<message>: <particulars>". An empty text
 *  (length 0) when the handle's last call succeeded; the text of RTAV_ERROR_INVALID_HANDLE for
 *  an invalid handle. Not exported by rtav.dll. */
RTAV_API int RTAV_CALL RtavGetLastErrorText(RtavHandle handle, char* buffer, size_t size);

#ifdef __cplusplus
}
#endif

/* The output records are the same on every target. */
#ifdef __cplusplus
#define RTAV_STATIC_ASSERT static_assert
#else
#define RTAV_STATIC_ASSERT _Static_assert
#endif
RTAV_STATIC_ASSERT(sizeof(RtavProgramRecord) == 144, "RtavProgramRecord");
RTAV_STATIC_ASSERT(offsetof(RtavProgramRecord, primaryText) == 12, "RtavProgramRecord");
RTAV_STATIC_ASSERT(offsetof(RtavProgramRecord, secondaryText) == 77, "RtavProgramRecord");
RTAV_STATIC_ASSERT(sizeof(RtavCellRecord) == 32, "RtavCellRecord");
RTAV_STATIC_ASSERT(offsetof(RtavCellRecord, startPtm) == 16, "RtavCellRecord");
RTAV_STATIC_ASSERT(offsetof(RtavCellRecord, endPtm) == 24, "RtavCellRecord");
RTAV_STATIC_ASSERT(sizeof(RtavEntryPointRecord) == 152, "RtavEntryPointRecord");
RTAV_STATIC_ASSERT(offsetof(RtavEntryPointRecord, ptm) == 8, "RtavEntryPointRecord");
RTAV_STATIC_ASSERT(offsetof(RtavEntryPointRecord, primaryText) == 16, "RtavEntryPointRecord");
RTAV_STATIC_ASSERT(offsetof(RtavEntryPointRecord, secondaryText) == 81, "RtavEntryPointRecord");
RTAV_STATIC_ASSERT(sizeof(RtavVobRecord) == 48, "RtavVobRecord");
RTAV_STATIC_ASSERT(offsetof(RtavVobRecord, recorded) == 4, "RtavVobRecord");
RTAV_STATIC_ASSERT(offsetof(RtavVobRecord, streamInfoNumber) == 20, "RtavVobRecord");
RTAV_STATIC_ASSERT(offsetof(RtavVobRecord, startPtm) == 24, "RtavVobRecord");
RTAV_STATIC_ASSERT(offsetof(RtavVobRecord, startSector) == 40, "RtavVobRecord");
RTAV_STATIC_ASSERT(sizeof(RtavVobStreamRecord) == 52, "RtavVobStreamRecord");
RTAV_STATIC_ASSERT(offsetof(RtavVobStreamRecord, audioStreamCount) == 24, "RtavVobStreamRecord");
RTAV_STATIC_ASSERT(offsetof(RtavVobStreamRecord, audio0) == 28, "RtavVobStreamRecord");
RTAV_STATIC_ASSERT(offsetof(RtavVobStreamRecord, audio1) == 40, "RtavVobStreamRecord");
RTAV_STATIC_ASSERT(sizeof(RtavVobuRecord) == 16, "RtavVobuRecord");
RTAV_STATIC_ASSERT(offsetof(RtavVobuRecord, referenceInfo) == 12, "RtavVobuRecord");
RTAV_STATIC_ASSERT(offsetof(RtavVobuRecord, size) == 14, "RtavVobuRecord");
RTAV_STATIC_ASSERT(sizeof(RtavPlaylistRecord) == 160, "RtavPlaylistRecord");
RTAV_STATIC_ASSERT(offsetof(RtavPlaylistRecord, created) == 12, "RtavPlaylistRecord");
RTAV_STATIC_ASSERT(offsetof(RtavPlaylistRecord, primaryText) == 28, "RtavPlaylistRecord");
RTAV_STATIC_ASSERT(offsetof(RtavPlaylistRecord, secondaryText) == 93, "RtavPlaylistRecord");
RTAV_STATIC_ASSERT(sizeof(RtavRecordingRecord) == 24, "RtavRecordingRecord");
RTAV_STATIC_ASSERT(offsetof(RtavRecordingRecord, zoneFlags) == RTAV_RECORDING_RECORD_SIZE_1, "RtavRecordingRecord");
RTAV_STATIC_ASSERT(sizeof(RtavPlaylistItem) == 32, "RtavPlaylistItem");
RTAV_STATIC_ASSERT(offsetof(RtavPlaylistItem, startTime) == 16, "RtavPlaylistItem");
RTAV_STATIC_ASSERT(sizeof(RtavRepairReport) == 40, "RtavRepairReport");
RTAV_STATIC_ASSERT(offsetof(RtavRepairReport, duration) == 8, "RtavRepairReport");
RTAV_STATIC_ASSERT(offsetof(RtavRepairReport, droppedVobus) == 32, "RtavRepairReport");
RTAV_STATIC_ASSERT(sizeof(RtavVideoInfo) == 80, "RtavVideoInfo");
RTAV_STATIC_ASSERT(offsetof(RtavVideoInfo, pelAspectRatioCode) == 68, "RtavVideoInfo");
RTAV_STATIC_ASSERT(sizeof(RtavAudioInfo) == 68, "RtavAudioInfo");
RTAV_STATIC_ASSERT(offsetof(RtavAudioInfo, emphasis) == 48, "RtavAudioInfo");
RTAV_STATIC_ASSERT(offsetof(RtavAudioInfo, bitsPerSample) == 56, "RtavAudioInfo");
RTAV_STATIC_ASSERT(offsetof(RtavAudioInfo, lpcmFlags) == 62, "RtavAudioInfo");
#if defined(_WIN32) && !defined(_WIN64)
RTAV_STATIC_ASSERT(sizeof(RtavProgramInfo) == 12, "RtavProgramInfo");
RTAV_STATIC_ASSERT(sizeof(RtavSourceInfo) == 24, "RtavSourceInfo");
RTAV_STATIC_ASSERT(sizeof(RtavManufacturerInfo) == 20, "RtavManufacturerInfo");
RTAV_STATIC_ASSERT(sizeof(RtavPsCallbackSource) == 168, "RtavPsCallbackSource");
RTAV_STATIC_ASSERT(sizeof(RtavEsCallbackSource) == 176, "RtavEsCallbackSource");
RTAV_STATIC_ASSERT(sizeof(RtavSourceData) == 40, "RtavSourceData");
RTAV_STATIC_ASSERT(sizeof(RtavProgress) == 16, "RtavProgress");
#endif

#endif /* RTAV_RTAV_H */

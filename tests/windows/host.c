/*
 * The host program of the Windows tests. It loads the library at run time and binds its functions
 * the way a Windows host of rtav.dll does: by ordinal, with no names (on Linux, where the same
 * program is built as the reference, by name from librtav.so). Then:
 *
 *   rtav-host record LIBRARY DEST PROGRAM.mpg VIDEO AUDIO
 *       records three programs into DEST (the program-stream file, the video and audio
 *       elementary-stream files, and the program-stream file again delivered by a read
 *       function of this program), then opens the recording on a new handle and prints
 *       everything the queries report.
 *   rtav-host edit LIBRARY DEST
 *       opens the recording in DEST, deletes its first program, closes (saving), opens it again
 *       and prints it.
 *   rtav-host remove LIBRARY DEST
 *       opens the recording in DEST and deletes its files.
 *   rtav-host convert LIBRARY DEST VIDEO AUDIO
 *       records elementary streams with MPEG audio converted to LPCM and prints the code.
 *
 * Every line it prints is the same on both systems for the same inputs, except the lines
 * starting with "time", which carry recording times. It exits 0 when it ran to the end.
 */
#include <rtav/rtav.h>

#include "StreamInfos.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
typedef HMODULE Module;
#else
#include <dlfcn.h>
typedef void* Module;
#endif

/* ---- Binding ------------------------------------------------------------------------------ */

typedef int(RTAV_CALL* CreateFn)(RtavHandle*);
typedef int(RTAV_CALL* HandleFn)(RtavHandle);
typedef int(RTAV_CALL* AddProgramFn)(RtavHandle, const RtavProgramInfo*, const RtavSourceInfo*);
typedef int(RTAV_CALL* WriteFn)(RtavHandle, const RtavManufacturerInfo*, const wchar_t*, RtavProgressProc, intptr_t);
typedef int(RTAV_CALL* OpenFn)(RtavHandle, const wchar_t*);
typedef int(RTAV_CALL* PgcCountsFn)(RtavHandle, int, int*, int*);
typedef int(RTAV_CALL* ProgramInfoFn)(RtavHandle, int, int, RtavProgramRecord*);
typedef int(RTAV_CALL* CellInfoFn)(RtavHandle, int, int, int, RtavCellRecord*);
typedef int(RTAV_CALL* EntryPointInfoFn)(RtavHandle, int, int, int, int, RtavEntryPointRecord*);
typedef int(RTAV_CALL* VobInfoFn)(RtavHandle, int, RtavVobRecord*);
typedef int(RTAV_CALL* VobStreamInfoFn)(RtavHandle, int, RtavVobStreamRecord*);
typedef int(RTAV_CALL* DeleteCellFn)(RtavHandle, int, int, int, const RtavManufacturerInfo*);
typedef int(RTAV_CALL* DeleteProgramFn)(RtavHandle, int, int, const RtavManufacturerInfo*);
typedef int(RTAV_CALL* FindVobuFn)(RtavHandle, int, uint64_t*, RtavVobuRecord*);
typedef int(RTAV_CALL* PlaylistCountFn)(RtavHandle, int*);
typedef int(RTAV_CALL* PlaylistInfoFn)(RtavHandle, int, RtavPlaylistRecord*);
typedef int(RTAV_CALL* DeletePlaylistFn)(RtavHandle, int, const RtavManufacturerInfo*);

static struct {
    CreateFn Create;
    HandleFn Destroy;
    AddProgramFn AddProgram;
    WriteFn Write;
    HandleFn DeleteRecording;
    OpenFn Open;
    HandleFn Close;
    PgcCountsFn GetPgcCounts;
    ProgramInfoFn GetProgramInfo;
    CellInfoFn GetCellInfo;
    EntryPointInfoFn GetEntryPointInfo;
    VobInfoFn GetVobInfo;
    VobStreamInfoFn GetVobStreamInfo;
    DeleteCellFn DeleteCell;
    DeleteProgramFn DeleteProgram;
    FindVobuFn FindVobu;
    PlaylistCountFn GetPlaylistCount;
    PlaylistInfoFn GetPlaylistInfo;
    DeletePlaylistFn DeletePlaylist;
} rtav;

/* The exported functions: ordinal, name, where the bound address goes. */
static const struct {
    int ordinal;
    const char* name;
    void** slot;
} kExports[] = {
    {1, "RtavCreate", (void**)&rtav.Create},
    {2, "RtavDestroy", (void**)&rtav.Destroy},
    {3, "RtavAddProgram", (void**)&rtav.AddProgram},
    {4, "RtavWrite", (void**)&rtav.Write},
    {5, "RtavDeleteRecording", (void**)&rtav.DeleteRecording},
    {11, "RtavOpen", (void**)&rtav.Open},
    {12, "RtavClose", (void**)&rtav.Close},
    {13, "RtavGetPgcCounts", (void**)&rtav.GetPgcCounts},
    {14, "RtavGetProgramInfo", (void**)&rtav.GetProgramInfo},
    {15, "RtavGetCellInfo", (void**)&rtav.GetCellInfo},
    {16, "RtavGetEntryPointInfo", (void**)&rtav.GetEntryPointInfo},
    {17, "RtavGetVobInfo", (void**)&rtav.GetVobInfo},
    {18, "RtavGetVobStreamInfo", (void**)&rtav.GetVobStreamInfo},
    {19, "RtavDeleteCell", (void**)&rtav.DeleteCell},
    {20, "RtavDeleteProgram", (void**)&rtav.DeleteProgram},
    {21, "RtavFindVobu", (void**)&rtav.FindVobu},
    {22, "RtavGetPlaylistCount", (void**)&rtav.GetPlaylistCount},
    {23, "RtavGetPlaylistInfo", (void**)&rtav.GetPlaylistInfo},
    {24, "RtavDeletePlaylist", (void**)&rtav.DeletePlaylist},
};
#define EXPORT_COUNT (sizeof kExports / sizeof kExports[0])

static int Bind(const char* path)
{
    size_t i, bound = 0;
#if defined(_WIN32)
    Module module = LoadLibraryA(path);
#else
    Module module = dlopen(path, RTLD_NOW);
#endif
    if (!module) {
        printf("load failed\n");
        return 0;
    }
    for (i = 0; i < EXPORT_COUNT; ++i) {
#if defined(_WIN32)
        FARPROC function = GetProcAddress(module, MAKEINTRESOURCEA(kExports[i].ordinal));
        memcpy(kExports[i].slot, &function, sizeof function);
        /* Nothing may be found by name: the library exports ordinals only. */
        if (GetProcAddress(module, kExports[i].name))
            printf("found by name: %s\n", kExports[i].name);
#else
        *kExports[i].slot = dlsym(module, kExports[i].name);
#endif
        if (*kExports[i].slot)
            ++bound;
        else
            printf("missing: ordinal %d\n", kExports[i].ordinal);
    }
    printf("bound %u of %u\n", (unsigned)bound, (unsigned)EXPORT_COUNT);
    return bound == EXPORT_COUNT;
}

/* ---- Helpers ------------------------------------------------------------------------------ */

static wchar_t* Widen(const char* text)
{
    size_t length = strlen(text), i;
    wchar_t* wide = malloc((length + 1) * sizeof *wide);
    if (!wide)
        exit(3);
    /* The tests pass ASCII paths only. */
    for (i = 0; i <= length; ++i)
        wide[i] = (unsigned char)text[i];
    return wide;
}

static const RtavManufacturerInfo kMaker = {sizeof(RtavManufacturerInfo), "rtav-host", 9, "wine", 4};

static int g_progressCalls;
static int g_progressPhases;
static int g_progressValueWrong;

static int RTAV_CALL Progress(const RtavProgress* progress)
{
    ++g_progressCalls;
    g_progressPhases |= 1 << progress->phase;
    if (progress->value != 0x5A5A)
        g_progressValueWrong = 1;
    return 1;
}

static void PrintTime(const char* what, const RtavSystemTime* t)
{
    printf("time %s %04u-%02u-%02u %02u:%02u:%02u\n", what, t->wYear, t->wMonth, t->wDay, t->wHour, t->wMinute,
           t->wSecond);
    printf("%s time valid %d\n", what,
           t->wYear >= 2020 && t->wMonth >= 1 && t->wMonth <= 12 && t->wDay >= 1 && t->wDay <= 31 && t->wHour < 24);
}

static unsigned long long Ull(uint64_t v) { return (unsigned long long)v; }

/* A whole file in memory, handed to the library in pieces by ReadStream. */
typedef struct HostStream {
    unsigned char* bytes;
    size_t size;
    size_t at;
} HostStream;

static void LoadStream(HostStream* stream, const char* path)
{
    FILE* file = fopen(path, "rb");
    long size;
    if (!file || fseek(file, 0, SEEK_END) != 0 || (size = ftell(file)) <= 0 || fseek(file, 0, SEEK_SET) != 0)
        exit(3);
    stream->bytes = malloc((size_t)size);
    if (!stream->bytes || fread(stream->bytes, 1, (size_t)size, file) != (size_t)size)
        exit(3);
    stream->size = (size_t)size;
    stream->at = 0;
    fclose(file);
}

static int RTAV_CALL ReadStream(RtavSourceData* data)
{
    HostStream* stream = (HostStream*)data->value;
    size_t length = stream->size - stream->at;
    if (length > 5000)
        length = 5000;
    data->data = stream->bytes + stream->at;
    data->length = (uint32_t)length;
    stream->at += length;
    return 1;
}

/* ---- Queries ------------------------------------------------------------------------------ */

static void PrintEntryPoints(RtavHandle handle, int program, int cell, unsigned count)
{
    unsigned e;
    for (e = 1; e <= count; ++e) {
        RtavEntryPointRecord record;
        int code;
        memset(&record, 0, sizeof record);
        record.cbSize = sizeof record;
        code = rtav.GetEntryPointInfo(handle, 0, program, cell, (int)e, &record);
        printf("      entry point %u: code %d ptm %llu text \"%.65s\"\n", e, code, Ull(record.ptm),
               record.primaryText);
    }
}

static void PrintPrograms(RtavHandle handle)
{
    int programs = -1, cells = -1, p, c;
    const int code = rtav.GetPgcCounts(handle, 0, &programs, &cells);
    printf("pgc counts: code %d programs %d cells %d\n", code, programs, cells);
    for (p = 1; p <= programs; ++p) {
        RtavProgramRecord program;
        memset(&program, 0, sizeof program);
        program.cbSize = sizeof program;
        printf("program %d: code %d", p, rtav.GetProgramInfo(handle, 0, p, &program));
        printf(" type %u cells %u title \"%.65s\" second \"%.65s\"\n", program.programType, program.cellCount,
               program.primaryText, program.secondaryText);
        for (c = 1; c <= (int)program.cellCount; ++c) {
            RtavCellRecord cell;
            memset(&cell, 0, sizeof cell);
            cell.cbSize = sizeof cell;
            printf("   cell %d: code %d", c, rtav.GetCellInfo(handle, 0, p, c, &cell));
            printf(" kind %u vob %u entry points %u start %llu end %llu\n", cell.kind, cell.number,
                   cell.entryPointCount, Ull(cell.startPtm), Ull(cell.endPtm));
            PrintEntryPoints(handle, p, c, cell.entryPointCount);
        }
    }
}

static void PrintVobs(RtavHandle handle)
{
    int v, code;
    for (v = 1;; ++v) {
        RtavVobRecord vob;
        RtavVobStreamRecord stream;
        uint64_t at;
        memset(&vob, 0, sizeof vob);
        vob.cbSize = sizeof vob;
        code = rtav.GetVobInfo(handle, v, &vob);
        printf("vob %d: code %d", v, code);
        if (code != 0) {
            printf("\n");
            break;
        }
        printf(" attributes %u start %llu end %llu sector %u count %u\n", vob.streamInfoNumber, Ull(vob.startPtm),
               Ull(vob.endPtm), vob.startSector, vob.sectorCount);
        PrintTime("recorded", &vob.recorded);
        memset(&stream, 0, sizeof stream);
        stream.cbSize = sizeof stream;
        code = rtav.GetVobStreamInfo(handle, (int)vob.streamInfoNumber, &stream);
        printf("   attributes %u: code %d mpeg2 %u 625 %u wide %u %ux%u audio %u (coding %u channels %u rate %u)\n",
               vob.streamInfoNumber, code, stream.video.mpeg2, stream.video.lines625, stream.video.wide,
               stream.video.width, stream.video.height, stream.audioStreamCount, stream.audio0.coding,
               stream.audio0.channels, stream.audio0.bitRate);
        /* Time-map lookups at the start, a second in and just before the end. */
        for (at = 0; at < 3; ++at) {
            const uint64_t length = vob.endPtm - vob.startPtm;
            uint64_t time = at == 0 ? 0 : at == 1 ? 27000000u : length - 1;
            RtavVobuRecord vobu;
            memset(&vobu, 0, sizeof vobu);
            vobu.cbSize = sizeof vobu;
            code = rtav.FindVobu(handle, v, &time, &vobu);
            printf("   find: code %d time %llu address %u offset %u reference %u playback %u size %u\n", code,
                   Ull(time), vobu.address, vobu.offset, vobu.referenceInfo, vobu.playbackTime, vobu.size);
        }
    }
}

static void PrintPlaylists(RtavHandle handle)
{
    int count = -1, i;
    const int code = rtav.GetPlaylistCount(handle, &count);
    printf("playlists: code %d count %d\n", code, count);
    for (i = 1; i <= count; ++i) {
        RtavPlaylistRecord record;
        memset(&record, 0, sizeof record);
        record.cbSize = sizeof record;
        printf("playlist %d: code %d", i, rtav.GetPlaylistInfo(handle, i, &record));
        printf(" type %u pgc %u title \"%.65s\"\n", record.type, record.pgcNumber, record.primaryText);
        PrintTime("created", &record.created);
    }
}

static void PrintRecording(RtavHandle handle)
{
    PrintPrograms(handle);
    PrintVobs(handle);
    PrintPlaylists(handle);
}

/* ---- Jobs --------------------------------------------------------------------------------- */

/* A new handle on the recording in folder; prints both codes. */
static RtavHandle OpenOnNewHandle(const wchar_t* folder, const char* what)
{
    RtavHandle handle = NULL;
    printf("create: %d\n", rtav.Create(&handle));
    printf("%s: %d\n", what, rtav.Open(handle, folder));
    return handle;
}

/* The checks of the exported frame that need no recording. */
static void CheckFrame(void)
{
    RtavHandle handle = NULL;
    int programs = 0, cells = 0;
    printf("frame: create(null) %d\n", rtav.Create(NULL));
    printf("frame: destroy(null) %d\n", rtav.Destroy(NULL));
    printf("frame: counts(null) %d\n", rtav.GetPgcCounts(NULL, 0, &programs, &cells));
    if (rtav.Create(&handle) == 0) {
        printf("frame: counts before open %d\n", rtav.GetPgcCounts(handle, 0, &programs, &cells));
        printf("frame: destroy %d\n", rtav.Destroy(handle));
        printf("frame: destroy again %d\n", rtav.Destroy(handle));
    }
}

static void Record(const char* destination, char** sources)
{
    RtavHandle handle;
    wchar_t* folder = Widen(destination);
    wchar_t* program = Widen(sources[0]);
    wchar_t* video = Widen(sources[1]);
    wchar_t* audio = Widen(sources[2]);
    RtavPsFileSource psFile = {program};
    RtavEsFileSource esFiles = {video, audio};
    HostStream stream;
    RtavPsCallbackSource psCallback;
    const int64_t entries[2] = {27000000, 54000000};
    RtavProgramInfo first = {sizeof first, "Program stream", NULL};
    RtavProgramInfo second = {sizeof second, "Elementary streams", "video and audio"};
    RtavSourceInfo firstSource = {sizeof firstSource, RTAV_SOURCE_PS_FILE, &psFile, 0, 0, NULL};
    RtavSourceInfo secondSource = {sizeof secondSource, RTAV_SOURCE_ES_FILES, &esFiles, 0, 2, entries};
    RtavProgramInfo third = {sizeof third, "From the host", NULL};
    RtavSourceInfo thirdSource = {sizeof thirdSource, RTAV_SOURCE_PS_CALLBACK, &psCallback, 0, 0, NULL};

    LoadStream(&stream, sources[0]);
    memset(&psCallback, 0, sizeof psCallback);
    psCallback.read = ReadStream;
    psCallback.value = (intptr_t)&stream;
    /* What the host knows of the program-stream fixture. */
    psCallback.video = NtscMpeg2Video();
    psCallback.audio = StereoMp2Audio();
    psCallback.duration = 4 * 27000000LL;

    printf("create: %d\n", rtav.Create(&handle));
    printf("add program 1: %d\n", rtav.AddProgram(handle, &first, &firstSource));
    printf("add program 2: %d\n", rtav.AddProgram(handle, &second, &secondSource));
    printf("add program 3: %d\n", rtav.AddProgram(handle, &third, &thirdSource));
    printf("write: %d", rtav.Write(handle, &kMaker, folder, Progress, 0x5A5A));
    printf(" progress calls %s phases %d value %s\n", g_progressCalls > 10 ? "many" : "few", g_progressPhases,
           g_progressValueWrong ? "wrong" : "handed back");
    printf("destroy: %d\n", rtav.Destroy(handle));

    handle = OpenOnNewHandle(folder, "open");
    PrintRecording(handle);
    printf("destroy: %d\n", rtav.Destroy(handle));
    printf("host stream: %s\n", stream.at == stream.size ? "read to its end" : "not read to its end");
    free(stream.bytes);
    free(folder);
    free(program);
    free(video);
    free(audio);
}

static void Edit(const char* destination)
{
    wchar_t* folder = Widen(destination);
    RtavHandle handle = OpenOnNewHandle(folder, "open");
    printf("delete program 1: %d\n", rtav.DeleteProgram(handle, 0, 1, &kMaker));
    printf("delete program 9: %d\n", rtav.DeleteProgram(handle, 0, 9, &kMaker));
    printf("close: %d\n", rtav.Close(handle));
    printf("destroy: %d\n", rtav.Destroy(handle));

    handle = OpenOnNewHandle(folder, "open again");
    PrintRecording(handle);
    printf("destroy: %d\n", rtav.Destroy(handle));
    free(folder);
}

static void Remove(const char* destination)
{
    wchar_t* folder = Widen(destination);
    RtavHandle handle = OpenOnNewHandle(folder, "open");
    printf("delete recording: %d\n", rtav.DeleteRecording(handle));
    printf("open after deleting: %d\n", rtav.Open(handle, folder));
    printf("destroy: %d\n", rtav.Destroy(handle));
    free(folder);
}

static void Convert(const char* destination, char** sources)
{
    RtavHandle handle;
    wchar_t* folder = Widen(destination);
    wchar_t* video = Widen(sources[0]);
    wchar_t* audio = Widen(sources[1]);
    RtavEsFileSource esFiles = {video, audio};
    RtavProgramInfo program = {sizeof program, "Converted", NULL};
    RtavSourceInfo source = {sizeof source, RTAV_SOURCE_ES_FILES, &esFiles, 1, 0, NULL};
    int code;
    printf("create: %d\n", rtav.Create(&handle));
    code = rtav.AddProgram(handle, &program, &source);
    if (code == 0)
        code = rtav.Write(handle, &kMaker, folder, NULL, 0);
    printf("convert: %d\n", code);
    printf("destroy: %d\n", rtav.Destroy(handle));
    free(folder);
    free(video);
    free(audio);
}

int main(int argc, char** argv)
{
    const int record = argc == 7 && strcmp(argv[1], "record") == 0;
    const int edit = argc == 4 && strcmp(argv[1], "edit") == 0;
    const int remove = argc == 4 && strcmp(argv[1], "remove") == 0;
    const int convert = argc == 6 && strcmp(argv[1], "convert") == 0;
    setvbuf(stdout, NULL, _IONBF, 0);
    if (!record && !edit && !remove && !convert) {
        fprintf(stderr, "usage: %s record LIBRARY DEST PROGRAM.mpg VIDEO AUDIO\n"
                        "       %s edit|remove LIBRARY DEST\n"
                        "       %s convert LIBRARY DEST VIDEO AUDIO\n", argv[0], argv[0], argv[0]);
        return 2;
    }
    if (!Bind(argv[2]))
        return 1;
    CheckFrame();
    if (record)
        Record(argv[3], argv + 4);
    else if (edit)
        Edit(argv[3]);
    else if (remove)
        Remove(argv[3]);
    else
        Convert(argv[3], argv + 4);
    printf("done\n");
    return 0;
}

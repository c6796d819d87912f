/*
 * A small host program of librtav, written against <rtav/rtav.h> alone.
 *
 *   rtav-example DEST [FILE.mpg ...]
 *
 * records each program-stream FILE as one program into DEST/DVD_RTAV (DEST must exist), then
 * opens the recording on a new handle and lists its programs and cells.
 */
#include <rtav/rtav.h>

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Prints "<what> failed: <the library's text> (code 0x...)" and returns 1. */
static int Fail(const char* what, int code)
{
    char message[256];
    RtavGetErrorMessage(code, message, sizeof message);
    fprintf(stderr, "%s failed: %s (code 0x%08X)\n", what, message, (unsigned)code);
    return 1;
}

/* The library wants wide strings; the command line is in the locale's encoding. */
static wchar_t* Widen(const char* text)
{
    size_t length = mbstowcs(NULL, text, 0);
    wchar_t* wide;
    if (length == (size_t)-1)
        return NULL;
    wide = malloc((length + 1) * sizeof *wide);
    if (wide)
        mbstowcs(wide, text, length + 1);
    return wide;
}

/* Called on the caller's thread during RtavWrite; answering 0 would abort the write. */
static int RTAV_CALL Progress(const RtavProgress* progress)
{
    if (progress->phase == RTAV_PHASE_MULTIPLEX && progress->count % 250 == 1)
        fprintf(stderr, "VOB %d: %d pictures\n", progress->vobNumber, progress->count);
    return 1;
}

static int Record(const char* destination, char** files, int count)
{
    RtavHandle handle;
    RtavManufacturerInfo maker = {sizeof maker, "rtav-example", 12, NULL, 0};
    wchar_t* folder = Widen(destination);
    int code = RtavCreate(&handle);
    int i;
    if (code != RTAV_OK)
        return Fail("RtavCreate", code);
    for (i = 0; i < count && code == RTAV_OK; ++i) {
        char title[65];
        const char* name = strrchr(files[i], '/') ? strrchr(files[i], '/') + 1 : files[i];
        /* Readers show the second text as the title; the first is an ASCII label, left empty. */
        RtavProgramInfo program = {sizeof program, "", title};
        RtavPsFileSource file = {Widen(files[i])};
        RtavSourceInfo source = {sizeof source, RTAV_SOURCE_PS_FILE, &file, 0, 0, NULL};
        snprintf(title, sizeof title, "%s", name);
        code = file.path ? RtavAddProgram(handle, &program, &source) : RTAV_ERROR_INVALID_PARAMETER;
        free((void*)file.path);
        if (code != RTAV_OK)
            Fail("RtavAddProgram", code);
    }
    if (code == RTAV_OK) {
        code = folder ? RtavWrite(handle, &maker, folder, Progress, 0) : RTAV_ERROR_INVALID_PARAMETER;
        if (code != RTAV_OK)
            Fail("RtavWrite", code);
    }
    free(folder);
    RtavDestroy(handle);
    return code == RTAV_OK ? 0 : 1;
}

static int List(const char* destination)
{
    RtavHandle handle;
    wchar_t* folder = Widen(destination);
    int programs = 0, cells = 0, p, c;
    int code = RtavCreate(&handle);
    if (code != RTAV_OK)
        return Fail("RtavCreate", code);
    code = folder ? RtavOpen(handle, folder) : RTAV_ERROR_INVALID_PARAMETER;
    free(folder);
    if (code == RTAV_OK)
        code = RtavGetPgcCounts(handle, 0, &programs, &cells);
    if (code != RTAV_OK) {
        RtavDestroy(handle);
        return Fail("Reading the recording", code);
    }
    printf("%d programs, %d cells\n", programs, cells);
    for (p = 1; p <= programs && code == RTAV_OK; ++p) {
        RtavProgramRecord program = {0};
        program.cbSize = sizeof program;
        if ((code = RtavGetProgramInfo(handle, 0, p, &program)) != RTAV_OK)
            break;
        printf("program %d: %.65s\n", p, program.secondaryText);
        for (c = 1; c <= (int)program.cellCount && code == RTAV_OK; ++c) {
            RtavCellRecord cell = {0};
            cell.cbSize = sizeof cell;
            if ((code = RtavGetCellInfo(handle, 0, p, c, &cell)) == RTAV_OK)
                printf("  cell %d: VOB %u, %.3f s\n", c, cell.number, (double)(cell.endPtm - cell.startPtm) / 27e6);
        }
    }
    RtavDestroy(handle);
    return code == RTAV_OK ? 0 : Fail("Reading the recording", code);
}

int main(int argc, char** argv)
{
    setlocale(LC_CTYPE, "");
    if (argc < 2) {
        fprintf(stderr, "usage: %s DEST [FILE.mpg ...]\n", argv[0]);
        return 2;
    }
    if (Record(argv[1], argv + 2, argc - 2) != 0)
        return 1;
    return List(argv[1]);
}

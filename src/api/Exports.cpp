// The exported functions: a thin frame around one CBrisol operation each. The handle is checked
// first (6), then the arguments left to right (87); every failure below becomes its code, and no
// exception leaves a function.
#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#include "api/Brisol.h"
#include "api/ErrorMessages.h"
#include "api/HandleRegistry.h"
#include "api/RecordingLocation.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "platform/Win32Exception.h"
#include "rtav/rtav.h"

namespace {

// The longest UTF-8 form of a text that fits a 64-byte field in some character set (64
// half-width katakana); whether it fits the recording's set is checked when that is known.
constexpr size_t kMaxProgramText = RTAV_WHOLE_TEXT_SIZE - 1;
constexpr int kMaxEntryPoints = 999;
constexpr uint32_t kMaxMakerId = 32;
constexpr uint32_t kMaxMakerData = 10240;

// The live CBrisol behind a handle, or null. A pointer not in the registry is never read.
CBrisol* LiveBrisol(RtavHandle handle)
{
    if (!handle || !HandleRegistry::Contains(handle))
        return nullptr;
    auto* brisol = reinterpret_cast<CBrisol*>(handle);
    return brisol->m_pSelf == brisol ? brisol : nullptr;
}

template <class Record>
bool SizedRecord(const Record* record)
{
    return record && record->cbSize == sizeof(Record);
}

bool HostText(const char* text)
{
    if (!text)
        return false;
    const size_t length = strnlen(text, kMaxProgramText + 1);
    return length <= kMaxProgramText && IsUtf8(std::string_view(text, length));
}

// A text an edit sets, or null to leave it as it is.
bool OptionalHostText(const char* text) { return !text || HostText(text); }

// The items of a play-list edit; each record's size is checked as it is read.
std::span<const RtavPlaylistItem> Items(const RtavPlaylistItem* items, int count)
{
    return {items, static_cast<size_t>(count)};
}

// A buffer for a text: null only when it holds nothing.
bool TextBuffer(const char* buffer, size_t size) { return buffer || size == 0; }

bool ValidMaker(const RtavManufacturerInfo* maker)
{
    return SizedRecord(maker) && (maker->idLength == 0 || (maker->idLength <= kMaxMakerId && maker->id)) &&
           (maker->dataLength == 0 || (maker->dataLength <= kMaxMakerData && maker->data));
}

template <class Operation>
int Guarded(Operation&& operation) noexcept
{
    try {
        operation();
        return RTAV_OK;
    } catch (...) {
        return static_cast<int>(CodeOfCurrentException(Win32Error::GenFailure));
    }
}

// The common frame of ordinals 2 to 5 and 11 to 24, and of the functions exported by name. The
// handle keeps the call's code and the particulars of its failure.
template <class Checks, class Operation>
int Frame(RtavHandle handle, Checks&& argumentsValid, Operation&& operation) noexcept
{
    CBrisol* brisol = LiveBrisol(handle);
    if (!brisol)
        return static_cast<int>(Win32Error::InvalidHandle);
    brisol->m_strLastDetail.clear();
    const int code = !argumentsValid() ? static_cast<int>(Win32Error::InvalidParameter) : Guarded([&] {
        try {
            operation(*brisol);
        } catch (const CDetailedError& e) {
            brisol->m_strLastDetail = e.m_strDetail;
            throw;
        }
    });
    brisol->m_nLastCode = static_cast<uint32_t>(code);
    return code;
}

constexpr auto kNoChecks = [] { return true; };

}  // namespace

extern "C" {

RTAV_API int RTAV_CALL RtavCreate(RtavHandle* handle)
{
    if (!handle)
        return static_cast<int>(Win32Error::InvalidParameter);
    return Guarded([&] {
        auto brisol = std::make_unique<CBrisol>();
        brisol->Init();
        HandleRegistry::Add(brisol.get());
        *handle = reinterpret_cast<RtavHandle>(brisol.release());
    });
}

RTAV_API int RTAV_CALL RtavDestroy(RtavHandle handle)
{
    CBrisol* brisol = LiveBrisol(handle);
    if (!brisol)
        return static_cast<int>(Win32Error::InvalidHandle);
    HandleRegistry::Remove(brisol);
    return Guarded([&] { delete brisol; });
}

RTAV_API int RTAV_CALL RtavAddProgram(RtavHandle handle, const RtavProgramInfo* program, const RtavSourceInfo* source)
{
    return Frame(
        handle,
        [&] {
            return SizedRecord(program) && HostText(program->primaryText) &&
                   (!program->secondaryText || HostText(program->secondaryText)) && SizedRecord(source) &&
                   source->entryCount <= kMaxEntryPoints;
        },
        [&](CBrisol& b) { b.AddProgram(program, source); });
}

RTAV_API int RTAV_CALL RtavWrite(RtavHandle handle, const RtavManufacturerInfo* maker, const wchar_t* destination,
                                 RtavProgressProc progress, intptr_t value)
{
    return Frame(
        handle, [&] { return ValidMaker(maker) && destination; },
        [&](CBrisol& b) { b.WriteRecording(maker, destination, progress, value); });
}

RTAV_API int RTAV_CALL RtavDeleteRecording(RtavHandle handle)
{
    return Frame(handle, kNoChecks, [](CBrisol& b) { b.DeleteRecording(); });
}

RTAV_API int RTAV_CALL RtavOpen(RtavHandle handle, const wchar_t* folder)
{
    return Frame(handle, [&] { return folder != nullptr; }, [&](CBrisol& b) { b.OpenRecording(folder); });
}

RTAV_API int RTAV_CALL RtavClose(RtavHandle handle)
{
    return Frame(handle, kNoChecks, [](CBrisol& b) { b.SaveRecording(false); });
}

RTAV_API int RTAV_CALL RtavCloseCompacting(RtavHandle handle)
{
    return Frame(handle, kNoChecks, [](CBrisol& b) { b.SaveRecording(true); });
}

RTAV_API int RTAV_CALL RtavGetCompactionSpace(RtavHandle handle, uint64_t* bytes)
{
    return Frame(handle, [&] { return bytes != nullptr; }, [&](CBrisol& b) { *bytes = b.CompactionSpace(); });
}

RTAV_API int RTAV_CALL RtavGetPgcCounts(RtavHandle handle, int pgc, int* programs, int* cells)
{
    return Frame(
        handle, [&] { return programs && cells; }, [&](CBrisol& b) { b.GetPgcCounts(pgc, programs, cells); });
}

RTAV_API int RTAV_CALL RtavGetProgramInfo(RtavHandle handle, int pgc, int program, RtavProgramRecord* record)
{
    return Frame(
        handle, [&] { return SizedRecord(record); }, [&](CBrisol& b) { b.GetProgramInfo(pgc, program, record); });
}

RTAV_API int RTAV_CALL RtavGetCellInfo(RtavHandle handle, int pgc, int program, int cell, RtavCellRecord* record)
{
    return Frame(
        handle, [&] { return SizedRecord(record); },
        [&](CBrisol& b) { b.GetCellInfo(pgc, program, cell, record); });
}

RTAV_API int RTAV_CALL RtavGetEntryPointInfo(RtavHandle handle, int pgc, int program, int cell, int entryPoint,
                                             RtavEntryPointRecord* record)
{
    return Frame(
        handle, [&] { return SizedRecord(record); },
        [&](CBrisol& b) { b.GetEntryPointInfo(pgc, program, cell, entryPoint, record); });
}

RTAV_API int RTAV_CALL RtavGetVobInfo(RtavHandle handle, int vob, RtavVobRecord* record)
{
    return Frame(handle, [&] { return SizedRecord(record); }, [&](CBrisol& b) { b.GetVobInfo(vob, record); });
}

RTAV_API int RTAV_CALL RtavGetVobStreamInfo(RtavHandle handle, int streamInfo, RtavVobStreamRecord* record)
{
    return Frame(
        handle, [&] { return SizedRecord(record); }, [&](CBrisol& b) { b.GetVobStreamInfo(streamInfo, record); });
}

RTAV_API int RTAV_CALL RtavDeleteCell(RtavHandle handle, int pgc, int program, int cell,
                                      const RtavManufacturerInfo* maker)
{
    return Frame(
        handle, [&] { return ValidMaker(maker); }, [&](CBrisol& b) { b.DeleteCell(pgc, program, cell, maker); });
}

RTAV_API int RTAV_CALL RtavDeleteProgram(RtavHandle handle, int pgc, int program, const RtavManufacturerInfo* maker)
{
    return Frame(
        handle, [&] { return ValidMaker(maker); }, [&](CBrisol& b) { b.DeleteProgram(pgc, program, maker); });
}

RTAV_API int RTAV_CALL RtavFindVobu(RtavHandle handle, int vob, uint64_t* time, RtavVobuRecord* record)
{
    return Frame(
        handle, [&] { return time && SizedRecord(record); }, [&](CBrisol& b) { b.FindVobu(vob, time, record); });
}

RTAV_API int RTAV_CALL RtavGetPlaylistCount(RtavHandle handle, int* count)
{
    return Frame(handle, [&] { return count != nullptr; }, [&](CBrisol& b) { b.GetPlaylistCount(count); });
}

RTAV_API int RTAV_CALL RtavGetPlaylistInfo(RtavHandle handle, int playlist, RtavPlaylistRecord* record)
{
    return Frame(
        handle, [&] { return SizedRecord(record); }, [&](CBrisol& b) { b.GetPlaylistInfo(playlist, record); });
}

RTAV_API int RTAV_CALL RtavGetProgramTexts(RtavHandle handle, int pgc, int program, char* primary, size_t primarySize,
                                           char* secondary, size_t secondarySize)
{
    return Frame(
        handle, [&] { return TextBuffer(primary, primarySize) && TextBuffer(secondary, secondarySize); },
        [&](CBrisol& b) { b.GetProgramTexts(pgc, program, {primary, primarySize}, {secondary, secondarySize}); });
}

RTAV_API int RTAV_CALL RtavGetPlaylistTexts(RtavHandle handle, int playlist, char* primary, size_t primarySize,
                                            char* secondary, size_t secondarySize)
{
    return Frame(
        handle, [&] { return TextBuffer(primary, primarySize) && TextBuffer(secondary, secondarySize); },
        [&](CBrisol& b) { b.GetPlaylistTexts(playlist, {primary, primarySize}, {secondary, secondarySize}); });
}

RTAV_API int RTAV_CALL RtavLocateRecording(const wchar_t* path, wchar_t* folder, size_t size)
{
    if (!path || !*path || (!folder && size != 0))
        return static_cast<int>(Win32Error::InvalidParameter);
    return Guarded([&] {
        if (size > 0)
            folder[0] = 0;
        const std::optional<std::wstring> located = RecordingLocation::Locate(path);
        if (!located)
            RaiseError(Win32Error::InvalidParameter);
        if (located->size() >= size)
            RaiseError(Win32Error::InsufficientBuffer);
        std::copy(located->begin(), located->end(), folder);
        folder[located->size()] = 0;
    });
}

RTAV_API int RTAV_CALL RtavDeletePlaylist(RtavHandle handle, int playlist, const RtavManufacturerInfo* maker)
{
    return Frame(
        handle, [&] { return ValidMaker(maker); }, [&](CBrisol& b) { b.DeletePlaylist(playlist, maker); });
}

RTAV_API int RTAV_CALL RtavSetProgramTexts(RtavHandle handle, int pgc, int program, const char* primary,
                                           const char* secondary, const RtavManufacturerInfo* maker)
{
    return Frame(
        handle, [&] { return OptionalHostText(primary) && OptionalHostText(secondary) && ValidMaker(maker); },
        [&](CBrisol& b) { b.SetProgramTexts(pgc, program, primary, secondary, maker); });
}

RTAV_API int RTAV_CALL RtavSetPlaylistTexts(RtavHandle handle, int playlist, const char* primary,
                                            const char* secondary, const RtavManufacturerInfo* maker)
{
    return Frame(
        handle, [&] { return OptionalHostText(primary) && OptionalHostText(secondary) && ValidMaker(maker); },
        [&](CBrisol& b) { b.SetPlaylistTexts(playlist, primary, secondary, maker); });
}

RTAV_API int RTAV_CALL RtavCreatePlaylist(RtavHandle handle, const RtavPlaylistItem* items, int count,
                                          const char* primary, const char* secondary,
                                          const RtavManufacturerInfo* maker, int* playlist)
{
    return Frame(
        handle,
        [&] {
            return items && count >= 1 && OptionalHostText(primary) && OptionalHostText(secondary) &&
                   ValidMaker(maker) && playlist;
        },
        [&](CBrisol& b) { *playlist = b.CreatePlaylist(Items(items, count), primary, secondary, maker); });
}

RTAV_API int RTAV_CALL RtavAddPlaylistItems(RtavHandle handle, int playlist, int position,
                                            const RtavPlaylistItem* items, int count,
                                            const RtavManufacturerInfo* maker)
{
    return Frame(
        handle, [&] { return items && count >= 1 && ValidMaker(maker); },
        [&](CBrisol& b) { b.AddPlaylistItems(playlist, position, Items(items, count), maker); });
}

RTAV_API int RTAV_CALL RtavRemovePlaylistItem(RtavHandle handle, int playlist, int position,
                                              const RtavManufacturerInfo* maker)
{
    return Frame(
        handle, [&] { return ValidMaker(maker); },
        [&](CBrisol& b) { b.RemovePlaylistItem(playlist, position, maker); });
}

RTAV_API int RTAV_CALL RtavMovePlaylistItem(RtavHandle handle, int playlist, int from, int to,
                                            const RtavManufacturerInfo* maker)
{
    return Frame(
        handle, [&] { return ValidMaker(maker); }, [&](CBrisol& b) { b.MovePlaylistItem(playlist, from, to, maker); });
}

RTAV_API int RTAV_CALL RtavAddEntryPoint(RtavHandle handle, int pgc, int program, int cell, uint64_t time,
                                         const RtavManufacturerInfo* maker, int* entry)
{
    return Frame(
        handle, [&] { return ValidMaker(maker) && entry; },
        [&](CBrisol& b) { *entry = b.AddEntryPoint(pgc, program, cell, time, maker); });
}

RTAV_API int RTAV_CALL RtavRemoveEntryPoint(RtavHandle handle, int pgc, int program, int cell, int entry,
                                            const RtavManufacturerInfo* maker)
{
    return Frame(
        handle, [&] { return ValidMaker(maker); },
        [&](CBrisol& b) { b.RemoveEntryPoint(pgc, program, cell, entry, maker); });
}

RTAV_API int RTAV_CALL RtavGetRecordingInfo(RtavHandle handle, RtavRecordingRecord* record)
{
    // A host built before the zone fields were added passes the first version's size.
    auto sized = [&] { return SizedRecord(record) || (record && record->cbSize == RTAV_RECORDING_RECORD_SIZE_1); };
    return Frame(handle, sized, [&](CBrisol& b) { b.GetRecordingInfo(record); });
}

RTAV_API int RTAV_CALL RtavGetReadNotes(RtavHandle handle, char* buffer, size_t size, size_t* length)
{
    return Frame(
        handle, [&] { return TextBuffer(buffer, size) && length; },
        [&](CBrisol& b) { b.GetReadNotes({buffer, size}, length); });
}

RTAV_API int RTAV_CALL RtavGetRecordingFile(RtavHandle handle, int file, char* buffer, size_t size, size_t* length)
{
    return Frame(
        handle, [&] { return TextBuffer(buffer, size) && length; },
        [&](CBrisol& b) { b.GetRecordingFile(file, {buffer, size}, length); });
}

RTAV_API int RTAV_CALL RtavGetLastErrorText(RtavHandle handle, char* buffer, size_t size)
{
    const CBrisol* brisol = LiveBrisol(handle);
    try {
        if (!brisol)
            return CopyOutText(ErrorText(Win32Error::InvalidHandle), buffer, size);
        if (brisol->m_nLastCode == 0)
            return CopyOutText("", buffer, size);
        std::string text = ErrorText(brisol->m_nLastCode);
        if (!brisol->m_strLastDetail.empty())
            text += ": " + brisol->m_strLastDetail;
        return CopyOutText(text, buffer, size);
    } catch (...) {
        return CopyOutText(FindErrorMessage(Win32Error::NotEnoughMemory), buffer, size);
    }
}

RTAV_API int RTAV_CALL RtavRepair(RtavHandle handle, const wchar_t* folder, uint32_t flags,
                                  const RtavManufacturerInfo* maker, RtavRepairReport* report)
{
    return Frame(
        handle, [&] { return folder && (flags & ~RTAV_REPAIR_FORCE) == 0 && ValidMaker(maker) && (!report || SizedRecord(report)); },
        [&](CBrisol& b) { b.RepairRecording(folder, flags, maker, report); });
}

}  // extern "C"

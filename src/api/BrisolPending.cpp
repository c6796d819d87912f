// Operations whose subsystems are not built yet: they answer 120 (call not implemented).
#include "api/Brisol.h"
#include "api/Win32Exception.h"
#include "platform/Errors.h"

namespace {
[[noreturn]] void NotYet() { RaiseError(Win32Error::CallNotImplemented); }
}  // namespace

void CBrisol::OpenRecording(const wchar_t*) { NotYet(); }
void CBrisol::SaveRecording() { NotYet(); }
void CBrisol::GetPgcCounts(int, int*, int*) { NotYet(); }
void CBrisol::GetProgramInfo(int, int, RtavProgramRecord*) { NotYet(); }
void CBrisol::GetCellInfo(int, int, int, RtavCellRecord*) { NotYet(); }
void CBrisol::GetEntryPointInfo(int, int, int, int, RtavEntryPointRecord*) { NotYet(); }
void CBrisol::GetVobInfo(int, RtavVobRecord*) { NotYet(); }
void CBrisol::GetVobStreamInfo(int, RtavVobStreamRecord*) { NotYet(); }
void CBrisol::FindVobu(int, uint64_t*, RtavVobuRecord*) { NotYet(); }
void CBrisol::GetPlaylistCount(int*) { NotYet(); }
void CBrisol::GetPlaylistInfo(int, RtavPlaylistRecord*) { NotYet(); }
void CBrisol::DeleteCell(int, int, int, const RtavManufacturerInfo*) { NotYet(); }
void CBrisol::DeleteProgram(int, int, const RtavManufacturerInfo*) { NotYet(); }
void CBrisol::DeletePlaylist(int, const RtavManufacturerInfo*) { NotYet(); }
void CBrisol::SelectPgc(int) { NotYet(); }
void CBrisol::SelectProgram(int, int) { NotYet(); }
void CBrisol::SelectCell(int, int, int) { NotYet(); }
void CBrisol::SelectEntryPoint(int, int, int, int) { NotYet(); }
void CBrisol::ReleaseItemText(int) { NotYet(); }
void CBrisol::DecodeVideoAttributes(uint16_t, RtavVideoAttributes*) { NotYet(); }
void CBrisol::DecodeAudioAttributes(uint32_t, RtavAudioAttributes*) { NotYet(); }

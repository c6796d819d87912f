// The binding of the parser component, libquessa.so, bound on the first call of one of its
// functions. Each call raises CDllException (126 when the library does not load, 127 when the
// function is missing) and otherwise forwards to the component unchanged.
#pragma once

#include "module/DelayLoad.h"
#include "platform/DynamicLibrary.h"
#include "quessa/quessa.h"

namespace Quessa {

CDelayLoadLibrary& Library();

intptr_t CreateDemux(intptr_t value, MpsDemuxProc callback);
int Demux(intptr_t handle, const uint8_t* data, uint32_t length, void* context);
void CloseDemux(intptr_t handle);
intptr_t CreateParserHandle(intptr_t value, MpsReadProc read, uint64_t size);
int ParseStream(intptr_t handle, void* context);
int GetStreamInfo(intptr_t handle, int32_t* type, int64_t* duration);
int GetVideoInfo(intptr_t handle, RtavVideoInfo* info);
uint32_t GetVideoSequenceHeader(intptr_t handle, uint8_t* buffer, uint32_t size);
int GetAudioInfo(intptr_t handle, RtavAudioInfo* info);
void CloseParser(intptr_t handle);

}  // namespace Quessa

#include "module/Quessa.h"

namespace Quessa {
namespace {

CDelayLoadLibrary g_library(RTAV_COMPONENT_FILE("quessa"));

CDelayLoadFunction<decltype(&MpsCreateDemux)> g_createDemux(g_library, "MpsCreateDemux");
CDelayLoadFunction<decltype(&MpsDemux)> g_demux(g_library, "MpsDemux");
CDelayLoadFunction<decltype(&MpsCloseDemux)> g_closeDemux(g_library, "MpsCloseDemux");
CDelayLoadFunction<decltype(&MpsCreateParserHandle)> g_createParser(g_library, "MpsCreateParserHandle");
CDelayLoadFunction<decltype(&MpsParseStream)> g_parseStream(g_library, "MpsParseStream");
CDelayLoadFunction<decltype(&MpsGetStreamInfo)> g_getStreamInfo(g_library, "MpsGetStreamInfo");
CDelayLoadFunction<decltype(&MpsGetVideoInfo)> g_getVideoInfo(g_library, "MpsGetVideoInfo");
CDelayLoadFunction<decltype(&MpsGetVideoSequenceHeader)> g_getSequenceHeader(g_library, "MpsGetVideoSequenceHeader");
CDelayLoadFunction<decltype(&MpsGetAudioInfo)> g_getAudioInfo(g_library, "MpsGetAudioInfo");
CDelayLoadFunction<decltype(&MpsCloseParser)> g_closeParser(g_library, "MpsCloseParser");

}  // namespace

CDelayLoadLibrary& Library() { return g_library; }

intptr_t CreateDemux(intptr_t value, MpsDemuxProc callback) { return g_createDemux.Get()(value, callback); }
int Demux(intptr_t handle, const uint8_t* data, uint32_t length, void* context)
{
    return g_demux.Get()(handle, data, length, context);
}
void CloseDemux(intptr_t handle) { g_closeDemux.Get()(handle); }
intptr_t CreateParserHandle(intptr_t value, MpsReadProc read, uint64_t size)
{
    return g_createParser.Get()(value, read, size);
}
int ParseStream(intptr_t handle, void* context) { return g_parseStream.Get()(handle, context); }
int GetStreamInfo(intptr_t handle, int32_t* type, int64_t* duration)
{
    return g_getStreamInfo.Get()(handle, type, duration);
}
int GetVideoInfo(intptr_t handle, RtavVideoInfo* info) { return g_getVideoInfo.Get()(handle, info); }
uint32_t GetVideoSequenceHeader(intptr_t handle, uint8_t* buffer, uint32_t size)
{
    return g_getSequenceHeader.Get()(handle, buffer, size);
}
int GetAudioInfo(intptr_t handle, RtavAudioInfo* info) { return g_getAudioInfo.Get()(handle, info); }
void CloseParser(intptr_t handle) { g_closeParser.Get()(handle); }

}  // namespace Quessa

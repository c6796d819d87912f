#include "mux/Mux.h"

#include <system_error>

#include "platform/Time.h"
#include "platform/Win32Exception.h"
#include "rtav/rtav.h"

namespace {

constexpr uint32_t kMuxFailed = static_cast<uint32_t>(RTAV_E_MUX_FAILED);
constexpr uint32_t kAborted = static_cast<uint32_t>(RTAV_E_ABORTED);
constexpr uint32_t kInputFailed = static_cast<uint32_t>(RTAV_E_INPUT_FAILED);
constexpr uint32_t kOptionValue = 100;
// The two configuration words whose meaning the multiplexer does not publish: they are passed as
// every host has always passed them.
constexpr uint32_t kOpaqueWordAt20 = 1;
constexpr uint32_t kOpaqueWordAt28 = 0x01010100;

// Stream ids that are numbered per kind, in the order of the streams.
constexpr uint32_t kNumberedIds[] = {0xE0, 0xC0, 0x80, 0xA0, 0x20};

// The code of a pass that the component ended early.
uint32_t CodeOfResult(int result)
{
    switch (result) {
    case MUX_E_UNIT_TOO_LARGE:
        return static_cast<uint32_t>(RTAV_E_SOURCE_DAMAGED);
    case MUX_E_RUNAWAY:
        return static_cast<uint32_t>(RTAV_E_MUX_RUNAWAY);
    default:
        return kMuxFailed;
    }
}

}  // namespace

CMux::CMux(CMuxDll& dll) : m_dll(dll) {}

CMux::~CMux() { Release(); }

void CMux::Prepare()
{
    m_dll.Load();
    Release();
    m_config = {};
    m_config.signature = MUX_CONFIG_SIGNATURE;
    m_config.packSize = MUX_PACK_SIZE;
    m_config.value20 = kOpaqueWordAt20;
    m_config.value28 = kOpaqueWordAt28;
    m_config.output = &CMux::OnOutput;
    m_option = {kOptionValue, {}};
    m_pOutput = nullptr;
    m_writing = Writing::InCall;
    m_recordingTime.reset();
    m_dwError = 0;
    m_strErrorDetail.clear();
    m_pProgress = nullptr;
    m_nPictures = 0;
    m_nUnreportedBytes = 0;
}

void CMux::AddStream(CMuxStream* stream)
{
    m_streams.push_back(stream);
    stream->m_pMux = this;
}

void CMux::BuildStreamDescs()
{
    m_streamDescs.clear();
    m_bSomeMpeg2 = false;
    for (CMuxStream* stream : m_streams) {
        _tagMuxStreamDesc desc = stream->m_desc;
        for (uint32_t base : kNumberedIds) {
            if (desc.streamId != base)
                continue;
            for (const _tagMuxStreamDesc& earlier : m_streamDescs)
                desc.streamId += (earlier.streamId & 0xF8) == base;
        }
        if (const auto* video = dynamic_cast<const CVideoMuxStream*>(stream))
            m_bSomeMpeg2 |= video->m_videoInfo.mpegVersion != 1;
        m_streamDescs.push_back(desc);
    }
    m_config.streamCount = static_cast<uint32_t>(m_streamDescs.size());
    m_config.streams = m_streamDescs.data();
}

void CMux::Run(IMuxProgressCallback* progress)
{
    m_dwError = 0;
    m_strErrorDetail.clear();
    if (m_pContext) {
        m_dll.Deinitialize(m_pContext);
        m_pContext = nullptr;
    }
    if (m_streams.empty())
        RaiseError(kMuxFailed);
    BuildStreamDescs();
    bool hasVideo = false;
    for (const CMuxStream* stream : m_streams)
        hasVideo |= stream->IsVideo();
    if (!hasVideo)
        RaiseError(kMuxFailed);
    m_option = {kOptionValue, {}};
    m_config.option = m_bSomeMpeg2 ? &m_option : nullptr;
    const RtavSystemTime recorded = m_recordingTime ? *m_recordingTime : GetLocalSystemTime();
    m_config.recordedDate = MUX_RECORDED_DATE(recorded.wYear, recorded.wMonth, recorded.wDay);
    m_config.recordedTime = MUX_RECORDED_TIME(recorded.wHour, recorded.wMinute, recorded.wSecond);
    m_nPictures = 0;
    m_nUnreportedBytes = 0;
    m_pProgress = progress;
    m_config.keptRuns = 0;  // a component that keeps no runs says nothing
    m_pContext = m_dll.Initialize(&m_config);
    if (!m_pContext)
        RaiseError(kMuxFailed);
    m_pContext->owner = this;
    const int result = Encode();
    if (m_dwError)
        RaiseStoredError();
    // A pass the component ended early on its own is no recording either.
    if (result != MUX_OK)
        RaiseError(CodeOfResult(result));
}

int CMux::Encode()
{
    std::optional<CBackgroundWriter> writer;
    if (m_pOutput && m_writing == Writing::InBackground && m_config.keptRuns >= 2) {
        try {
            writer.emplace(*m_pOutput, m_config.keptRuns - 1);
        } catch (const std::system_error&) {  // no thread to be had: the output is written in the call
        }
    }
    m_pWriter = writer ? &*writer : nullptr;
    const int result = m_dll.Encode(m_pContext);
    if (m_pWriter && !m_dwError) {
        try {
            m_pWriter->Finish();
        } catch (...) {
            StoreCurrentException(kMuxFailed);
        }
    }
    m_pWriter = nullptr;
    return result;  // a failed pass's writes end with the writer, before the pass raises
}

_tagMuxVobuTable* CMux::GetVobuTable() const
{
    return m_pContext && m_config.mode == MUX_MODE_VOBU_TABLE ? m_pContext->vobuTable : nullptr;
}

void CMux::Release()
{
    if (m_pContext) {
        m_dll.Deinitialize(m_pContext);
        m_pContext = nullptr;
    }
    m_streamDescs.clear();
    m_config.streams = nullptr;
    m_config.streamCount = 0;
}

void MUX_CALL CMux::OnInput(void* user, _tagMuxAccessUnit* record)
{
    auto* stream = static_cast<CMuxStream*>(user);
    CMux* mux = stream->m_pMux;
    if (mux->m_dwError) {
        *record = {};
        return;
    }
    // Nothing thrown below the input may cross the component: it becomes the pass's error.
    try {
        if (!stream->m_pInput->GetNext(record)) {
            mux->StoreError(kInputFailed);
            *record = {};
            return;
        }
        if (stream->IsVideo())
            mux->ReportPicture();
    } catch (...) {
        mux->StoreCurrentException(kInputFailed);
        *record = {};
    }
}

void CMux::StoreCurrentException(uint32_t fallback) noexcept
{
    try {
        throw;
    } catch (const CDetailedError& e) {
        try {
            StoreError(e.m_dwError, e.m_strDetail);
        } catch (...) {  // no memory for the particulars: the code alone
            StoreError(e.m_dwError);
        }
    } catch (...) {
        StoreError(CodeOfCurrentException(fallback));
    }
}

void CMux::RaiseStoredError() const
{
    if (!m_strErrorDetail.empty())
        throw CDetailedError(m_dwError, m_strErrorDetail);
    RaiseError(m_dwError);
}

void CMux::ReportPicture()
{
    if (m_dwError || !m_pProgress)
        return;
    ++m_nPictures;
    m_nUnreportedBytes = 0;
    if (!m_pProgress->Report(m_nPictures))
        m_dwError = kAborted;
}

bool CMux::KeepWorking(uint64_t bytes)
{
    if (m_dwError)
        return false;
    m_nUnreportedBytes += bytes;
    if (m_pProgress && m_nUnreportedBytes >= kReportBytes) {
        m_nUnreportedBytes = 0;
        if (!m_pProgress->Report(m_nPictures))
            m_dwError = kAborted;
    }
    return m_dwError == 0;
}

void CMux::NoteSourceBytes(uint64_t bytes)
{
    // Raised below the input, the error ends the input's search and becomes the pass's.
    if (!KeepWorking(bytes))
        RaiseError(m_dwError);
}

int MUX_CALL CMux::OnOutput(void* context)
{
    auto* c = static_cast<_tagMuxContext*>(context);
    auto* mux = static_cast<CMux*>(c->owner);
    if (!mux->m_pOutput || mux->m_dwError)
        return 0;
    try {
        size_t written = c->outputLength;
        if (mux->m_pWriter)
            mux->m_pWriter->Hand(c->outputData, written);
        else
            written = mux->m_pOutput->Write(c->outputData, written);
        if (written != c->outputLength)
            mux->StoreError(kMuxFailed);
        // An abort seen here ends the pass as a short write would.
        return mux->KeepWorking(written) ? static_cast<int>(written) : 0;
    } catch (...) {
        mux->StoreCurrentException(kMuxFailed);
    }
    return 0;
}

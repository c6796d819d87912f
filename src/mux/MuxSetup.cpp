#include "mux/MuxSetup.h"

#include "demux/Demux.h"
#include "demux/StreamPumps.h"
#include "es/FileInputStream.h"
#include "es/MpaToLpcmConverter.h"
#include "es/VideoAuProvider.h"
#include "format/StreamIds.h"
#include "mux/AudioKind.h"
#include "mux/Mux.h"
#include "mux/MuxStream.h"
#include "mux/PumpMuxInput.h"
#include "mux/Vob.h"
#include "mux/VobSplit.h"
#include "platform/Win32Exception.h"

namespace {

// The provider that cuts the source's audio into what is recorded.
std::unique_ptr<IAuProvider> CreateAudioProvider(const CVob& vob)
{
    const RtavAudioInfo& source = vob.m_audioInfo;
    const RtavAudioInfo& recorded = vob.GetAudioInfo();
    if (source.kind == RTAV_AUDIO_MPEG && recorded.kind == RTAV_AUDIO_LPCM) {
        auto converter = std::make_unique<CMpaToLpcmConverter>();
        converter->SetFormat(source.samplingFrequency, 2, 16, recorded.lpcmFlags & 1);
        return converter;
    }
    return AudioKind::Of(source.kind).createProvider(source);
}

// The demultiplexer of a program-stream source, routing the source's video and audio.
std::unique_ptr<CDemux> CreateDemux(const CVob& vob, IAuProvider& video, IAuProvider& audio)
{
    auto demux = std::make_unique<CDemux>();
    demux->Open(0);
    demux->SetOutput(static_cast<uint8_t>(vob.m_videoInfo.streamId), video.GetDemuxOutput());
    // The source's stream, also when its audio is converted on the way.
    const RtavAudioInfo& a = vob.m_audioInfo;
    demux->SetOutput(ElementaryStreamKey(a.streamId, a.subStreamId), audio.GetDemuxOutput());
    return demux;
}

}  // namespace

CMuxSetup::CMuxSetup(CVob& vob) : m_vob(vob) {}

CMuxSetup::~CMuxSetup() = default;

void CMuxSetup::ConnectStreams(CMux& mux)
{
    const int64_t startTime = int64_t{m_vob.m_videoInfo.framePeriod} * 300;
    m_pVideoProvider = std::make_unique<CVideoAuProvider>();
    m_pAudioProvider = CreateAudioProvider(m_vob);
    m_pVideoProvider->SetStartTime(startTime);
    m_pAudioProvider->SetStartTime(startTime);
    m_pAudioProvider->SetMaster(m_pVideoProvider.get());
    m_pSplit = std::make_unique<CVobSplit>(m_vob.m_videoInfo);
    m_pVideoInput =
        std::make_unique<CPumpMuxInput>(GetVideoPump(), &mux, m_pSplit.get(), CPumpMuxInput::Stream::Video);
    m_pAudioInput =
        std::make_unique<CPumpMuxInput>(GetAudioPump(), &mux, m_pSplit.get(), CPumpMuxInput::Stream::Audio);
    m_pVideoProvider->SetConsumer(&m_pVideoInput->Consumer());
    m_pAudioProvider->SetConsumer(&m_pAudioInput->Consumer());
    m_pVideoStream = std::make_unique<CVideoMuxStream>(m_pVideoInput.get(), m_vob.m_videoInfo);
    m_pAudioStream = std::make_unique<CAudioMuxStream>(m_pAudioInput.get(), m_vob.GetAudioInfo());
    mux.AddStream(m_pVideoStream.get());
    mux.AddStream(m_pAudioStream.get());
}

bool CMuxSetup::GoesOn() const
{
    if (m_pSplit->AudioWasCut() && !m_pSplit->VideoWasCut())
        RaiseError(RTAV_E_DISCONTINUITY);
    return m_pSplit->VideoWasCut();
}

const RtavVideoInfo& CMuxSetup::NextVideoInfo()
{
    m_pSplit->BeginNextVob();
    return m_pSplit->GetVideoInfo();
}

void CMuxSetup::ConnectNextVob(CMux& mux, const RtavVideoInfo& video)
{
    m_pVideoInput->BeginPass(&mux);
    m_pAudioInput->BeginPass(&mux);
    m_pVideoStream = std::make_unique<CVideoMuxStream>(m_pVideoInput.get(), video);
    mux.AddStream(m_pVideoStream.get());
    mux.AddStream(m_pAudioStream.get());
}

namespace {

// The program-stream kinds: one demultiplexer routes the source's two streams, and the one pump
// that feeds it serves both inputs.
class CProgramStreamSetup : public CMuxSetup {
protected:
    using CMuxSetup::CMuxSetup;
    IStreamPump* GetVideoPump() override { return SharedPump(); }
    IStreamPump* GetAudioPump() override { return SharedPump(); }
    virtual std::unique_ptr<IStreamPump> CreatePump(CDemux* demux) = 0;

    // Destroyed in reverse order: the pump, its input, the demultiplexer.
    std::unique_ptr<CDemux> m_pDemux;
    std::unique_ptr<CInputStream> m_pInput;
    std::unique_ptr<IStreamPump> m_pPump;

private:
    IStreamPump* SharedPump()
    {
        if (!m_pPump) {
            m_pDemux = CreateDemux(m_vob, *m_pVideoProvider, *m_pAudioProvider);
            m_pPump = CreatePump(m_pDemux.get());
        }
        return m_pPump.get();
    }
};

// A file pump into `provider`, kept in the set-up's `file` and `pump`.
IStreamPump* FilePump(const std::wstring& path, IAuProvider& provider, std::unique_ptr<CInputStream>& file,
                      std::unique_ptr<IStreamPump>& pump)
{
    file = std::make_unique<CFileInputStream>(path);
    pump = std::make_unique<CAuProviderStreamPump>(&provider, file.get());
    return pump.get();
}

IStreamPump* HostPump(IAuProvider& provider, RtavSourceReadProc read, intptr_t value, std::unique_ptr<IStreamPump>& pump)
{
    pump = std::make_unique<CEsBssAuProviderStreamPump>(&provider, read, value);
    return pump.get();
}

}  // namespace

// A program-stream file.
class CPsFileVob::CMuxSetupImpl : public CProgramStreamSetup {
public:
    explicit CMuxSetupImpl(CPsFileVob& vob) : CProgramStreamSetup(vob), m_source(vob) {}

protected:
    std::unique_ptr<IStreamPump> CreatePump(CDemux* demux) override
    {
        m_pInput = std::make_unique<CFileInputStream>(m_source.m_strPath);
        return std::make_unique<CDemuxStreamPump>(demux, m_pInput.get());
    }

private:
    CPsFileVob& m_source;
};

// A program stream from a host function.
class CPsBssVob::CMuxSetupImpl : public CProgramStreamSetup {
public:
    explicit CMuxSetupImpl(CPsBssVob& vob) : CProgramStreamSetup(vob), m_source(vob) {}

protected:
    std::unique_ptr<IStreamPump> CreatePump(CDemux* demux) override
    {
        return std::make_unique<CPsBssDemuxStreamPump>(demux, m_source.m_pfnRead, m_source.m_nReadValue);
    }

private:
    CPsBssVob& m_source;
};

// A video and an audio elementary-stream file, each with a file pump into its provider.
class CEsFileVob::CMuxSetupImpl : public CMuxSetup {
public:
    explicit CMuxSetupImpl(CEsFileVob& vob) : CMuxSetup(vob), m_source(vob) {}

protected:
    IStreamPump* GetVideoPump() override
    {
        return FilePump(m_source.m_strVideoPath, *m_pVideoProvider, m_pVideoFile, m_pVideoPump);
    }
    IStreamPump* GetAudioPump() override
    {
        return FilePump(m_source.m_strAudioPath, *m_pAudioProvider, m_pAudioFile, m_pAudioPump);
    }

private:
    CEsFileVob& m_source;
    std::unique_ptr<CInputStream> m_pVideoFile;
    std::unique_ptr<CInputStream> m_pAudioFile;
    std::unique_ptr<IStreamPump> m_pVideoPump;
    std::unique_ptr<IStreamPump> m_pAudioPump;
};

// Elementary streams from host functions, each into its provider.
class CEsBssVob::CMuxSetupImpl : public CMuxSetup {
public:
    explicit CMuxSetupImpl(CEsBssVob& vob) : CMuxSetup(vob), m_source(vob) {}

protected:
    IStreamPump* GetVideoPump() override
    {
        return HostPump(*m_pVideoProvider, m_source.m_pfnVideoRead, m_source.m_nVideoReadValue, m_pVideoPump);
    }
    IStreamPump* GetAudioPump() override
    {
        return HostPump(*m_pAudioProvider, m_source.m_pfnAudioRead, m_source.m_nAudioReadValue, m_pAudioPump);
    }

private:
    CEsBssVob& m_source;
    std::unique_ptr<IStreamPump> m_pVideoPump;
    std::unique_ptr<IStreamPump> m_pAudioPump;
};

std::unique_ptr<CMuxSetup> CPsFileVob::CreateMuxSetup() { return std::make_unique<CMuxSetupImpl>(*this); }
std::unique_ptr<CMuxSetup> CEsFileVob::CreateMuxSetup() { return std::make_unique<CMuxSetupImpl>(*this); }
std::unique_ptr<CMuxSetup> CPsBssVob::CreateMuxSetup() { return std::make_unique<CMuxSetupImpl>(*this); }
std::unique_ptr<CMuxSetup> CEsBssVob::CreateMuxSetup() { return std::make_unique<CMuxSetupImpl>(*this); }

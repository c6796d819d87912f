#include "mux/MuxSetup.h"

#include "demux/Demux.h"
#include "demux/StreamPumps.h"
#include "es/Ac3AuProvider.h"
#include "es/AudioAuProvider.h"
#include "es/FileInputStream.h"
#include "es/LpcmAuProvider.h"
#include "es/MpaToLpcmConverter.h"
#include "es/VideoAuProvider.h"
#include "mux/Mux.h"
#include "mux/MuxStream.h"
#include "mux/PumpMuxInput.h"
#include "mux/Vob.h"

namespace {

constexpr uint8_t kPrivateStream1 = 0xBD;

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
    switch (source.kind) {
    case RTAV_AUDIO_MPEG: return std::make_unique<CAudioAuProvider>();
    case RTAV_AUDIO_AC3: return std::make_unique<CAc3AuProvider>();
    default: {
        auto lpcm = std::make_unique<CLpcmAuProvider>();
        lpcm->SetFormat(source.samplingFrequency, source.channels, source.bitsPerSample, source.lpcmFlags & 1);
        return lpcm;
    }
    }
}

// The demultiplexer of a program-stream source, routing the source's video and audio.
std::unique_ptr<CDemux> CreateDemux(const CVob& vob, IAuProvider& video, IAuProvider& audio)
{
    auto demux = std::make_unique<CDemux>();
    demux->Open(0);
    demux->SetOutput(static_cast<uint8_t>(vob.m_videoInfo.streamId), video.GetDemuxOutput());
    // The source's stream, also when its audio is converted on the way.
    const RtavAudioInfo& a = vob.m_audioInfo;
    demux->SetOutput(a.streamId == kPrivateStream1 ? a.subStreamId : a.streamId, audio.GetDemuxOutput());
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
    m_pVideoInput = std::make_unique<CPumpMuxInput>(GetVideoPump());
    m_pAudioInput = std::make_unique<CPumpMuxInput>(GetAudioPump());
    m_pVideoProvider->SetConsumer(&m_pVideoInput->Consumer());
    m_pAudioProvider->SetConsumer(&m_pAudioInput->Consumer());
    m_pVideoStream = std::make_unique<CVideoMuxStream>(m_pVideoInput.get(), m_vob.m_videoInfo);
    m_pAudioStream = std::make_unique<CAudioMuxStream>(m_pAudioInput.get(), m_vob.GetAudioInfo());
    mux.AddStream(m_pVideoStream.get());
    mux.AddStream(m_pAudioStream.get());
}

// A program-stream file: one demultiplexing pump feeds both providers.
class CPsFileVob::CMuxSetupImpl : public CMuxSetup {
public:
    explicit CMuxSetupImpl(CPsFileVob& vob) : CMuxSetup(vob), m_path(vob.m_strPath) {}

protected:
    IStreamPump* GetVideoPump() override { return Pump(); }
    IStreamPump* GetAudioPump() override { return Pump(); }

private:
    IStreamPump* Pump()
    {
        if (!m_pPump) {
            m_pDemux = CreateDemux(m_vob, *m_pVideoProvider, *m_pAudioProvider);
            m_pFile = std::make_unique<CFileInputStream>(m_path);
            m_pPump = std::make_unique<CDemuxStreamPump>(m_pDemux.get(), m_pFile.get());
        }
        return m_pPump.get();
    }

    std::wstring m_path;
    std::unique_ptr<CDemux> m_pDemux;
    std::unique_ptr<CFileInputStream> m_pFile;
    std::unique_ptr<CDemuxStreamPump> m_pPump;
};

// A video and an audio elementary-stream file, each with a file pump into its provider.
class CEsFileVob::CMuxSetupImpl : public CMuxSetup {
public:
    explicit CMuxSetupImpl(CEsFileVob& vob) : CMuxSetup(vob), m_source(vob) {}

protected:
    IStreamPump* GetVideoPump() override
    {
        m_pVideoFile = std::make_unique<CFileInputStream>(m_source.m_strVideoPath);
        m_pVideoPump = std::make_unique<CAuProviderStreamPump>(m_pVideoProvider.get(), m_pVideoFile.get());
        return m_pVideoPump.get();
    }
    IStreamPump* GetAudioPump() override
    {
        m_pAudioFile = std::make_unique<CFileInputStream>(m_source.m_strAudioPath);
        m_pAudioPump = std::make_unique<CAuProviderStreamPump>(m_pAudioProvider.get(), m_pAudioFile.get());
        return m_pAudioPump.get();
    }

private:
    CEsFileVob& m_source;
    std::unique_ptr<CFileInputStream> m_pVideoFile;
    std::unique_ptr<CFileInputStream> m_pAudioFile;
    std::unique_ptr<CAuProviderStreamPump> m_pVideoPump;
    std::unique_ptr<CAuProviderStreamPump> m_pAudioPump;
};

// A program stream from a host function: one host-fed demultiplexing pump.
class CPsBssVob::CMuxSetupImpl : public CMuxSetup {
public:
    explicit CMuxSetupImpl(CPsBssVob& vob) : CMuxSetup(vob), m_source(vob) {}

protected:
    IStreamPump* GetVideoPump() override { return Pump(); }
    IStreamPump* GetAudioPump() override { return Pump(); }

private:
    IStreamPump* Pump()
    {
        if (!m_pPump) {
            m_pDemux = CreateDemux(m_vob, *m_pVideoProvider, *m_pAudioProvider);
            m_pPump = std::make_unique<CPsBssDemuxStreamPump>(m_pDemux.get(), m_source.m_pfnRead, m_source.m_nReadValue);
        }
        return m_pPump.get();
    }

    CPsBssVob& m_source;
    std::unique_ptr<CDemux> m_pDemux;
    std::unique_ptr<CPsBssDemuxStreamPump> m_pPump;
};

// Elementary streams from host functions, each into its provider.
class CEsBssVob::CMuxSetupImpl : public CMuxSetup {
public:
    explicit CMuxSetupImpl(CEsBssVob& vob) : CMuxSetup(vob), m_source(vob) {}

protected:
    IStreamPump* GetVideoPump() override
    {
        m_pVideoPump = std::make_unique<CEsBssAuProviderStreamPump>(m_pVideoProvider.get(), m_source.m_pfnVideoRead,
                                                                    m_source.m_nVideoReadValue);
        return m_pVideoPump.get();
    }
    IStreamPump* GetAudioPump() override
    {
        m_pAudioPump = std::make_unique<CEsBssAuProviderStreamPump>(m_pAudioProvider.get(), m_source.m_pfnAudioRead,
                                                                    m_source.m_nAudioReadValue);
        return m_pAudioPump.get();
    }

private:
    CEsBssVob& m_source;
    std::unique_ptr<CEsBssAuProviderStreamPump> m_pVideoPump;
    std::unique_ptr<CEsBssAuProviderStreamPump> m_pAudioPump;
};

std::unique_ptr<CMuxSetup> CPsFileVob::CreateMuxSetup() { return std::make_unique<CMuxSetupImpl>(*this); }
std::unique_ptr<CMuxSetup> CEsFileVob::CreateMuxSetup() { return std::make_unique<CMuxSetupImpl>(*this); }
std::unique_ptr<CMuxSetup> CPsBssVob::CreateMuxSetup() { return std::make_unique<CMuxSetupImpl>(*this); }
std::unique_ptr<CMuxSetup> CEsBssVob::CreateMuxSetup() { return std::make_unique<CMuxSetupImpl>(*this); }

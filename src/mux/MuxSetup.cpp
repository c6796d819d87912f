#include "mux/MuxSetup.h"

#include <string>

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

    // The one pump of the source, made on first use.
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

// A program-stream file. Its streams are read through one position while they lie near each
// other. Where one stream's units pile up (more than kSpread bytes queued) while the other still
// needs data, that other stream gets a reader of its own, from where the shared one has got to:
// each then reads at its own pace, and memory stays bounded whatever the source's interleave.
class CPsFileVob::CMuxSetupImpl : public CProgramStreamSetup {
public:
    explicit CMuxSetupImpl(CPsFileVob& vob)
        : CProgramStreamSetup(vob), m_source(vob), m_videoPump(*this, true), m_audioPump(*this, false)
    {
    }

    static constexpr uint64_t kSpread = 16u << 20;
    // Blocks that complete any packet carried over from the block before (see CDemux::HandOver).
    static constexpr size_t kBlockSize = 128 * 1024;

protected:
    IStreamPump* GetVideoPump() override { return &m_videoPump; }
    IStreamPump* GetAudioPump() override { return &m_audioPump; }
    std::unique_ptr<IStreamPump> CreatePump(CDemux* demux) override
    {
        auto file = std::make_unique<CFileInputStream>(m_source.m_strPath);
        m_pFile = file.get();
        m_pInput = std::move(file);
        return std::make_unique<CDemuxStreamPump>(demux, m_pInput.get(), kBlockSize);
    }

private:
    // One stream's pump: the shared one, or, after the streams drifted apart, its own reader.
    class CStreamPump : public IStreamPump {
    public:
        CStreamPump(CMuxSetupImpl& setup, bool video) : m_setup(setup), m_video(video) {}
        int Pump() override
        {
            if (!m_pPump && m_setup.OtherQueued(m_video) > kSpread)
                ReadOnItsOwn();
            return PumpThrough(m_pPump ? *m_pPump : *m_setup.SharedPump());
        }

    private:
        void ReadOnItsOwn()
        {
            m_setup.SharedPump();
            const CVob& vob = m_setup.m_vob;
            const uint8_t key = m_video ? static_cast<uint8_t>(vob.m_videoInfo.streamId)
                                        : ElementaryStreamKey(vob.m_audioInfo.streamId, vob.m_audioInfo.subStreamId);
            IAuProvider& provider = m_video ? static_cast<IAuProvider&>(*m_setup.m_pVideoProvider)
                                            : *m_setup.m_pAudioProvider;
            m_setup.m_pDemux->HandOver(key);
            m_pInput = std::make_unique<CFileInputStream>(m_setup.m_source.m_strPath, m_setup.m_pFile->Position());
            m_pDemux = std::make_unique<CDemux>();
            m_pDemux->Open(0);
            m_pDemux->SetContinuedOutput(key, provider.GetDemuxOutput());
            m_pPump = std::make_unique<CDemuxStreamPump>(m_pDemux.get(), m_pInput.get(), kBlockSize);
        }

        CMuxSetupImpl& m_setup;
        bool m_video;
        // Destroyed in reverse order: the pump, its demultiplexer, its input.
        std::unique_ptr<CFileInputStream> m_pInput;
        std::unique_ptr<CDemux> m_pDemux;
        std::unique_ptr<CDemuxStreamPump> m_pPump;
    };

    uint64_t OtherQueued(bool video) const
    {
        const CPumpMuxInput* other = video ? m_pAudioInput.get() : m_pVideoInput.get();
        return other ? other->Consumer().QueuedBytes() : 0;
    }

    CPsFileVob& m_source;
    CFileInputStream* m_pFile = nullptr;  // the shared reader's input
    CStreamPump m_videoPump;
    CStreamPump m_audioPump;
};

// A program stream from a host function. The function cannot seek, so one demultiplexer feeds
// both streams, and the units of the stream read ahead wait in their queue until the other
// stream's catch up: a source that stores one stream far behind the other would hold that
// distance in memory. Once kMostQueued bytes wait, the write fails instead, before the next
// block is read (a block queues at most CPsBssDemuxStreamPump::kMostPerPump of payload).
class CPsBssVob::CMuxSetupImpl : public CProgramStreamSetup {
public:
    explicit CMuxSetupImpl(CPsBssVob& vob)
        : CProgramStreamSetup(vob), m_source(vob), m_videoPump(*this, true), m_audioPump(*this, false)
    {
    }

    // A unit's buffer may hold up to twice its bytes: the peak stays under 64 MB.
    static constexpr uint64_t kMostQueued = 32u << 20;

protected:
    IStreamPump* GetVideoPump() override { return &m_videoPump; }
    IStreamPump* GetAudioPump() override { return &m_audioPump; }
    std::unique_ptr<IStreamPump> CreatePump(CDemux* demux) override
    {
        return std::make_unique<CPsBssDemuxStreamPump>(demux, m_source.m_pfnRead, m_source.m_nReadValue,
                                                       m_source.m_head);
    }

private:
    // The shared pump, as one stream's input drives it when that stream's queue is empty.
    class CBoundedPump : public IStreamPump {
    public:
        CBoundedPump(CMuxSetupImpl& setup, bool video) : m_setup(setup), m_video(video) {}
        int Pump() override
        {
            m_setup.RequireRoom(m_video);
            return PumpThrough(*m_setup.SharedPump());
        }

    private:
        CMuxSetupImpl& m_setup;
        bool m_video;
    };

    // The stream that needs data lies behind the other by what the other has queued.
    void RequireRoom(bool video) const
    {
        const auto queued = [](const std::unique_ptr<CPumpMuxInput>& input) {
            return input ? input->Consumer().QueuedBytes() : 0;
        };
        if (queued(m_pVideoInput) + queued(m_pAudioInput) <= kMostQueued)
            return;
        throw CDetailedError(static_cast<uint32_t>(RTAV_E_SOURCE_UNREADABLE),
                             std::string(video ? "the video lies more than " : "the audio lies more than ") +
                                 std::to_string(kMostQueued >> 20) + " MB behind its " + (video ? "audio" : "video") +
                                 " in the stream; record from a file, or remultiplex it with ffmpeg -c copy -f vob");
    }

    CPsBssVob& m_source;
    CBoundedPump m_videoPump;
    CBoundedPump m_audioPump;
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

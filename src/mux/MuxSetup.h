// The wiring of one multiplexing pass: providers, pumps, inputs and mux streams of a VOB.
#pragma once

#include <memory>

class CVob;
class CMux;
class IAuProvider;
class IStreamPump;
class CVideoAuProvider;
class CPumpMuxInput;
class CVideoMuxStream;
class CAudioMuxStream;

class CMuxSetup {
public:
    explicit CMuxSetup(CVob& vob);
    virtual ~CMuxSetup();
    CMuxSetup(const CMuxSetup&) = delete;
    CMuxSetup& operator=(const CMuxSetup&) = delete;

    // Builds the providers and pumps of the VOB and adds its video and audio stream to `mux`.
    virtual void ConnectStreams(CMux& mux);

protected:
    // The pumps behind the two inputs, built on first call (a program stream has one for both).
    virtual IStreamPump* GetVideoPump() = 0;
    virtual IStreamPump* GetAudioPump() = 0;

    CVob& m_vob;
    // Destroyed in reverse order: streams, then inputs, then providers.
    std::unique_ptr<IAuProvider> m_pAudioProvider;
    std::unique_ptr<CVideoAuProvider> m_pVideoProvider;
    std::unique_ptr<CPumpMuxInput> m_pAudioInput;
    std::unique_ptr<CPumpMuxInput> m_pVideoInput;
    std::unique_ptr<CAudioMuxStream> m_pAudioStream;
    std::unique_ptr<CVideoMuxStream> m_pVideoStream;
};

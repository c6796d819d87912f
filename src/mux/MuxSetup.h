// The wiring of one multiplexing pass: providers, pumps, inputs and mux streams of a VOB.
#pragma once

#include <memory>

#include "rtav/rtav.h"

class CVob;
class CMux;
class IAuProvider;
class IStreamPump;
class CVideoAuProvider;
class CPumpMuxInput;
class CVideoMuxStream;
class CAudioMuxStream;
class CVobSplit;

class CMuxSetup {
public:
    explicit CMuxSetup(CVob& vob);
    virtual ~CMuxSetup();
    CMuxSetup(const CMuxSetup&) = delete;
    CMuxSetup& operator=(const CMuxSetup&) = delete;

    // Builds the providers and pumps of the VOB and adds its video and audio stream to `mux`.
    virtual void ConnectStreams(CMux& mux);
    // After a pass: whether the source goes on in another VOB (see CVobSplit); raises
    // RTAV_E_DISCONTINUITY where only its audio jumped.
    bool GoesOn() const;
    // The video attributes of the next VOB, which begins with the units the last pass was cut at.
    const RtavVideoInfo& NextVideoInfo();
    // Adds the two streams, the video with the next VOB's attributes, to the next pass.
    void ConnectNextVob(CMux& mux, const RtavVideoInfo& video);

protected:
    // The pumps behind the two inputs, built on first call (a program stream has one for both).
    virtual IStreamPump* GetVideoPump() = 0;
    virtual IStreamPump* GetAudioPump() = 0;

    CVob& m_vob;
    // Destroyed in reverse order: streams, then inputs, then providers.
    std::unique_ptr<CVobSplit> m_pSplit;
    std::unique_ptr<IAuProvider> m_pAudioProvider;
    std::unique_ptr<CVideoAuProvider> m_pVideoProvider;
    std::unique_ptr<CPumpMuxInput> m_pAudioInput;
    std::unique_ptr<CPumpMuxInput> m_pVideoInput;
    std::unique_ptr<CAudioMuxStream> m_pAudioStream;
    std::unique_ptr<CVideoMuxStream> m_pVideoStream;
};

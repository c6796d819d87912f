// Records MPEG audio as 16-bit two-channel LPCM: an MPEG audio provider cuts the frames, the
// decoder component turns each into PCM (on a thread of its own, a few frames behind), and an
// LPCM provider cuts the PCM into LPCM frames for the converter's consumer.
#pragma once

#include <cstdint>

#include "es/AheadDecoder.h"
#include "es/AudioAuProvider.h"
#include "es/LpcmAuProvider.h"
#include "es/MpaDecoder.h"

class CMpaToLpcmConverter : public IAuProvider {
public:
    // Opens the decoder; raises CDllException when the component cannot be bound.
    explicit CMpaToLpcmConverter(CFirnel& firnel = CFirnel::Module());

    int PutData(const uint8_t* data, uint32_t length, int64_t pts, int64_t dts) override;
    void EndOfStream(bool abort) override;
    void Reset() override;
    IDemuxOutput* GetDemuxOutput() override { return m_mpegAudio.GetDemuxOutput(); }
    void SetConsumer(CAuConsumer* consumer) override { m_lpcm.SetConsumer(consumer); }
    CAuConsumer* GetConsumer() override { return m_lpcm.GetConsumer(); }
    void SetStartTime(int64_t startTime) override;
    void SetMaster(CAuProvider* master) override;
    // The recorded format (the source's frequency, 2 channels, 16 bits).
    void SetFormat(int32_t samplingFrequency, int32_t channels, int32_t bitsPerSample, bool dualMono);

    const CAudioAuProvider& MpegAudioProvider() const { return m_mpegAudio; }
    const CLpcmAuProvider& LpcmProvider() const { return m_lpcm; }

private:
    void ConfigureLpcm();
    // Feeds one frame's PCM to the LPCM side.
    void Deliver(const CAheadDecoder::Tag& tag, const uint8_t* pcm, uint32_t bytes);

    // Hands each MPEG audio frame to the decoder; its PCM reaches the LPCM side a few frames
    // later, and every frame's by the end of the stream.
    class CAuConsumerImpl : public CAuConsumer {
    public:
        explicit CAuConsumerImpl(CMpaToLpcmConverter& owner) : m_owner(owner) {}
        int PutAu(CAccessUnit* unit) override;
        void EndOfStream(bool abort) override;
        void Reset() override {}

    private:
        CMpaToLpcmConverter& m_owner;
    };

    // Destroyed in reverse: the decoding thread ends first, then the decoder is closed, then the
    // LPCM and the MPEG audio sides go.
    CAuConsumerImpl m_frameSink{*this};
    CAudioAuProvider m_mpegAudio;
    CLpcmAuProvider m_lpcm;
    CMpaDecoder m_decoder;
    CAheadDecoder m_ahead{m_decoder, [this](const CAheadDecoder::Tag& tag, const uint8_t* pcm, uint32_t bytes) {
                              Deliver(tag, pcm, bytes);
                          }};
};

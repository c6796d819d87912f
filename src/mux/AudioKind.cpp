#include "mux/AudioKind.h"

#include <string>

#include "es/Ac3AuProvider.h"
#include "es/AudioAuProvider.h"
#include "es/LpcmAuProvider.h"
#include "format/AudioHeaders.h"
#include "format/StreamIds.h"
#include "mux/Require.h"
#include "platform/Errors.h"
#include "platform/Win32Exception.h"

namespace {

constexpr uint32_t Unsigned(int32_t v) { return static_cast<uint32_t>(v); }
constexpr bool InRange(int32_t v, uint32_t low, uint32_t high) { return Unsigned(v) >= low && Unsigned(v) <= high; }

using SourceCheck::Require;

std::string Kbps(int32_t bits) { return std::to_string(bits / 1000) + " kbit/s"; }

uint32_t DeclaredRate(const RtavAudioInfo& a) { return Unsigned(a.bitRate); }

template <class Provider>
std::unique_ptr<IAuProvider> Create(const RtavAudioInfo&)
{
    return std::make_unique<Provider>();
}

bool MpegAudioDualMono(const RtavAudioInfo& a) { return a.mode == static_cast<int32_t>(MpegAudio::kModeDualChannel); }

void CheckMpegAudio(const RtavAudioInfo& a)
{
    const bool rate = MpegAudioDualMono(a) ? InRange(a.bitRate, 64000, 384000)
                      : a.channels == 1    ? InRange(a.bitRate, 64000, 192000)
                      : a.channels == 2    ? InRange(a.bitRate, 64000, 384000)
                                           : false;
    Require(rate, RTAV_E_AUDIO_BIT_RATE, [&] {
        return "the MPEG audio is " + Kbps(a.bitRate) + " with " + std::to_string(a.channels) +
               (a.channels == 1 ? " channel" : " channels") +
               "; a recording takes 64 to 384 kbit/s of two channels, 64 to 192 of one: encode it with ffmpeg "
               "-c:a mp2 -b:a 192k";
    });
    Require(a.mpegVersion == 1 || a.mpegVersion == 2, RTAV_E_AUDIO_MPEG_VERSION);
    Require(a.layer == 2, RTAV_E_AUDIO_LAYER, [&] {
        return "the MPEG audio is Layer " + std::string(a.layer == 3 ? "III (MP3)" : a.layer == 1 ? "I" : "?") +
               "; a recording takes Layer II: encode it with ffmpeg -c:a mp2 -b:a 192k (or -c:a ac3)";
    });
    Require(a.bitrateIndex != 0, RTAV_E_AUDIO_FREE_FORMAT);
    Require(a.emphasis == 0, RTAV_E_AUDIO_EMPHASIS);
    Require(a.multichannel == 0, RTAV_E_AUDIO_EXTENSION);
}

void CheckAc3(const RtavAudioInfo& a)
{
    Require(InRange(a.bitRate, 64000, 448000), RTAV_E_AUDIO_BIT_RATE, [&] {
        return "the AC-3 audio is " + Kbps(a.bitRate) +
               "; a recording takes 64 to 448 kbit/s: encode it with ffmpeg -c:a ac3 -b:a 448k";
    });
}

bool Ac3DualMono(const RtavAudioInfo& a) { return a.ac3Acmod == 0; }

std::unique_ptr<IAuProvider> CreateLpcm(const RtavAudioInfo& a)
{
    auto lpcm = std::make_unique<CLpcmAuProvider>();
    lpcm->SetFormat(a.samplingFrequency, a.channels, a.bitsPerSample, a.lpcmFlags & 1);
    return lpcm;
}

void CheckLpcm(const RtavAudioInfo& a) { Require(a.bitsPerSample == 16, RTAV_E_AUDIO_QUANTIZATION); }

bool LpcmDualMono(const RtavAudioInfo& a) { return (a.lpcmFlags & 1) != 0; }

uint32_t LpcmRate(const RtavAudioInfo& a)
{
    return static_cast<uint32_t>(int64_t{a.samplingFrequency} * a.channels * a.bitsPerSample);
}

// Two mono channels are named as two, whatever the channel count says.
uint32_t LpcmAttributeRate(const RtavAudioInfo& a)
{
    return static_cast<uint32_t>(int64_t{a.samplingFrequency} * a.bitsPerSample * (LpcmDualMono(a) ? 2 : a.channels));
}

constexpr AudioKind kKinds[] = {
    {RTAV_AUDIO_MPEG, StreamId::AudioFirst, MpegAudio::kDecoderBufferSize, Create<CAudioAuProvider>, CheckMpegAudio,
     MpegAudioDualMono, DeclaredRate, DeclaredRate},
    {RTAV_AUDIO_AC3, SubStreamId::Ac3First, Ac3::kDecoderBufferSize, Create<CAc3AuProvider>, CheckAc3, Ac3DualMono,
     DeclaredRate, DeclaredRate},
    {RTAV_AUDIO_LPCM, SubStreamId::LpcmFirst, Lpcm::kDecoderBufferSize, CreateLpcm, CheckLpcm, LpcmDualMono, LpcmRate,
     LpcmAttributeRate},
};

}  // namespace

const AudioKind& AudioKind::Of(int32_t kind)
{
    for (const AudioKind& row : kKinds)
        if (row.kind == kind)
            return row;
    RaiseError(RTAV_E_AUDIO_CODING);
}

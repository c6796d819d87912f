#include "mux/PackRate.h"

#include <algorithm>

#include "format/AudioHeaders.h"
#include "format/StreamIds.h"
#include "mux/AudioKind.h"
#include "mux/MuxStream.h"
#include "tolvane/PackWriter.h"

namespace {

constexpr int64_t kPackSize = Ps::kPackSize;
constexpr int64_t kVobuPacksPerSecond = 2 * 10 / 4;  // two packs per VOBU of 0.4 s
constexpr int64_t kStampBytesPerFrame = 2 * 2 * Ps::kTimeStampSize;
constexpr int64_t kTicksPerSecond = 90000;

// The audio bytes one full pack of the stream carries.
int64_t AudioPayloadPerPack(const RtavAudioInfo& audio)
{
    if (audio.kind == RTAV_AUDIO_LPCM)
        return CAudioMuxStream::LpcmPayloadPerPack(audio);
    const uint32_t id = AudioKind::Of(audio.kind).streamId;
    const size_t privateSize = id < StreamId::AudioFirst ? SubStreamHeaderSize(static_cast<uint8_t>(id)) : 0;
    return static_cast<int64_t>(PayloadRoom(privateSize, Ps::kTimeStampSize));
}

}  // namespace

uint32_t PackRate::MaxVideoBitRate(const RtavAudioInfo& audio, int32_t framePeriod)
{
    const int64_t audioPayload = AudioPayloadPerPack(audio);
    if (audioPayload <= 0 || framePeriod <= 0)
        return UINT32_MAX;  // no stream to count: the checks of each stream refuse it
    const int64_t audioBytes = (int64_t{AudioKind::Of(audio.kind).bitRate(audio)} + 7) / 8;
    const int64_t audioPackBytes = (audioBytes * kPackSize + audioPayload - 1) / audioPayload;
    const int64_t videoPackBytes = Ps::kBytesPerSecond - kVobuPacksPerSecond * kPackSize - audioPackBytes;
    const int64_t stampBytes = (kStampBytesPerFrame * kTicksPerSecond + framePeriod - 1) / framePeriod;
    const int64_t videoBytes = videoPackBytes * static_cast<int64_t>(PayloadRoom(0, 0)) / kPackSize - stampBytes;
    return static_cast<uint32_t>(std::max<int64_t>(videoBytes, 0) * 8);
}

/* Stream properties of typical recordable sources, as a host or the parser fills them. C as well
 * as C++: the Windows tests' host program uses them too. */
#pragma once

#include <string.h>

#include "rtav/rtav.h"

/* MPEG-2 main profile at main level, 720x480 29.97 Hz 4:3, 8 Mbit/s. */
static inline RtavVideoInfo NtscMpeg2Video(void)
{
    RtavVideoInfo v;
    memset(&v, 0, sizeof v);
    v.mpegVersion = 2;
    v.streamId = 0xE0;
    v.width = 720;
    v.height = 480;
    v.bitRate = 8000000;
    v.frameRateNumerator = 30000;
    v.frameRateDenominator = 1001;
    v.framePeriod = 3003;
    v.displayAspectNumerator = 4;
    v.displayAspectDenominator = 3;
    v.profile = 2;
    v.level = 2;
    return v;
}

/* MPEG-1 352x240 29.97 Hz at 1.15 Mbit/s, CCIR 601 525-line pels. */
static inline RtavVideoInfo NtscMpeg1Video(void)
{
    RtavVideoInfo v = NtscMpeg2Video();
    v.mpegVersion = 1;
    v.width = 352;
    v.height = 240;
    v.bitRate = 1150000;
    v.profile = v.level = 0;
    v.pelAspectRatioCode = 12;
    return v;
}

/* MPEG-1 Layer II, 48 kHz stereo, 192 kbit/s. */
static inline RtavAudioInfo StereoMp2Audio(void)
{
    RtavAudioInfo a;
    memset(&a, 0, sizeof a);
    a.kind = RTAV_AUDIO_MPEG;
    a.streamId = 0xC0;
    a.samplingFrequency = 48000;
    a.channels = 2;
    a.bitRate = 192000;
    a.mpegVersion = 1;
    a.layer = 2;
    a.bitrateIndex = 10;
    return a;
}

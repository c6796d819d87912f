#include "mux/VideoLimits.h"

#include <cstdio>

#include "format/SequenceHeader.h"

namespace VideoLimits {

namespace {

constexpr uint32_t kBitRateUnit = 400;  // bit_rate_value counts 400 bit/s
constexpr uint32_t kVariable = Video::kVariableBitRate * kBitRateUnit;

std::string Format(const char* format, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Mbps(uint32_t bits) { return Format("%.1f Mbit/s", bits / 1e6); }

// A rate as ffmpeg's options take it: 9.8M, 9M, 9430k.
std::string OptionRate(uint32_t bits)
{
    if (bits % 100000 == 0)
        return Format(bits % 1000000 == 0 ? "%.0fM" : "%.1fM", bits / 1e6);
    return std::to_string(bits / 1000) + "k";
}

std::string Pixels(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// The picture sizes a recording takes, in words: "720x480, 704x480, ... or 352x240".
std::string AllowedSizes(int mpegVersion, bool lines625)
{
    const int full = FullHeight(lines625);
    if (mpegVersion == 1)
        return Pixels(kHalfWidth, full / 2);
    std::string text;
    for (const int width : kMpeg2Widths)
        text += Pixels(width, full) + (width == kMpeg2Widths.back() ? " " : ", ");
    return text + "or " + Pixels(kHalfWidth, full / 2);
}

const char* System(bool lines625) { return lines625 ? "625-line (25 Hz)" : "525-line (29.97 Hz)"; }
const char* Target(bool lines625) { return lines625 ? "pal-dvd" : "ntsc-dvd"; }

std::string FrameRateText(const RtavVideoInfo& v)
{
    if (v.frameRateNumerator <= 0 || v.frameRateDenominator <= 0)
        return "not one the stream names";
    std::string hz = Format("%.3f", static_cast<double>(v.frameRateNumerator) / v.frameRateDenominator);
    hz.erase(hz.find_last_not_of('0') + 1);
    if (hz.back() == '.')
        hz.pop_back();
    return hz + " Hz (" + std::to_string(v.frameRateNumerator) + "/" +
           std::to_string(v.frameRateDenominator) + ")";
}

const char* ProfileName(int profile)
{
    switch (profile) {
    case 1: return "Simple";
    case 2: return "Main";
    default: return "another";
    }
}

const char* LevelName(int level)
{
    switch (level) {
    case 1: return "Low";
    case 2: return "Main";
    case 3: return "High-1440";
    case 4: return "High";
    default: return "another";
    }
}

}  // namespace

std::string BitRate(const RtavVideoInfo& v, uint32_t limit, uint32_t fitting)
{
    const auto declared = static_cast<uint32_t>(v.bitRate);
    std::string text = "the video's sequence header declares " + Mbps(declared);
    if (declared == kVariable)
        text += " (0x3FFFF, the value for a variable rate, which ffmpeg writes when it is given no -maxrate)";
    text += "; " + std::string(v.mpegVersion == 1 ? "MPEG-1" : "MPEG-2") + " video may declare at most " +
            Mbps(limit);
    if (fitting < limit)
        text += ", and " + Mbps(fitting) + " beside this audio";
    return text + ": encode it with ffmpeg -maxrate " + OptionRate(fitting) + " -bufsize " +
           (v.mpegVersion == 1 ? "327k" : "1835k") + " (or -target " + Target(v.framePeriod == kFramePeriod625) +
           ")";
}

std::string Size(const RtavVideoInfo& v, bool lines625)
{
    return "the pictures are " + Pixels(v.width, v.height) + "; " + System(lines625) + " MPEG-" +
           std::to_string(v.mpegVersion) + " video is " + AllowedSizes(v.mpegVersion, lines625) +
           ": scale it, for example ffmpeg -s " +
           Pixels(v.mpegVersion == 1 ? kHalfWidth : kMpeg2Widths[0],
                  v.mpegVersion == 1 ? FullHeight(lines625) / 2 : FullHeight(lines625)) +
           " (or -target " + Target(lines625) + ")";
}

std::string Aspect(const RtavVideoInfo& v, bool lines625)
{
    const std::string fix = "set it with ffmpeg -aspect 4:3 or -aspect 16:9 when encoding";
    if (v.mpegVersion == 1) {
        const int normal = lines625 ? kMpeg1Pel625Normal : kMpeg1Pel525Normal;
        const int wide = lines625 ? kMpeg1Pel625Wide : kMpeg1Pel525Wide;
        return "the MPEG-1 pixel aspect code is " + std::to_string(v.pelAspectRatioCode) + "; " + System(lines625) +
               " MPEG-1 video takes " + std::to_string(normal) + " (4:3) or " + std::to_string(wide) +
               " (16:9) at " + AllowedSizes(1, lines625) + ": " + fix;
    }
    const std::string found = v.displayAspectDenominator > 0 ? std::to_string(v.displayAspectNumerator) + ":" +
                                                                    std::to_string(v.displayAspectDenominator)
                                                              : "not one the stream names";
    return "the display aspect ratio is " + found + " (aspect_ratio_information " + std::to_string(v.aspectRatioCode) +
           ", " + Pixels(v.width, v.height) + "); a recording takes 4:3 or 16:9, at " +
           AllowedSizes(2, lines625) + ": " + fix +
           ", or without encoding: ffmpeg -i IN -c copy -bsf:v mpeg2_metadata=display_aspect_ratio=16/9 -f vob "
           "OUT.mpg (or 4/3)";
}

std::string FrameRate(const RtavVideoInfo& v)
{
    return "the frame rate is " + FrameRateText(v) +
           "; a recording takes 29.97 Hz (30000/1001, 525 lines) or 25 Hz (625 lines): convert it with ffmpeg -r "
           "30000/1001 or -r 25 (or -target ntsc-dvd or pal-dvd)";
}

std::string Coding(const RtavVideoInfo& v)
{
    return std::string("the video is MPEG-2 ") + ProfileName(v.profile) + " profile at " + LevelName(v.level) +
           " level; a recording takes Simple or Main profile at Main level: encode it with ffmpeg -c:v mpeg2video "
           "-profile:v 4 -level:v 8 (Main at Main)";
}

std::string SamplingFrequency(const RtavAudioInfo& a)
{
    return "the audio is sampled at " + std::to_string(a.samplingFrequency) + " Hz; a recording takes " +
           std::to_string(kSamplingFrequency) + " Hz: resample it with ffmpeg -ar 48000";
}

}  // namespace VideoLimits

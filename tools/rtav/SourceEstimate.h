// How many pictures a source holds, estimated from a look at its head and tail, so that the
// progress bar can tell the time left. Reads each end only as far as it needs (a few pictures'
// time stamps), and never more than 512 KiB of either.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rtavtool {

// A program stream: the span of its video presentation time stamps (the first ones in its head,
// the last ones in its tail) times the frame rate of its first sequence header. nullopt when
// either is missing.
std::optional<uint64_t> EstimateProgramStreamPictures(const std::string& path);

// A video elementary stream: its size over the bit rate of its first sequence header, times
// the frame rate. nullopt for a variable or missing bit rate.
std::optional<uint64_t> EstimateVideoPictures(const std::string& path);

// The coding of a source's audio, as far as the note on --lpcm needs it (which converts MPEG
// audio only): told by the first audio packet in a program stream's head, or by the first bytes
// of an audio file.
enum class AudioCoding { Unknown, Mpeg, Ac3, Lpcm };
AudioCoding ProgramStreamAudioCoding(const std::string& path);
AudioCoding AudioFileCoding(const std::string& path);

// The parts that work on bytes, for the tests.
struct SequenceHeader {
    double frameRate = 0;  // pictures per second
    uint32_t bitRate = 0;  // bits per second; 0 when the stream states none or a variable rate
};
std::optional<SequenceHeader> FindSequenceHeader(std::span<const uint8_t> bytes);
// The presentation time stamps (90 kHz) of the video PES packets (MPEG-1 or MPEG-2 syntax) of
// the packs in bytes, from the first pack header on, whose headers lie wholly inside bytes, in
// stream order.
std::vector<uint64_t> VideoPresentationTimes(std::span<const uint8_t> bytes);
// The coding of the first audio packet of the packs in bytes.
AudioCoding FirstAudioCoding(std::span<const uint8_t> bytes);

}  // namespace rtavtool

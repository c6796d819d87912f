// What a source file that cannot be recorded as it was given is, in words for its refusal (the
// particulars RtavGetLastErrorText shows): a container named by its first bytes (Matroska, MP4,
// AVI, WAV, a transport stream ...), another video coding (H.264, H.265) bare or in a program
// stream, a program stream without the video or the audio it needs, or a stream of another kind
// than the one expected; each with what a source must be and a way to make one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CMpegParser;
class CSplitFile;

namespace SourceIdentity {

// What the source was given as.
enum class Expected { ProgramStream, VideoStream, AudioStream };

// The bytes of a file's head that the naming reads (a split-file set's first ones); empty when
// the file does not open. DescribeUnusable looks for the first video packets in them.
std::vector<uint8_t> ReadHead(const std::wstring& path);
// As many of a head's bytes as NameForeign looks at (a container's marks, five transport
// packets), read from the set's current position: what every source is checked with before
// the parser reads it, the whole head being read only for a refusal's particulars.
constexpr size_t kNamingBytes = 4096;
std::vector<uint8_t> ReadNamingHead(CSplitFile& file);

// The container (or transport stream) the head's first bytes announce, with its remedy; nothing
// for bytes that may be MPEG. Checked before the parser, which skips bytes it does not know and
// could take MPEG video inside a container for an elementary stream.
std::optional<std::string> NameForeign(std::span<const uint8_t> head, Expected expected);

// Why a file that the parser read (or failed to read) as `parser` tells cannot be the source
// expected: the particulars of RTAV_E_SOURCE_UNREADABLE.
std::string DescribeUnusable(const CMpegParser& parser, std::span<const uint8_t> head, Expected expected);

}  // namespace SourceIdentity

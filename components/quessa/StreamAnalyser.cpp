#include "StreamAnalyser.h"

#include <algorithm>
#include <memory>

#include "EsHeaders.h"
#include "PsDemuxer.h"
#include "format/StartCodeScanner.h"
#include "format/BigEndian.h"
#include "format/MpegMultichannel.h"

namespace quessa {
namespace {

// The start of the source in which the kind of stream is looked for.
constexpr size_t kProbeBytes = 64u << 10;
// Elementary-stream bytes kept per stream of a program stream for reading its headers, and how
// many of them are enough to stop reading the source (several audio frames, a video header with
// its extensions and the picture behind it).
constexpr size_t kCollectBytes = 64u << 10;
constexpr size_t kEnoughBytes = 4u << 10;
constexpr uint32_t kPackCode = 0x1BA;
constexpr uint32_t kSequenceHeaderCode = VideoStartCode::SequenceHeader;
constexpr uint32_t kPictureCode = VideoStartCode::Picture;
constexpr uint32_t kExtensionCode = VideoStartCode::Extension;
constexpr uint32_t kLastVideoCode = VideoStartCode::Gop;
constexpr int64_t kTimeStampWrap = int64_t{1} << 33;

// 90 kHz ticks to 100-ns units.
int64_t From90kHz(int64_t ticks) { return ticks * 1000 / 9; }

bool SameFormat(const RtavAudioInfo& a, const RtavAudioInfo& b)
{
    return a.kind == b.kind && a.samplingFrequency == b.samplingFrequency && a.layer == b.layer &&
           a.mpegVersion == b.mpegVersion;
}

// The longest MPEG audio frame of free format looked for (Layer I at 448 kbit/s and 32 kHz is
// below it).
constexpr size_t kMaxFreeFormatFrame = 8192;

// A free-format frame lasts up to the next header of the same stream (the padding bit aside); its
// bit rate follows from that length.
bool MeasureFreeFormatFrame(const uint8_t* data, size_t size, size_t pos, RtavAudioInfo& info, AudioFrame& frame)
{
    const size_t end = std::min(size, pos + kMaxFreeFormatFrame);
    for (size_t next = pos + kMpegAudioHeaderSize; next + kMpegAudioHeaderSize <= end; ++next) {
        if (data[next] != 0xFF || data[next + 1] != data[pos + 1] || (data[next + 2] & 0xFD) != (data[pos + 2] & 0xFD))
            continue;
        frame.length = static_cast<uint32_t>(next - pos);
        const uint32_t padding = (data[pos + 2] & 0x02) ? (info.layer == 1 ? 4 : 1) : 0;
        info.bitRate = static_cast<int32_t>(uint64_t{frame.length - padding} * 8 * frame.samplingFrequency / frame.samples);
        return true;
    }
    return false;
}

// The frame header at `pos` with the frame's length (measured for MPEG free format).
bool ParseFrameAt(const uint8_t* data, size_t size, size_t pos, const AudioSyntax& syntax, RtavAudioInfo& info,
                  AudioFrame& frame)
{
    if (!syntax.parseFrame(data + pos, info, frame))
        return false;
    if (frame.length == 0 && !MeasureFreeFormatFrame(data, size, pos, info, frame))
        return false;
    return frame.length >= syntax.headerSize;
}

// The first frame header at or after `from` that the next frame confirms (or that ends the data).
std::optional<size_t> FindAudioFrame(const uint8_t* data, size_t size, size_t from, const AudioSyntax& syntax,
                                     RtavAudioInfo& info, AudioFrame& frame)
{
    for (size_t pos = from; pos + syntax.headerSize <= size; ++pos) {
        if (!ParseFrameAt(data, size, pos, syntax, info, frame))
            continue;
        const size_t next = pos + frame.length;
        RtavAudioInfo nextInfo;
        AudioFrame nextFrame;
        if (next + syntax.headerSize > size ||
            (syntax.parseFrame(data + next, nextInfo, nextFrame) && SameFormat(info, nextInfo)))
            return pos;
    }
    return std::nullopt;
}

// Whether MPEG audio frames from `first` on carry the multichannel extension of ISO 13818-3:
// two of the first frames whose extension verifies (its CRC agrees with other ancillary data
// once in 65536 frames).
bool CarriesMultichannel(const uint8_t* data, size_t size, size_t first)
{
    constexpr int kFramesLooked = 32, kVerified = 2;
    int verified = 0;
    size_t pos = first;
    for (int frames = 0; frames < kFramesLooked && pos + kMpegAudioHeaderSize <= size; ++frames) {
        const auto header = MpegAudio::Parse(LoadBE32(data + pos));
        if (!header || header->frameLength == 0 || header->frameLength > size - pos)
            break;
        verified += MpegAudio::Multichannel::HasExtension({data + pos, size - pos});
        if (verified == kVerified)
            return true;
        pos += header->frameLength;
    }
    return false;
}

// The first start code in data[from, size), as (position, code).
std::optional<std::pair<size_t, uint32_t>> FindStartCode(const uint8_t* data, size_t size, size_t from)
{
    CStartCodeScanner scanner;
    for (size_t behind = from; (behind = scanner.Scan(data, size, behind)) != CStartCodeScanner::kNotFound;)
        if (behind >= from + 4)
            return std::pair{behind - 4, scanner.Code()};
    return std::nullopt;
}

// The first of `code` in data[from, size).
std::optional<size_t> FindCode(const uint8_t* data, size_t size, size_t from, uint32_t code)
{
    for (auto found = FindStartCode(data, size, from); found; found = FindStartCode(data, size, found->first + 1))
        if (found->second == code)
            return found->first;
    return std::nullopt;
}

// A pack header that parses with a unit behind it: a program stream, wherever in the probe it
// begins (a stream cut inside a packet starts with payload, which may hold video or audio
// headers). Elementary streams hold no system start codes.
bool HoldsProgramStream(const uint8_t* data, size_t size)
{
    for (auto at = FindCode(data, size, 0, kPackCode); at; at = FindCode(data, size, *at + 1, kPackCode)) {
        PsUnit unit;
        size_t needed = 0;
        if (ParseUnit(data + *at, size - *at, unit, needed) != ParseResult::Unit)
            continue;
        const size_t next = *at + unit.size;
        if (next >= size || ParseUnit(data + next, size - next, unit, needed) != ParseResult::Invalid)
            return true;
    }
    return false;
}

// Audio frames that follow each other from `pos`, each where the one before ends, in one format;
// at most `most`. Eight in a row are an audio stream: sync bytes inside other data chain so
// practically never.
size_t ChainedFrames(const uint8_t* data, size_t size, size_t pos, const AudioSyntax& syntax, size_t most)
{
    RtavAudioInfo first{}, info{};
    AudioFrame frame;
    size_t count = 0;
    while (count < most && pos + syntax.headerSize <= size && ParseFrameAt(data, size, pos, syntax, info, frame) &&
           (count == 0 || SameFormat(info, first))) {
        if (count++ == 0)
            first = info;
        pos += frame.length;
    }
    return count;
}
constexpr size_t kAudioChain = 8;

// Coded pictures: a picture start code whose header is followed by a slice (audio data holds
// such a pair practically never, video a few every frame).
bool HoldsPictures(const uint8_t* data, size_t size)
{
    constexpr uint32_t kFirstSlice = 0x101, kLastSlice = 0x1AF;
    for (auto at = FindCode(data, size, 0, kPictureCode); at; at = FindCode(data, size, *at + 1, kPictureCode)) {
        auto next = FindStartCode(data, size, *at + 4);
        while (next && (next->second == kExtensionCode || next->second == VideoStartCode::UserData))
            next = FindStartCode(data, size, next->first + 4);
        if (next && next->second >= kFirstSlice && next->second <= kLastSlice)
            return true;
    }
    return false;
}

// Frames of a video elementary stream (field pictures count half), from its start codes.
uint64_t CountFrames(const uint8_t* data, size_t size)
{
    uint64_t fields = 0;
    bool afterPicture = false;
    CStartCodeScanner scanner;
    for (size_t behind = 0; (behind = scanner.Scan(data, size, behind)) != CStartCodeScanner::kNotFound;) {
        if (scanner.Code() == kPictureCode) {
            fields += 2;
            afterPicture = true;
        } else if (scanner.Code() == kExtensionCode && afterPicture) {
            const int structure = PictureStructure(data + behind - 4, size - (behind - 4));
            if (structure == 1 || structure == 2)
                --fields;
            afterPicture = false;
        }
    }
    return fields / 2;
}

// Scales a count over `covered` bytes up to `total` bytes.
int64_t Extrapolate(int64_t value, uint64_t covered, uint64_t total)
{
    if (covered == 0 || covered >= total)
        return value;
    return static_cast<int64_t>(static_cast<double>(value) * static_cast<double>(total) / static_cast<double>(covered));
}

// The audio and video streams of a program stream, in the order they first appear. A video
// stream's bytes are kept from its first sequence header on, where its recording starts.
class CStreamCollector : public IPesSink {
public:
    struct Stream {
        uint8_t streamId = 0;
        uint8_t subStreamId = 0;
        std::vector<uint8_t> subHeader;  // the first one
        std::vector<uint8_t> bytes;      // the first elementary-stream bytes
        bool started = true;             // video: its first sequence header was found
    };

    explicit CStreamCollector(bool keepBytes) : m_keepBytes(keepBytes) {}

    void OnPes(const PsUnit& unit) override
    {
        const bool video = IsVideoStream(unit.streamId);
        if (!AudioSyntaxOf(unit.streamId, unit.subStreamId) && !video)
            return;
        NoteTimeStamp(unit.pts);
        if (!m_keepBytes)
            return;
        Stream& stream = Find(unit.streamId, unit.subStreamId, video);
        if (stream.subHeader.empty())
            stream.subHeader.assign(unit.subHeader, unit.subHeader + unit.subHeaderLength);
        if (!stream.started) {
            SeekSequenceHeader(stream, unit);
            return;
        }
        if (video && m_videoStart == kNoTimeStamp)
            m_videoStart = unit.pts;
        const size_t room = kCollectBytes - std::min(kCollectBytes, stream.bytes.size());
        stream.bytes.insert(stream.bytes.end(), unit.payload, unit.payload + std::min(room, unit.payloadLength));
    }

    const std::vector<Stream>& Streams() const { return m_streams; }
    int64_t FirstTimeStamp() const { return m_first; }
    int64_t LastTimeStamp() const { return m_last; }
    // The first time stamp of the video from the packet that holds its first sequence header.
    int64_t VideoStartTimeStamp() const { return m_videoStart; }

private:
    // Video bytes in front of the first sequence header are dropped, but for the last ones that
    // may begin its start code.
    void SeekSequenceHeader(Stream& stream, const PsUnit& unit)
    {
        stream.bytes.insert(stream.bytes.end(), unit.payload, unit.payload + unit.payloadLength);
        for (auto code = FindStartCode(stream.bytes.data(), stream.bytes.size(), 0); code;
             code = FindStartCode(stream.bytes.data(), stream.bytes.size(), code->first + 1))
            if (code->second == kSequenceHeaderCode) {
                const auto at = stream.bytes.begin() + static_cast<std::ptrdiff_t>(code->first);
                stream.bytes.erase(stream.bytes.begin(), at);
                stream.bytes.resize(std::min(stream.bytes.size(), kCollectBytes));
                stream.started = true;
                m_videoStart = unit.pts;
                return;
            }
        const size_t keep = std::min<size_t>(stream.bytes.size(), 3);
        stream.bytes.erase(stream.bytes.begin(), stream.bytes.end() - static_cast<std::ptrdiff_t>(keep));
    }

    void NoteTimeStamp(int64_t pts)
    {
        if (pts == kNoTimeStamp)
            return;
        if (m_first == kNoTimeStamp)
            m_first = m_last = pts;
        m_first = std::min(m_first, pts);
        m_last = std::max(m_last, pts);
    }

    Stream& Find(uint8_t id, uint8_t sub, bool video)
    {
        for (Stream& stream : m_streams)
            if (stream.streamId == id && stream.subStreamId == sub)
                return stream;
        return m_streams.emplace_back(Stream{id, sub, {}, {}, !video});
    }

    bool m_keepBytes;
    std::vector<Stream> m_streams;
    int64_t m_first = kNoTimeStamp;
    int64_t m_last = kNoTimeStamp;
    int64_t m_videoStart = kNoTimeStamp;
};

std::optional<RtavAudioInfo> ReadAudioStream(const CStreamCollector::Stream& stream, AudioFrame& frame)
{
    RtavAudioInfo info{};
    const AudioSyntax* syntax = AudioSyntaxOf(stream.streamId, stream.subStreamId);
    if (!syntax)
        return std::nullopt;
    if (syntax->parseSubHeader) {
        if (stream.subHeader.size() < syntax->headerSize || !syntax->parseSubHeader(stream.subHeader.data(), info))
            return std::nullopt;
    } else {
        const auto at = FindAudioFrame(stream.bytes.data(), stream.bytes.size(), 0, *syntax, info, frame);
        if (!at)
            return std::nullopt;
        if (info.kind == RTAV_AUDIO_MPEG)
            info.multichannel = CarriesMultichannel(stream.bytes.data(), stream.bytes.size(), *at);
    }
    info.streamId = stream.streamId;
    info.subStreamId = stream.subStreamId;
    return info;
}

// Whether a program stream's head must be read further than `read` bytes: for the video's first
// sequence header (as far as the search goes once there is video), for the audio's first
// header (within the first kHeadBytes).
bool NeedsMore(const CStreamCollector& collector, size_t read)
{
    bool videoSeen = false, videoFound = false, audioFound = false;
    for (const auto& stream : collector.Streams()) {
        AudioFrame frame;
        const bool enough = stream.bytes.size() >= kEnoughBytes;
        if (IsVideoStream(stream.streamId)) {
            videoSeen = true;
            videoFound = videoFound || (stream.started && enough);
        } else {
            audioFound = audioFound || (enough && ReadAudioStream(stream, frame).has_value());
        }
    }
    const bool needVideo = !videoFound && (videoSeen || read < CStreamAnalyser::kHeadBytes);
    const bool needAudio = !audioFound && read < CStreamAnalyser::kHeadBytes;
    return needVideo || needAudio;
}

}  // namespace

size_t CStreamAnalyser::ReadRange(uint64_t offset, uint8_t* buffer, size_t length, void* context) const
{
    size_t done = 0;
    while (done < length) {
        const uint32_t want = static_cast<uint32_t>(std::min<size_t>(length - done, UINT32_MAX));
        const uint32_t got = m_read(m_value, offset + done, buffer + done, want, context);
        if (got == 0)
            break;
        done += std::min(got, want);  // a function claiming more than it was asked gets no more
    }
    return done;
}

int64_t CStreamAnalyser::LastTimeStampFrom(uint64_t offset, void* context) const
{
    // One demultiplexer over all the pieces: a packet cut by a piece's end is completed by the next.
    CStreamCollector collector(false);
    CPsDemuxer demuxer(collector);
    const auto piece = std::make_unique_for_overwrite<uint8_t[]>(kTailPiece);
    while (offset < m_size) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kTailPiece, m_size - offset));
        const size_t got = ReadRange(offset, piece.get(), want, context);
        if (got == 0)
            break;
        demuxer.Demux(piece.get(), got);
        offset += got;
    }
    return collector.LastTimeStamp();
}

// The source's first bytes, read as the analysis asks for them and never past kSearchBytes. They
// are read straight into one buffer of that bound, allocated once and left unfilled: only the
// pages read into are ever touched.
class CStreamAnalyser::CHead {
public:
    CHead(const CStreamAnalyser& source, void* context)
        : m_source(source), m_context(context),
          m_nCapacity(static_cast<size_t>(std::min<uint64_t>(kSearchBytes, source.m_size))),
          m_bytes(std::make_unique_for_overwrite<uint8_t[]>(m_nCapacity))
    {
    }

    std::span<const uint8_t> Bytes() const { return {m_bytes.get(), m_nSize}; }
    // Makes the first `n` bytes present, as far as the source and the bound allow; false when
    // no byte more could be read.
    bool Reach(size_t n)
    {
        const size_t want = std::min(n, m_nCapacity);
        if (m_ended || want <= m_nSize)
            return false;
        const size_t got = m_source.ReadRange(m_nSize, m_bytes.get() + m_nSize, want - m_nSize, m_context);
        m_ended = got < want - m_nSize;
        m_nSize += got;
        return got > 0;
    }

private:
    const CStreamAnalyser& m_source;
    void* m_context;
    size_t m_nCapacity;
    std::unique_ptr<uint8_t[]> m_bytes;
    size_t m_nSize = 0;
    bool m_ended = false;
};

bool CStreamAnalyser::Parse(void* context)
{
    m_parsed = false;
    m_type = -1;
    m_duration = 0;
    m_video.reset();
    m_sequenceHeader.clear();
    m_audio.reset();

    CHead head(*this, context);
    head.Reach(kProbeBytes);
    const uint8_t* probe = head.Bytes().data();
    const size_t probeSize = head.Bytes().size();
    if (HoldsProgramStream(probe, probeSize)) {
        m_parsed = AnalyseProgramStream(head, context);
        return m_parsed;
    }
    // Whichever recognisable start comes first decides the kind of stream; bytes before it are
    // garbage to skip.
    const size_t none = SIZE_MAX;
    const size_t videoAt = FindCode(probe, probeSize, 0, kSequenceHeaderCode).value_or(none);
    size_t audioAt = none;
    const AudioSyntax* audio = nullptr;
    for (const AudioSyntax& syntax : AudioSyntaxes()) {
        if (syntax.fileType < 0)
            continue;
        RtavAudioInfo info;
        AudioFrame frame;
        const size_t at = FindAudioFrame(probe, probeSize, 0, syntax, info, frame).value_or(none);
        if (at < audioAt) {
            audioAt = at;
            audio = &syntax;
        }
    }
    const bool audioStream = audio && ChainedFrames(probe, probeSize, audioAt, *audio, kAudioChain) == kAudioChain;
    if (videoAt < audioAt) {
        m_parsed = AnalyseVideo(head, videoAt);
    } else if (!audioStream && HoldsPictures(probe, probeSize)) {
        // Video cut inside a group of pictures (sync bytes in its data may pass for audio): it
        // starts at its next sequence header.
        size_t searched = 0;
        std::optional<size_t> header;
        do {
            header = FindCode(head.Bytes().data(), head.Bytes().size(), searched, kSequenceHeaderCode);
            searched = head.Bytes().size() - std::min<size_t>(head.Bytes().size(), 3);
        } while (!header && head.Reach(2 * head.Bytes().size()));
        m_parsed = header && AnalyseVideo(head, *header);
        if (!m_parsed) {
            m_type = MPS_STREAM_VIDEO_RAW;  // video, but no sequence header to read
            m_parsed = true;
        }
    } else if (audio) {
        head.Reach(kHeadBytes);
        m_parsed = AnalyseAudio(head.Bytes(), audioAt, *audio);
    } else if (probeSize >= 4 && LoadBE24(probe) == 1 && probe[3] <= (kLastVideoCode & 0xFF)) {
        m_type = MPS_STREAM_VIDEO_RAW;  // video start codes, but no sequence header to read
        m_parsed = true;
    }
    return m_parsed;
}

bool CStreamAnalyser::SetVideo(const uint8_t* data, size_t size)
{
    for (auto code = FindStartCode(data, size, 0); code; code = FindStartCode(data, size, code->first + 1)) {
        if (code->second != kSequenceHeaderCode)
            continue;
        RtavVideoInfo info;
        size_t length = 0;
        if (ParseSequenceHeader(data + code->first, size - code->first, info, length)) {
            m_video = info;
            m_sequenceHeader.assign(data + code->first, data + code->first + length);
            return true;
        }
    }
    return false;
}

bool CStreamAnalyser::AnalyseVideo(CHead& head, size_t start)
{
    head.Reach(start + kHeadBytes);
    const std::span<const uint8_t> bytes = head.Bytes();
    if (!SetVideo(bytes.data() + start, bytes.size() - start))
        return false;
    m_type = MPS_STREAM_VIDEO;
    const int64_t frames = static_cast<int64_t>(CountFrames(bytes.data() + start, bytes.size() - start));
    m_duration = Extrapolate(From90kHz(frames * m_video->framePeriod), bytes.size() - start, m_size - start);
    return true;
}

bool CStreamAnalyser::AnalyseAudio(std::span<const uint8_t> head, size_t start, const AudioSyntax& syntax)
{
    RtavAudioInfo first{};
    AudioFrame frame;
    if (!ParseFrameAt(head.data(), head.size(), start, syntax, first, frame))
        return false;
    // Walk the frames of the head; their lengths and rates give its duration exactly.
    int64_t duration = 0;
    size_t pos = start;
    for (RtavAudioInfo info; pos + syntax.headerSize <= head.size(); pos += frame.length) {
        if (!ParseFrameAt(head.data(), head.size(), pos, syntax, info, frame) || !SameFormat(info, first) ||
            pos + frame.length > head.size())
            break;
        duration += int64_t{frame.samples} * 10'000'000 / frame.samplingFrequency;
    }
    if (first.kind == RTAV_AUDIO_MPEG)
        first.multichannel = CarriesMultichannel(head.data(), head.size(), start);
    m_audio = first;
    m_type = syntax.fileType;
    m_duration = Extrapolate(duration, pos - start, m_size - start);
    return true;
}

bool CStreamAnalyser::AnalyseProgramStream(CHead& head, void* context)
{
    CStreamCollector collector(true);
    CPsDemuxer demuxer(collector);
    size_t demuxed = 0;
    do {
        demuxer.Demux(head.Bytes().data() + demuxed, head.Bytes().size() - demuxed);
        demuxed = head.Bytes().size();
    } while (NeedsMore(collector, demuxed) && head.Reach(demuxed + kReadStep));
    m_type = MPS_STREAM_PROGRAM;

    int64_t lastFrame = 0;  // 90 kHz: the time the last stamped unit lasts, at least
    AudioFrame frame;
    for (const auto& stream : collector.Streams()) {
        if (!m_video && IsVideoStream(stream.streamId) && SetVideo(stream.bytes.data(), stream.bytes.size()))
            m_video->streamId = stream.streamId;
        if (!m_audio && !IsVideoStream(stream.streamId))
            m_audio = ReadAudioStream(stream, frame);
    }
    if (m_video)
        lastFrame = m_video->framePeriod;
    else if (m_audio && frame.samplingFrequency)
        lastFrame = int64_t{frame.samples} * 90000 / frame.samplingFrequency;

    // The recording starts with the video's first sequence header; what precedes it is not
    // recorded, audio included.
    const int64_t first = m_video && collector.VideoStartTimeStamp() != kNoTimeStamp ? collector.VideoStartTimeStamp()
                                                                                       : collector.FirstTimeStamp();
    if (first == kNoTimeStamp)
        return true;  // nothing stamped: no duration to tell
    int64_t last = collector.LastTimeStamp();
    if (m_size > head.Bytes().size()) {
        const uint64_t tailStart =
            std::max<uint64_t>(head.Bytes().size(), m_size - std::min<uint64_t>(m_size, kTailBytes));
        int64_t tailLast = LastTimeStampFrom(tailStart, context);
        if (tailLast != kNoTimeStamp && tailLast < first)
            tailLast += kTimeStampWrap;
        if (tailLast != kNoTimeStamp)
            last = std::max(last, tailLast);  // the head may reach into the tail's time
    }
    m_duration = From90kHz(last - first + lastFrame);
    return true;
}

}  // namespace quessa

#include "StreamAnalyser.h"

#include <algorithm>

#include "EsHeaders.h"
#include "PsDemuxer.h"
#include "format/StartCodeScanner.h"
#include "format/BigEndian.h"

namespace quessa {
namespace {

// The start of the source in which the kind of stream is looked for.
constexpr size_t kProbeBytes = 64u << 10;
// Elementary-stream bytes kept per stream of a program stream for reading its headers.
constexpr size_t kCollectBytes = 64u << 10;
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

// The first start code in data[from, size), as (position, code).
std::optional<std::pair<size_t, uint32_t>> FindStartCode(const uint8_t* data, size_t size, size_t from)
{
    CStartCodeScanner scanner;
    for (size_t behind = from; (behind = scanner.Scan(data, size, behind)) != CStartCodeScanner::kNotFound;)
        if (behind >= from + 4)
            return std::pair{behind - 4, scanner.Code()};
    return std::nullopt;
}

// The first start code that can begin a source: a pack header that parses, or a sequence header.
std::optional<std::pair<size_t, uint32_t>> FindSourceStart(const uint8_t* data, size_t size)
{
    for (auto code = FindStartCode(data, size, 0); code; code = FindStartCode(data, size, code->first + 1)) {
        PsUnit unit;
        size_t needed = 0;
        if (code->second == kSequenceHeaderCode ||
            (code->second == kPackCode &&
             ParseUnit(data + code->first, size - code->first, unit, needed) == ParseResult::Unit))
            return code;
    }
    return std::nullopt;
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

// The audio and video streams of a program stream, in the order they first appear.
class CStreamCollector : public IPesSink {
public:
    struct Stream {
        uint8_t streamId = 0;
        uint8_t subStreamId = 0;
        std::vector<uint8_t> subHeader;  // the first one
        std::vector<uint8_t> bytes;      // the first elementary-stream bytes
    };

    explicit CStreamCollector(bool keepBytes) : m_keepBytes(keepBytes) {}

    void OnPes(const PsUnit& unit) override
    {
        if (!AudioSyntaxOf(unit.streamId, unit.subStreamId) && !IsVideoStream(unit.streamId))
            return;
        NoteTimeStamp(unit.pts);
        if (!m_keepBytes)
            return;
        Stream& stream = Find(unit.streamId, unit.subStreamId);
        if (stream.subHeader.empty())
            stream.subHeader.assign(unit.subHeader, unit.subHeader + unit.subHeaderLength);
        const size_t room = kCollectBytes - std::min(kCollectBytes, stream.bytes.size());
        stream.bytes.insert(stream.bytes.end(), unit.payload, unit.payload + std::min(room, unit.payloadLength));
    }

    const std::vector<Stream>& Streams() const { return m_streams; }
    int64_t FirstTimeStamp() const { return m_first; }
    int64_t LastTimeStamp() const { return m_last; }

private:
    void NoteTimeStamp(int64_t pts)
    {
        if (pts == kNoTimeStamp)
            return;
        if (m_first == kNoTimeStamp)
            m_first = m_last = pts;
        m_first = std::min(m_first, pts);
        m_last = std::max(m_last, pts);
    }

    Stream& Find(uint8_t id, uint8_t sub)
    {
        for (Stream& stream : m_streams)
            if (stream.streamId == id && stream.subStreamId == sub)
                return stream;
        return m_streams.emplace_back(Stream{id, sub, {}, {}});
    }

    bool m_keepBytes;
    std::vector<Stream> m_streams;
    int64_t m_first = kNoTimeStamp;
    int64_t m_last = kNoTimeStamp;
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
    } else if (!FindAudioFrame(stream.bytes.data(), stream.bytes.size(), 0, *syntax, info, frame)) {
        return std::nullopt;
    }
    info.streamId = stream.streamId;
    info.subStreamId = stream.subStreamId;
    return info;
}

}  // namespace

std::vector<uint8_t> CStreamAnalyser::ReadRange(uint64_t offset, size_t length, void* context) const
{
    std::vector<uint8_t> data(length);
    size_t done = 0;
    while (done < length) {
        const uint32_t want = static_cast<uint32_t>(std::min<size_t>(length - done, UINT32_MAX));
        const uint32_t got = m_read(m_value, offset + done, data.data() + done, want, context);
        if (got == 0)
            break;
        done += std::min(got, want);  // a function claiming more than it was asked gets no more
    }
    data.resize(done);
    return data;
}

bool CStreamAnalyser::Parse(void* context)
{
    m_parsed = false;
    m_type = -1;
    m_duration = 0;
    m_video.reset();
    m_sequenceHeader.clear();
    m_audio.reset();

    const std::vector<uint8_t> head = ReadRange(0, static_cast<size_t>(std::min<uint64_t>(m_size, kHeadBytes)), context);
    const size_t probe = std::min(head.size(), kProbeBytes);

    // Whichever recognisable start comes first decides the kind of stream; bytes before it are
    // garbage to skip.
    const auto start = FindSourceStart(head.data(), probe);
    const size_t none = SIZE_MAX;
    size_t audioAt = none;
    const AudioSyntax* audio = nullptr;
    for (const AudioSyntax& syntax : AudioSyntaxes()) {
        if (syntax.fileType < 0)
            continue;
        RtavAudioInfo info;
        AudioFrame frame;
        const size_t at = FindAudioFrame(head.data(), probe, 0, syntax, info, frame).value_or(none);
        if (at < audioAt) {
            audioAt = at;
            audio = &syntax;
        }
    }
    const size_t startAt = start ? start->first : none;
    if (startAt < audioAt)
        m_parsed = start->second == kPackCode ? AnalyseProgramStream(head, context) : AnalyseVideo(head, startAt);
    else if (audio)
        m_parsed = AnalyseAudio(head, audioAt, *audio);
    else if (head.size() >= 4 && LoadBE24(head.data()) == 1 && head[3] <= (kLastVideoCode & 0xFF)) {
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

bool CStreamAnalyser::AnalyseVideo(const std::vector<uint8_t>& head, size_t start)
{
    if (!SetVideo(head.data() + start, head.size() - start))
        return false;
    m_type = MPS_STREAM_VIDEO;
    const int64_t frames = static_cast<int64_t>(CountFrames(head.data() + start, head.size() - start));
    m_duration = Extrapolate(From90kHz(frames * m_video->framePeriod), head.size() - start, m_size - start);
    return true;
}

bool CStreamAnalyser::AnalyseAudio(const std::vector<uint8_t>& head, size_t start, const AudioSyntax& syntax)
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
    m_audio = first;
    m_type = syntax.fileType;
    m_duration = Extrapolate(duration, pos - start, m_size - start);
    return true;
}

bool CStreamAnalyser::AnalyseProgramStream(const std::vector<uint8_t>& head, void* context)
{
    CStreamCollector collector(true);
    CPsDemuxer(collector).Demux(head.data(), head.size());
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

    const int64_t first = collector.FirstTimeStamp();
    if (first == kNoTimeStamp)
        return true;  // nothing stamped: no duration to tell
    int64_t last = collector.LastTimeStamp();
    if (m_size > head.size()) {
        const uint64_t tailStart = std::max<uint64_t>(head.size(), m_size - kTailBytes);
        const std::vector<uint8_t> tail = ReadRange(tailStart, static_cast<size_t>(m_size - tailStart), context);
        CStreamCollector tailCollector(false);
        CPsDemuxer(tailCollector).Demux(tail.data(), tail.size());
        if (tailCollector.LastTimeStamp() != kNoTimeStamp) {
            last = tailCollector.LastTimeStamp();
            if (last < first)
                last += kTimeStampWrap;
        }
    }
    m_duration = From90kHz(last - first + lastFrame);
    return true;
}

}  // namespace quessa

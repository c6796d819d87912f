#include "PesStream.h"

#include <cstring>

#include "PackFields.h"
#include "format/AudioHeaders.h"
#include "format/BigEndian.h"
#include "format/SequenceHeader.h"

namespace {

constexpr uint8_t kPictureStart = VideoStartCode::Picture & 0xFF;
constexpr uint8_t kSequenceHeader = VideoStartCode::SequenceHeader & 0xFF;
constexpr uint8_t kIntraCoded = 1;

bool IsStartCode(const uint8_t* p, uint8_t code) { return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == code; }

}  // namespace

const CPesStream::Kind* CPesStream::KindOf(uint32_t streamId)
{
    static constexpr Kind kKinds[] = {
        {StreamId::VideoFirst, StreamId::VideoLast, true, false, false, Video::kBufferBound},
        {StreamId::AudioFirst, StreamId::AudioLast, false, false, false, MpegAudio::kDecoderBufferSize},
        {SubStreamId::Ac3First, SubStreamId::Ac3Last, false, true, false, 0},
        {SubStreamId::LpcmFirst, SubStreamId::LpcmLast, false, true, true, 0},
    };
    for (const Kind& kind : kKinds)
        if (streamId >= kind.firstId && streamId <= kind.lastId)
            return &kind;
    return nullptr;
}

size_t CPesStream::PrivateHeaderSize(const Kind& kind, uint32_t streamId)
{
    return kind.privateStream1 ? SubStreamHeaderSize(static_cast<uint8_t>(streamId)) : 0;
}

CPesStream::CPesStream(const _tagMuxStreamDesc& desc, const Kind& kind)
    : m_desc(desc), m_kind(&kind), m_buffer(desc.bufferSize)
{
}

uint8_t CPesStream::PesStreamId() const
{
    return m_kind->privateStream1 ? Ps::kPrivateStream1 : static_cast<uint8_t>(m_desc.streamId);
}

bool CPesStream::Fetch()
{
    m_nOffset = 0;
    m_bStartsVobu = false;
    do {
        m_unit = {};
        m_desc.input(m_desc.user, &m_unit);
        if (!m_unit.data)
            m_unit.length = 0;
    } while (m_unit.data && m_unit.length == 0);
    m_bHasUnit = m_unit.length != 0;
    if (m_unit.pictureHeaderOffset < 0 || static_cast<uint32_t>(m_unit.pictureHeaderOffset) >= m_unit.length)
        m_unit.pictureHeaderOffset = 0;
    return m_bHasUnit;
}

int64_t CPesStream::RawStartTime() const
{
    if (!m_bHasUnit)
        return kNoTime;
    if (IsVideo() && m_unit.dts != kNoTime)
        return m_unit.dts;
    return m_unit.pts;
}

void CPesStream::Stamp(int64_t shift)
{
    // An audio frame without a time follows on from the frames before it; any other unit
    // leaves together with the one before it.
    int64_t fallback = m_nLastTime == kNoTime ? shift : m_nLastTime;
    if (!IsVideo() && m_clock.Next() != CFrameClock::kUnknown)
        fallback = m_clock.Next();
    m_nPts = m_unit.pts == kNoTime ? fallback : m_unit.pts + shift;
    m_nDts = m_unit.dts == kNoTime || !IsVideo() ? m_nPts : m_unit.dts + shift;
    // Times before the pass's start or a decoding time after the presentation cannot be sent.
    if (m_nPts < 0)
        m_nPts = 0;
    if (m_nDts > m_nPts)
        m_nDts = m_nPts;
    if (m_nDts < 0)
        m_nDts = 0;
    m_nEnd = IsVideo() && m_unit.presentationEnd > m_unit.pts && m_unit.pts != kNoTime
                 ? m_nPts + (m_unit.presentationEnd - m_unit.pts)
                 : m_nPts;
    m_nRemoval = m_nPts;
    m_nLastTime = RemovalTime();
}

void CPesStream::Begin(bool stamped)
{
    if (IsVideo())
        return;
    if (stamped)
        m_clock.Restart(m_nPts);
    else if (m_clock.Next() != CFrameClock::kUnknown)
        m_nRemoval = m_clock.Next();
    uint32_t samples = 0, rate = 0;
    FrameLength(samples, rate);
    m_clock.Count(samples, rate);
}

void CPesStream::FrameLength(uint32_t& samples, uint32_t& rate) const
{
    const uint8_t* p = m_unit.data;
    if (m_kind->fixedPayload) {
        // LPCM: whole sample groups of the format its header names.
        const auto format = Lpcm::ParseFormat(m_unit.lpcmHeader[1]);
        if (format) {
            samples = m_unit.length * 8 / (format->bitsPerSample * format->channels);
            rate = format->samplingFrequency;
        }
    } else if (m_kind->privateStream1) {
        const auto size = m_unit.length >= Ac3::kHeaderSize && LoadBE16(p) == Ac3::kSync
                              ? Ac3::ParseFrameSize(p[Ac3::kFrameSizeByte])
                              : std::nullopt;
        if (size) {
            samples = Ac3::kSamplesPerFrame;
            rate = size->samplingFrequency;
        }
    } else if (m_unit.length >= MpegAudio::kHeaderSize) {
        if (const auto header = MpegAudio::Parse(LoadBE32(p))) {
            samples = header->samplesPerFrame;
            rate = header->samplingFrequency;
        }
    }
}

bool CPesStream::StartsGroup() const { return (m_unit.pictureFlags & MUX_AU_GOP_HEADER) || HasSequenceHeader(); }

bool CPesStream::HasSequenceHeader() const
{
    // Headers precede the picture start code in the unit.
    const uint32_t end = static_cast<uint32_t>(m_unit.pictureHeaderOffset);
    for (uint32_t i = 0; i + 4 <= end; ++i)
        if (IsStartCode(m_unit.data + i, kSequenceHeader))
            return true;
    return false;
}

bool CPesStream::IsIntra() const
{
    // picture_coding_type: the three bits after the 10-bit temporal_reference.
    const uint32_t at = static_cast<uint32_t>(m_unit.pictureHeaderOffset);
    if (at + 6 > m_unit.length || !IsStartCode(m_unit.data + at, kPictureStart))
        return false;
    return (m_unit.data[at + 5] >> 3 & 0x07) == kIntraCoded;
}

#include "Multiplexer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>


namespace {

constexpr int64_t kStartDelay = Ps::kClock / 4;  // buffers fill for 0.25 s before the first decoding
constexpr int64_t kMaxDelay = Ps::kClock;        // no byte waits in a decoder buffer longer than 1 s
constexpr size_t kRunPacks = 256;                // output runs of at least 512 KiB
constexpr size_t kPendingPacks = kRunPacks + 2048;
constexpr uint32_t kMaxStreams = 32;
constexpr size_t kPrefetchedPacks = 4;  // how far ahead of the pack being written its successors are fetched
constexpr size_t kCacheLine = 64;
constexpr size_t kStartCodeSize = 4;

// The time map counts a VOBU's playback in fields (6 bits) and its size in packs (10 bits).
// 450450 ticks is the shorter field of the two recordable systems, so the limit holds for both.
constexpr int64_t kFieldTicks = 450450;
constexpr uint32_t kMaxVobuPacks = 1023;
// VOBUs last 0.4 to 1 s where the source allows: short groups are gathered until a VOBU has
// lasted 0.4 s, long ones are cut at reference pictures before it lasts longer than 1 s of
// frames at 29.97 Hz (30 frames; 25 at 25 Hz), which is within the time map's 63 fields.
constexpr int64_t kShortestVobu = Ps::kClock * 2 / 5;
constexpr int64_t kLongestVobu = 30 * 2 * kFieldTicks;
static_assert(kLongestVobu <= 63 * kFieldTicks);
constexpr uint32_t kVobuPackMargin = 8;  // audio packs that may fall between two pictures
// Behind the largest headers: LPCM's 7 private bytes and both time stamps.
constexpr uint32_t kSmallestPayload = PayloadRoom(7, 2 * Ps::kTimeStampSize);

// A system header's entry for a buffer bound of `bytes`: audio streams count it in units of
// 128 bytes, the others in units of 1024.
SystemHeaderEntry BoundEntry(uint8_t streamId, uint32_t bytes)
{
    const bool scale1024 = !IsMpegAudioStream(streamId);
    return {streamId, scale1024, static_cast<uint16_t>(bytes / (scale1024 ? 1024 : 128))};
}

int64_t Floor90k(int64_t ticks) { return ticks / 300 * 300; }
uint32_t To90k(int64_t ticks) { return static_cast<uint32_t>(ticks / 300); }

// Payload bytes a stream's pack may carry: what its buffer must have room for.
size_t FullPayload(const CPesStream::Kind& kind, uint32_t streamId, uint32_t lpcmPayloadPerPack)
{
    return kind.fixedPayload ? lpcmPayloadPerPack : PayloadRoom(CPesStream::PrivateHeaderSize(kind, streamId), 0);
}
size_t FullPayload(const CPesStream& stream)
{
    return FullPayload(stream.GetKind(), stream.SubStreamId(), stream.LpcmPayloadPerPack());
}
// The least payload of a packet that a stream fills: a full one with both time stamps.
uint32_t FilledPayload(const CPesStream& stream)
{
    const size_t stamped = PayloadRoom(stream.PrivateHeaderSize(), 2 * Ps::kTimeStampSize);
    return static_cast<uint32_t>(std::min(FullPayload(stream), stamped));
}

// The descriptor's kind, or null when the multiplexer cannot write the stream it describes.
const CPesStream::Kind* ValidKind(const _tagMuxStreamDesc& desc)
{
    const CPesStream::Kind* kind = desc.input ? CPesStream::KindOf(desc.streamId) : nullptr;
    if (!kind)
        return nullptr;
    const size_t fixedRoom = PayloadRoom(CPesStream::PrivateHeaderSize(*kind, desc.streamId), Ps::kTimeStampSize);
    if (kind->fixedPayload && (desc.lpcmPayloadPerPack == 0 || desc.lpcmPayloadPerPack > fixedRoom))
        return nullptr;
    return desc.bufferSize >= FullPayload(*kind, desc.streamId, desc.lpcmPayloadPerPack) ? kind : nullptr;
}

// The caller's recording time, in the two words of MUX_RECORDED_DATE and MUX_RECORDED_TIME.
RecordTime RecordedTime(const _tagMuxConfig& config)
{
    RecordTime t;
    t.year = static_cast<uint16_t>(config.recordedDate >> 16);
    t.month = static_cast<uint8_t>(config.recordedDate >> 8);
    t.day = static_cast<uint8_t>(config.recordedDate);
    t.hour = static_cast<uint8_t>(config.recordedTime >> 16);
    t.minute = static_cast<uint8_t>(config.recordedTime >> 8);
    t.second = static_cast<uint8_t>(config.recordedTime);
    return t;
}

}  // namespace

std::unique_ptr<CMultiplexer> CMultiplexer::Create(const _tagMuxConfig& config)
{
    if (config.signature != MUX_CONFIG_SIGNATURE || config.packSize != MUX_PACK_SIZE || !config.output ||
        !config.streams || config.streamCount == 0 || config.streamCount > kMaxStreams)
        return nullptr;
    std::vector<CPesStream> streams;
    int videos = 0;
    for (uint32_t i = 0; i < config.streamCount; ++i) {
        const CPesStream::Kind* kind = ValidKind(config.streams[i]);
        if (!kind)
            return nullptr;
        videos += kind->video;
        streams.emplace_back(config.streams[i], *kind);
    }
    // A VOB has exactly one video stream: VOBUs follow its groups of pictures.
    if (videos != 1)
        return nullptr;
    return std::unique_ptr<CMultiplexer>(new CMultiplexer(config, std::move(streams)));
}

CMultiplexer::CMultiplexer(const _tagMuxConfig& config, std::vector<CPesStream> streams)
    : m_config(config),
      m_streams(std::move(streams)),
      m_recorded(RecordedTime(config)),
      m_runs(std::make_unique_for_overwrite<Pack[]>(kKeptRuns * kPendingPacks)),
      m_pending(m_runs.get())
{
    // The video stream goes first, so that ties in the schedule favour it.
    std::stable_partition(m_streams.begin(), m_streams.end(), [](const CPesStream& s) { return s.IsVideo(); });
    std::vector<SystemHeaderEntry> entries;
    bool privateStream1 = false;
    for (const CPesStream& s : m_streams) {
        if (s.GetKind().systemHeaderBound)
            entries.push_back(BoundEntry(s.PesStreamId(), s.GetKind().systemHeaderBound));
        else
            privateStream1 = true;
    }
    if (privateStream1)
        entries.push_back(BoundEntry(Ps::kPrivateStream1, BufferBound::PrivateStream1));
    entries.push_back(BoundEntry(Ps::kPrivateStream2, BufferBound::PrivateStream2));
    m_systemHeader = BuildSystemHeader(entries, static_cast<int>(m_streams.size()) - 1, 1);
    m_nRdiData = RdiDataOffset(m_systemHeader);
}

CMultiplexer::Result CMultiplexer::Encode()
{
    if (m_bRun)
        return Result::AlreadyRun;
    m_bRun = true;
    PrimeStreams();
    while (!Stopped()) {
        DrainBuffers();
        CPesStream* stream = ChooseStream();
        if (!stream) {
            if (AllEnded())
                break;
            AdvanceToNextChange();
            continue;
        }
        if (stream->m_bStartsVobu) {
            StartVobu(*stream);
            if (Stopped())
                break;
            DrainBuffers();
        }
        WritePesPack(*stream);
    }
    if (!Stopped()) {
        if (!m_vobus.empty())
            PatchRdi(m_vobus.back());
        FlushRun();
    }
    BuildVobuTable();
    if (m_config.mode == MUX_MODE_VOBU_TABLE)
        m_context.vobuTable = &m_table;
    return m_result;
}

void CMultiplexer::Stop(Result why)
{
    // The first cause stands; nothing is written after it.
    if (!Stopped())
        m_result = why;
}

void CMultiplexer::PrimeStreams()
{
    // One shift for every time of the VOB: the earliest unit leaves its buffer kStartDelay
    // after the first pack.
    int64_t first = CPesStream::kNoTime;
    for (CPesStream& s : m_streams)
        if (s.Fetch() && Admit(s))
            first = std::min(first, s.RawStartTime());
    m_nShift = first == CPesStream::kNoTime ? kStartDelay : kStartDelay - first;
    for (CPesStream& s : m_streams) {
        if (!s.HasUnit())
            continue;
        s.Stamp(m_nShift);
        if (s.IsVideo())
            s.m_bStartsVobu = StartsVobu(s);
    }
}

bool CMultiplexer::Admit(CPesStream& stream)
{
    // A unit that its decoder buffer cannot hold whole is never complete at its decoding time:
    // no schedule delivers it, and the stream that holds it is damaged.
    if (stream.Unit().length > stream.Buffer().size()) {
        Stop(Result::UnitTooLarge);
        return false;
    }
    m_guard.Admit(stream.Unit().length, FilledPayload(stream));
    return true;
}

bool CMultiplexer::AllEnded() const
{
    return std::none_of(m_streams.begin(), m_streams.end(), [](const CPesStream& s) { return s.HasUnit(); });
}

void CMultiplexer::DrainBuffers()
{
    const int64_t scr = Scr();
    for (CPesStream& s : m_streams)
        s.Buffer().drain(scr);
}

bool CMultiplexer::IsEligible(CPesStream& stream) const
{
    if (!stream.HasUnit())
        return false;
    // Until the first VOBU has begun with its RDI and video pack, audio waits.
    if (m_vobus.empty() && !stream.IsVideo() && m_streams.front().HasUnit())
        return false;
    if (stream.Buffer().freeSpace() < FullPayload(stream))
        return false;
    return stream.RemovalTime() - Scr() <= kMaxDelay;
}

CPesStream* CMultiplexer::ChooseStream()
{
    // Earliest deadline first among the streams whose buffers can take a whole pack now.
    CPesStream* chosen = nullptr;
    for (CPesStream& s : m_streams)
        if (IsEligible(s) && (!chosen || s.RemovalTime() < chosen->RemovalTime()))
            chosen = &s;
    return chosen;
}

void CMultiplexer::AdvanceToNextChange()
{
    // Every stream waits for room or for its time: the clock jumps to the first that changes.
    int64_t next = CDecoderBuffer::kNever;
    for (CPesStream& s : m_streams) {
        if (!s.HasUnit() || (m_vobus.empty() && !s.IsVideo() && m_streams.front().HasUnit()))
            continue;
        if (s.Buffer().freeSpace() < FullPayload(s))
            next = std::min(next, s.Buffer().nextRemoval());
        else
            next = std::min(next, s.RemovalTime() - kMaxDelay);
    }
    if (next == CDecoderBuffer::kNever || next <= Scr())
        throw std::logic_error("multiplexer schedule stalled");
    m_nScrBase = next;
    m_nPacksSinceBase = 0;
}

void CMultiplexer::WritePesPack(CPesStream& stream)
{
    const int64_t scr = Scr();
    Pack& pack = NewPack();
    PesPacket packet;
    packet.streamId = stream.PesStreamId();
    packet.privateSize = stream.PrivateHeaderSize();
    packet.subStreamId = stream.SubStreamId();
    std::memcpy(packet.lpcmHeader, stream.Unit().lpcmHeader, sizeof packet.lpcmHeader);
    uint8_t* payload = pack.data() + PayloadGatherOffset(packet.privateSize);
    size_t room = FullPayload(stream);
    size_t n = 0;
    while (stream.HasUnit() && n < room) {
        if (stream.Offset() == 0) {
            // A video packet holds at most one unit start, so that every picture carries its own
            // time stamps; a VOBU's first video packet starts with its group's first byte.
            if (stream.IsVideo() && (packet.unitStarts > 0 || (n > 0 && stream.m_bStartsVobu)))
                break;
            if (packet.unitStarts == 0) {
                const bool dts = stream.IsVideo() && stream.Dts() != stream.Pts();
                const size_t stamps = Ps::kTimeStampSize * (dts ? 2 : 1);
                const size_t limit = std::min(room, PayloadRoom(packet.privateSize, stamps));
                // The packet in which a unit begins carries its time stamps. A picture's start
                // code goes in the same packet, unless the headers before it are longer than a
                // packet holds: then they run on from a packet of their own. An audio packet
                // holds at least the frame's first byte.
                const size_t needed = stream.IsVideo() ? stream.Unit().pictureHeaderOffset + kStartCodeSize : 1;
                if (n > 0 && n + needed > limit)
                    break;
                room = limit;
                // An LPCM packet's header numbers the frame its pointer and time stamp name.
                std::memcpy(packet.lpcmHeader, stream.Unit().lpcmHeader, sizeof packet.lpcmHeader);
                packet.hasPts = true;
                packet.hasDts = dts;
                packet.pts = stream.Pts();
                packet.dts = stream.Dts();
                packet.firstUnitOffset = n;
            }
            stream.Begin(packet.unitStarts == 0);
            if (packet.unitStarts < UINT8_MAX)
                ++packet.unitStarts;
            OnUnitStart(stream);
        }
        const uint32_t k = static_cast<uint32_t>(std::min<size_t>(stream.Remaining(), room - n));
        std::memcpy(payload + n, stream.Unit().data + stream.Offset(), k);
        stream.Buffer().push(k, stream.RemovalTime());
        stream.Consume(k);
        n += k;
        if (stream.Remaining() == 0) {
            OnUnitEnd(stream);
            NextUnit(stream);
        }
    }
    packet.payloadSize = n;
    FinishPesPack(pack, scr, packet);
    CompletePack();
}

void CMultiplexer::OnUnitStart(CPesStream& stream)
{
    if (!stream.IsVideo())
        return;
    stream.m_bStartsVobu = false;
    VobuSummary& vobu = m_vobus.back();
    vobu.startPts = std::min(vobu.startPts, stream.Pts());
    vobu.ticks += stream.PresentationEnd() - stream.Pts();
    m_nLastEnd = std::max(m_nLastEnd, stream.PresentationEnd());
    if (IsEntryPoint(stream))
        m_nLastGroupTicks = std::exchange(m_nGroupTicks, 0);
    m_nGroupTicks += stream.PresentationEnd() - stream.Pts();
    if (vobu.firstIntraEnd == 0 && !m_bTrackIntra && stream.IsIntra())
        m_bTrackIntra = true;
    else if (m_bTrackIntra && stream.IsFrameStart())
        m_bTrackIntra = false;  // a first field that no second field followed
}

void CMultiplexer::OnUnitEnd(CPesStream& stream)
{
    if (!stream.IsVideo() || !m_bTrackIntra)
        return;
    // Players read this far for the whole I frame: a field-coded one ends with its second field.
    VobuSummary& vobu = m_vobus.back();
    vobu.firstIntraEnd = m_nPacks - vobu.firstPack + 1;
    m_bTrackIntra = !stream.CompletesFrame();
}

void CMultiplexer::NextUnit(CPesStream& stream)
{
    if (!stream.Fetch() || !Admit(stream))
        return;
    stream.Stamp(m_nShift);
    if (stream.IsVideo())
        stream.m_bStartsVobu = StartsVobu(stream);
}

bool CMultiplexer::IsEntryPoint(const CPesStream& video)
{
    return video.StartsGroup() || (video.IsFrameStart() && video.IsIntra());
}

int64_t CMultiplexer::ShareOfGroup(const VobuSummary& vobu) const
{
    // What is left of a group longer than a VOBU may last is cut into even VOBUs, the group's
    // length judged by the last one.
    const int64_t left = m_nLastGroupTicks - vobu.groupTicksBefore;
    const int64_t pieces = (left + kLongestVobu - 1) / kLongestVobu;
    return pieces > 1 ? left / pieces : kLongestVobu;
}

bool CMultiplexer::StartsVobu(const CPesStream& video)
{
    if (m_vobus.empty())
        return true;
    const bool entry = IsEntryPoint(video);
    if (!entry && !video.IsFrameStart())
        return false;
    VobuSummary& vobu = m_vobus.back();
    const uint32_t packs = m_nPacks - vobu.firstPack + 1;
    // Hard limits: this picture alone would carry the VOBU past them.
    const int64_t withUnit = vobu.ticks + (video.PresentationEnd() - video.Pts());
    const uint32_t unitPacks = video.Unit().length / kSmallestPayload + 1;
    if (withUnit > kLongestVobu || packs + unitPacks + kVobuPackMargin > kMaxVobuPacks)
        return true;
    // Every group and I picture begins a VOBU, but for the groups that join a VOBU begun at
    // an earlier one while it is still shorter than 0.4 s.
    if (entry)
        return !vobu.atEntryPoint || vobu.ticks >= kShortestVobu;
    if (!video.IsReference())
        return false;
    // At a reference picture: end the VOBU here when the stretch up to the next reference
    // picture, judged by the last one, would not fit, or would take it further past its share
    // of the group than it now falls short.
    const int64_t spanTicks = vobu.ticks - vobu.candidateTicks;
    const uint32_t spanPacks = packs - vobu.candidatePacks;
    if (vobu.ticks + spanTicks > kLongestVobu || 2 * vobu.ticks + spanTicks > 2 * ShareOfGroup(vobu) ||
        packs + 2 * spanPacks + kVobuPackMargin > kMaxVobuPacks)
        return true;
    vobu.candidateTicks = vobu.ticks;
    vobu.candidatePacks = packs;
    return false;
}

void CMultiplexer::StartVobu(const CPesStream& video)
{
    if (!m_vobus.empty()) {
        PatchRdi(m_vobus.back());
        if (m_nPending >= kRunPacks)
            FlushRun();
        if (Stopped())
            return;
    }
    const int64_t scr = Scr();
    Pack& pack = NewPack();
    BuildRdiPack(pack, scr, m_systemHeader, m_recorded);
    PatchRdiStartPtm(pack, m_nRdiData, Floor90k(video.Pts()));
    VobuSummary vobu;
    vobu.firstPack = m_nPacks;
    vobu.rdiSlot = m_nPending - 1;
    vobu.rdiPending = true;
    vobu.atEntryPoint = IsEntryPoint(video);
    vobu.groupTicksBefore = vobu.atEntryPoint ? 0 : m_nGroupTicks;
    m_vobus.push_back(vobu);
    m_bTrackIntra = false;
    CompletePack();
}

void CMultiplexer::PatchRdi(VobuSummary& vobu)
{
    if (vobu.rdiPending && vobu.startPts != CPesStream::kNoTime)
        PatchRdiStartPtm(m_pending[vobu.rdiSlot], m_nRdiData, Floor90k(vobu.startPts));
}

Pack& CMultiplexer::NewPack()
{
    // A VOBU longer than the pending run leaves with its RDI pack as far as it is known.
    if (m_nPending == kPendingPacks) {
        if (!m_vobus.empty())
            PatchRdi(m_vobus.back());
        FlushRun();
    }
    // A run's packs were last read by the host's writer, on another processor, runs ago: asked
    // for a few packs ahead, they are at hand when the payload is copied in, where the processor's
    // own prefetching stops at every page.
    if (m_nPending + kPrefetchedPacks < kPendingPacks)
        for (size_t line = 0; line < Ps::kPackSize; line += kCacheLine)
            __builtin_prefetch(m_pending[m_nPending + kPrefetchedPacks].data() + line, 1);
    return m_pending[m_nPending++];
}

void CMultiplexer::CompletePack()
{
    ++m_nPacks;
    ++m_nPacksSinceBase;
    if (!m_guard.Allows(m_nPacks))
        Stop(Result::Runaway);
}

void CMultiplexer::FlushRun()
{
    if (m_nPending && !Stopped()) {
        const size_t length = m_nPending * Ps::kPackSize;
        m_context.outputData = reinterpret_cast<const uint8_t*>(m_pending);
        m_context.outputLength = static_cast<uint32_t>(length);
        const int written = m_config.output(&m_context);
        if (written < 0 || static_cast<size_t>(written) != length)
            Stop(Result::OutputFailed);
        m_context.outputData = nullptr;
        m_context.outputLength = 0;
        m_nRun = (m_nRun + 1) % kKeptRuns;
        m_pending = m_runs.get() + m_nRun * kPendingPacks;
    }
    m_nPending = 0;
    for (auto it = m_vobus.rbegin(); it != m_vobus.rend() && it->rdiPending; ++it)
        it->rdiPending = false;
}

void CMultiplexer::BuildVobuTable()
{
    m_entries.clear();
    m_entries.reserve(m_vobus.size() + 1);
    for (const VobuSummary& vobu : m_vobus) {
        _tagMuxVobu entry{};
        entry.startPack = vobu.firstPack;
        entry.startTime = To90k(vobu.startPts);
        entry.referenceInfo = static_cast<uint8_t>(std::min<uint32_t>(vobu.firstIntraEnd, 255));
        m_entries.push_back(entry);
    }
    _tagMuxVobu end{};
    end.startPack = m_nPacks;
    end.startTime = To90k(m_nLastEnd);
    m_entries.push_back(end);
    m_table.count = static_cast<uint32_t>(m_vobus.size());
    m_table.entries = m_entries.data();
}

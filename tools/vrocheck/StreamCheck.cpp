// The check of one VOB's packs.
#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <utility>

#include "DecoderBuffer.h"
#include "PackFields.h"
#include "VobuPolicy.h"
#include "VroCheck.h"
#include "format/ByteReader.h"
#include "platform/Win32Exception.h"

namespace VroCheck {
namespace {

constexpr int64_t kPackTicks = Ps::TicksForPacks(1);
constexpr int64_t kMinScrStep = Ps::kPackSize * Ps::kClock / Ps::kBytesPerSecond;  // one pack, rounded down
constexpr int64_t kStampTolerance = 300;  // time stamps carry 90 kHz; the model runs at 27 MHz

bool IsVideoId(uint8_t id) { return (id & 0xF0) == 0xE0; }
bool IsMpegAudioId(uint8_t id) { return id >= 0xC0 && id <= 0xDF; }
bool IsLpcmSub(uint8_t sub) { return (sub & 0xF8) == 0xA0; }
bool IsAc3Sub(uint8_t sub) { return (sub & 0xF8) == 0x80; }

// Bytes of an MPEG audio frame from its 4-byte header; 0 when the bytes are no header.
uint32_t MpegAudioFrameLength(const uint8_t* h)
{
    static constexpr uint16_t kKbps[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2 layers II, III
    };
    static constexpr uint32_t kRates[3] = {44100, 48000, 32000};
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return 0;
    const int version = h[1] >> 3 & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = 4 - (h[1] >> 1 & 3);
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = h[2] >> 2 & 3;
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    const bool mpeg1 = version == 3;
    const int row = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
    const uint32_t rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const uint32_t bitsPerSecond = kKbps[row][bitrateIndex] * 1000u;
    const uint32_t padding = h[2] >> 1 & 1;
    if (layer == 1)
        return (12 * bitsPerSecond / rate + padding) * 4;
    return (layer == 3 && !mpeg1 ? 72 : 144) * bitsPerSecond / rate + padding;
}

// Bytes of an AC-3 frame from its first 5 bytes (sync word, CRC, fscod and frmsizecod); 0 when
// the bytes are no frame header.
uint32_t Ac3FrameLength(const uint8_t* h)
{
    static constexpr uint16_t kKbps[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160,
                                           192, 224, 256, 320, 384, 448, 512, 576, 640};
    const int rate = h[4] >> 6;
    const int code = h[4] & 0x3F;
    if (h[0] != 0x0B || h[1] != 0x77 || rate == 3 || code > 37)
        return 0;
    const uint32_t kbps = kKbps[code / 2];
    // 16-bit words per frame: 48 kHz 2 per kbit/s, 32 kHz 3, 44.1 kHz 320/147 with one word of
    // padding in the odd codes.
    const uint32_t words = rate == 0 ? 2 * kbps : rate == 2 ? 3 * kbps : kbps * 320 / 147 + (code & 1);
    return 2 * words;
}

using FrameLengthFn = uint32_t (*)(const uint8_t* header);

// The unit of a stream whose bytes arrive now.
struct Unit {
    int64_t removal = 0;  // when it leaves the decoder buffer
    bool stamped = false;  // its packet gave it its own time stamps
    size_t vobu = SIZE_MAX;
    bool firstIntra = false;  // the first I frame of its VOBU (or its second field)
    bool pairsIntra = false;  // counted with the I field before it, as its second field
    uint64_t bytes = 0;
};

struct StreamState {
    uint32_t key = 0;
    bool video = false;
    FrameLengthFn frameLength = nullptr;  // audio whose frames can be walked by their headers
    size_t headerSize = 0;
    std::unique_ptr<CDecoderBuffer> buffer;
    bool started = false;
    Unit unit;
    uint64_t lastPack = 0;  // the stream's previous pack and its SCR
    int64_t lastScr = 0;
    // Video start-code scan.
    uint32_t reg = 0xFFFFFFFF;
    bool hasPicture = false;
    int codingTypeIn = 0;  // bytes until the one holding picture_coding_type
    int extensionByte = 0;  // position in a picture's extension while it may be its coding extension
    bool fieldOpen = false;  // the last picture was a first field
    bool intraFieldOpen = false;  // ... of its VOBU's first I frame
    // Frame walk: the next frame's header bytes, kept until the header is whole.
    std::vector<uint8_t> header;
    uint64_t untilFrame = 0;
    bool walkLost = false;
};

// One PES packet as parsed.
struct PesPacket {
    uint8_t id = 0;
    uint8_t sub = 0;
    bool hasPts = false;
    bool hasDts = false;
    int64_t pts = 0;  // 27 MHz
    int64_t dts = 0;
    int frames = 0;     // private stream 1: units starting in the packet
    int firstUnit = 0;  // private stream 1: payload offset of the first
    std::span<const uint8_t> payload;
};

// Walks a packet's payload, handing each stretch of bytes to the unit it belongs to.
struct PayloadCursor {
    size_t done = 0;
    bool stampUsed = false;
};

class CVobChecker {
public:
    explicit CVobChecker(const Options& options) : m_options(options) {}

    void CheckPack(std::span<const uint8_t> pack);
    Report Finish();

private:
    void Fail(const std::string& message) { m_report.violations.push_back({m_nPack, message}); }
    bool CheckPackHeader(ByteReader& r);
    void CheckPacket(ByteReader& r, bool& sawSystemHeader, bool& sawRdi, bool& sawPes);
    void SystemHeader(ByteReader body);
    void Rdi(ByteReader body, bool sawSystemHeader);
    bool ParsePes(uint8_t id, ByteReader body, PesPacket& pes);
    void Pes(const PesPacket& pes);
    StreamState& Stream(uint32_t key, uint8_t id);
    size_t ScanVideo(StreamState& s, const PesPacket& pes, PayloadCursor& c);
    static void PictureCodingExtension(StreamState& s, uint8_t b);
    size_t WalkFrames(StreamState& s, const PesPacket& pes, PayloadCursor& c, size_t& firstStart);
    void StartUnitAt(StreamState& s, const PesPacket& pes, PayloadCursor& c, size_t offset);
    void EndUnit(StreamState& s, bool endsInThisPack);
    void Push(StreamState& s, uint64_t bytes);

    const Options& m_options;
    Report m_report;
    uint64_t m_nPack = 0;
    int64_t m_nScr = 0;
    bool m_bExpectVobuVideo = false;
    std::vector<bool> m_vobuHasIntra;
    std::map<uint8_t, uint32_t> m_bounds{{0xE0, 232 * 1024}, {0xC0, 4096}, {0xBD, 58 * 1024}};
    std::map<uint32_t, StreamState> m_streams;
};

void CVobChecker::CheckPack(std::span<const uint8_t> pack)
{
    ByteReader r(pack);
    bool sawSystemHeader = false, sawRdi = false, sawPes = false;
    const bool expectVideo = m_bExpectVobuVideo;
    try {
        if (CheckPackHeader(r))
            while (r.remaining())
                CheckPacket(r, sawSystemHeader, sawRdi, sawPes);
    } catch (const CWin32Exception&) {
        Fail("a packet runs past the end of its pack");
    }
    if (expectVideo && m_bExpectVobuVideo) {
        Fail("the pack after an RDI pack does not start the VOBU's video");
        m_bExpectVobuVideo = false;
    }
    if (sawRdi && sawPes)
        Fail("an RDI pack also carries a PES packet");
    ++m_nPack;
}

bool CVobChecker::CheckPackHeader(ByteReader& r)
{
    if (r.u32() != 0x000001BA || !Ps::IsScrField(r.bytes(6).data())) {
        Fail("no MPEG-2 pack header");
        return false;
    }
    r.seek(4);
    const int64_t scr = Ps::LoadScr(r.bytes(6).data());
    const uint32_t rate = r.u24();
    if ((rate & 3) != 3 || rate >> 2 != Ps::kMuxRate)
        Fail("program_mux_rate is not 25200");
    const uint8_t stuffing = r.u8() & 0x07;
    for (uint8_t i = 0; i < stuffing; ++i)
        if (r.u8() != 0xFF)
            Fail("a pack stuffing byte is not 0xFF");
    if (m_nPack == 0 && scr != 0)
        Fail("the first SCR is not 0");
    if (m_nPack > 0 && scr < m_nScr)
        Fail("SCR decreases");
    else if (m_nPack > 0 && scr - m_nScr < kMinScrStep)
        Fail("SCR advances less than one pack at the mux rate");
    m_nScr = scr;
    for (auto& [key, s] : m_streams)
        s.buffer->drain(scr);
    return true;
}

void CVobChecker::CheckPacket(ByteReader& r, bool& sawSystemHeader, bool& sawRdi, bool& sawPes)
{
    if (r.remaining() < Ps::kPesLengthEnd || r.u24() != 0x000001) {
        Fail("packets do not fill the pack");
        r.skip(r.remaining());
        return;
    }
    const uint8_t id = r.u8();
    ByteReader body = r.sub(r.u16());
    if (id == Ps::kSystemHeader) {
        sawSystemHeader = true;
        SystemHeader(body);
    } else if (id == Ps::kPrivateStream2) {
        sawRdi = true;
        Rdi(body, sawSystemHeader);
    } else if (IsVideoId(id) || IsMpegAudioId(id) || id == Ps::kPrivateStream1) {
        sawPes = true;
        PesPacket pes;
        if (ParsePes(id, body, pes))
            Pes(pes);
    } else if (id != Ps::kPaddingStream) {
        Fail("an unexpected stream id");
    }
}

void CVobChecker::SystemHeader(ByteReader body)
{
    body.skip(6);
    while (body.remaining() >= 3) {
        const uint8_t id = body.u8();
        const uint16_t v = body.u16();
        m_bounds[id] = (v & 0x1FFFu) * ((v & 0x2000) ? 1024u : 128u);
    }
}

void CVobChecker::Rdi(ByteReader body, bool sawSystemHeader)
{
    if (body.size() < Ps::Rdi::kDataSize || body.peek() != Ps::kRdiSubStream) {
        Fail("a private stream 2 packet that is no RDI packet");
        return;
    }
    if (!sawSystemHeader)
        Fail("an RDI pack without a system header");
    if (!m_report.vobus.empty())
        m_report.vobus.back().packs = static_cast<uint32_t>(m_nPack - m_report.vobus.back().firstPack);
    VobuInfo vobu;
    vobu.firstPack = static_cast<uint32_t>(m_nPack);
    body.skip(Ps::Rdi::kStartPtm);
    vobu.rdiStartPtm = static_cast<int64_t>(body.ptm());
    m_report.vobus.push_back(vobu);
    m_vobuHasIntra.push_back(false);
    m_bExpectVobuVideo = true;
}

bool CVobChecker::ParsePes(uint8_t id, ByteReader body, PesPacket& pes)
{
    pes.id = id;
    const uint8_t flags1 = body.u8();
    const uint8_t flags2 = body.u8();
    ByteReader header = body.sub(body.u8());
    if ((flags1 & 0xC0) != 0x80) {
        Fail("a PES header without the MPEG-2 marker bits");
        return false;
    }
    const uint8_t stamps = flags2 >> 6;
    if (stamps == 1) {
        Fail("a DTS without a PTS");
        return false;
    }
    auto readStamp = [&](uint8_t prefix, int64_t& out) {
        const uint8_t* p = header.bytes(Ps::kTimeStampSize).data();
        if (p[0] >> 4 != prefix || !(p[0] & 1) || !(p[2] & 1) || !(p[4] & 1))
            Fail("a time stamp with a wrong prefix or marker bits");
        out = Ps::LoadTimeStamp(p) * 300;
    };
    if (stamps >= 2) {
        pes.hasPts = true;
        readStamp(stamps == 3 ? Ps::kPtsWithDtsPrefix : Ps::kPtsOnlyPrefix, pes.pts);
    }
    if (stamps == 3) {
        pes.hasDts = true;
        readStamp(Ps::kDtsPrefix, pes.dts);
    }
    if (id == Ps::kPrivateStream1) {
        pes.sub = body.u8();
        if (!IsLpcmSub(pes.sub) && !IsAc3Sub(pes.sub)) {
            Fail("a private stream 1 sub-stream that is neither AC-3 nor LPCM");
            return false;
        }
        pes.frames = body.u8();
        const uint16_t pointer = body.u16();
        const size_t afterPointer = IsLpcmSub(pes.sub) ? 3 : 0;
        body.skip(afterPointer);
        if (pes.frames > 0) {
            if (pointer < afterPointer + 1 || pointer - afterPointer - 1 >= body.remaining()) {
                Fail("the first-unit pointer lies outside the packet");
                return false;
            }
            pes.firstUnit = static_cast<int>(pointer - afterPointer - 1);
        } else if (pointer != 0) {
            Fail("a first-unit pointer in a packet where no unit starts");
        }
        if ((pes.frames > 0) != pes.hasPts)
            Fail(pes.hasPts ? "a time stamp in a packet where no unit starts"
                            : "units start in a packet without a time stamp");
    }
    pes.payload = body.bytes(body.remaining());
    return true;
}

StreamState& CVobChecker::Stream(uint32_t key, uint8_t id)
{
    auto [it, added] = m_streams.try_emplace(key);
    StreamState& s = it->second;
    if (added) {
        s.key = key;
        s.video = IsVideoId(id);
        if (IsMpegAudioId(id)) {
            s.frameLength = &MpegAudioFrameLength;
            s.headerSize = 4;
        } else if (key > 0xFF && IsAc3Sub(static_cast<uint8_t>(key))) {
            s.frameLength = &Ac3FrameLength;
            s.headerSize = 5;
        }
        const auto named = m_options.bufferSizes.find(key);
        const auto bound = m_bounds.find(id);
        const uint32_t size = named != m_options.bufferSizes.end() ? named->second
                              : bound != m_bounds.end()              ? bound->second
                                                                     : 4096;
        s.buffer = std::make_unique<CDecoderBuffer>(size);
    }
    return s;
}

void CVobChecker::Pes(const PesPacket& pes)
{
    const uint32_t key = pes.id == Ps::kPrivateStream1 ? PrivateKey(pes.sub) : pes.id;
    StreamState& s = Stream(key, pes.id);
    PayloadCursor c;
    size_t starts = 0;
    if (s.video)
        starts = ScanVideo(s, pes, c);
    else if (s.frameLength) {
        size_t first = 0;
        starts = WalkFrames(s, pes, c, first);
        if (pes.id == Ps::kPrivateStream1 &&
            (static_cast<size_t>(pes.frames) != starts || (starts && first != static_cast<size_t>(pes.firstUnit))))
            Fail("the frame count or first-unit pointer of a packet disagrees with its frames");
    } else if (pes.frames > 0) {
        // The packet's other units are counted with its first: only the first has a known offset.
        StartUnitAt(s, pes, c, static_cast<size_t>(pes.firstUnit));
        starts = 1;
    }
    Push(s, pes.payload.size() - c.done);

    if (m_bExpectVobuVideo) {
        if (!s.video || !pes.hasPts || c.done != 0 || starts == 0)
            Fail("the pack after an RDI pack does not start the VOBU's video");
        m_bExpectVobuVideo = false;
    }
    if (s.video && starts > 1)
        Fail("a video packet holds more than one picture start");
    if ((s.video || s.frameLength) && pes.hasPts && starts == 0)
        Fail("a time stamp in a packet where no unit starts");
    if ((s.video || s.frameLength) && !pes.hasPts && starts > 0)
        Fail("a unit starts in a packet without a time stamp");
    if (s.buffer->overflowed())
        Fail("the decoder buffer of stream " + std::to_string(key) + " overflows");
    s.lastPack = m_nPack;
    s.lastScr = m_nScr;
}

size_t CVobChecker::ScanVideo(StreamState& s, const PesPacket& pes, PayloadCursor& c)
{
    size_t starts = 0;
    if (!s.started) {
        StartUnitAt(s, pes, c, 0);
        ++starts;
    }
    const std::span<const uint8_t> payload = pes.payload;
    for (size_t i = 0; i < payload.size(); ++i) {
        const uint8_t b = payload[i];
        if (s.codingTypeIn > 0 && --s.codingTypeIn == 0 && (b >> 3 & 7) == 1 && s.unit.vobu < m_vobuHasIntra.size() &&
            !m_vobuHasIntra[s.unit.vobu]) {
            m_vobuHasIntra[s.unit.vobu] = true;
            s.unit.firstIntra = true;
        }
        if (s.extensionByte > 0)
            PictureCodingExtension(s, b);
        s.reg = s.reg << 8 | b;
        if ((s.reg & 0xFFFFFF00) != 0x00000100)
            continue;
        if (b == 0xB5 && s.hasPicture)
            s.extensionByte = 1;
        // A unit runs from the headers before its picture to the headers of the next.
        if ((b == 0xB3 || b == 0xB8 || b == 0x00) && s.hasPicture) {
            s.hasPicture = false;
            StartUnitAt(s, pes, c, i >= 3 ? i - 3 : 0);
            ++starts;
        }
        if (b == 0x00) {
            s.hasPicture = true;
            s.codingTypeIn = 2;  // temporal_reference, then the byte with picture_coding_type
        }
    }
    if (m_options.keepVideo)
        m_report.video.insert(m_report.video.end(), payload.begin(), payload.end());
    return starts;
}

size_t CVobChecker::WalkFrames(StreamState& s, const PesPacket& pes, PayloadCursor& c, size_t& firstStart)
{
    size_t starts = 0;
    size_t at = 0;
    const std::span<const uint8_t> payload = pes.payload;
    while (!s.walkLost && at < payload.size()) {
        if (s.untilFrame > 0) {
            const size_t skip = static_cast<size_t>(std::min<uint64_t>(s.untilFrame, payload.size() - at));
            s.untilFrame -= skip;
            at += skip;
            continue;
        }
        const size_t headerStart = at;
        const size_t have = s.header.size();
        const size_t take = std::min<size_t>(s.headerSize - have, payload.size() - at);
        s.header.insert(s.header.end(), payload.begin() + static_cast<std::ptrdiff_t>(at),
                        payload.begin() + static_cast<std::ptrdiff_t>(at + take));
        at += take;
        if (have == 0) {
            if (starts++ == 0)
                firstStart = headerStart;
            StartUnitAt(s, pes, c, headerStart);
        }
        if (s.header.size() < s.headerSize)
            break;
        const uint32_t length = s.frameLength(s.header.data());
        s.header.clear();
        if (length < s.headerSize) {
            Fail("no audio frame header where a frame should start");
            s.walkLost = true;
            break;
        }
        s.untilFrame = length - s.headerSize;
    }
    return starts;
}

void CVobChecker::PictureCodingExtension(StreamState& s, uint8_t b)
{
    // extension_start_code_identifier 8 in the first byte, picture_structure in the third.
    constexpr uint8_t kPictureCoding = 8, kFramePicture = 3;
    if (s.extensionByte == 1 && b >> 4 != kPictureCoding) {
        s.extensionByte = 0;
        return;
    }
    if (s.extensionByte++ < 3)
        return;
    s.extensionByte = 0;
    const bool field = (b & 3) != kFramePicture;
    const bool secondField = field && s.fieldOpen;
    s.fieldOpen = field && !secondField;
    // A field-coded I frame ends with its second field: the first reference size covers both.
    if (s.unit.pairsIntra && !secondField)
        s.unit.firstIntra = false;
    s.intraFieldOpen = s.unit.firstIntra && s.fieldOpen;
}

void CVobChecker::StartUnitAt(StreamState& s, const PesPacket& pes, PayloadCursor& c, size_t offset)
{
    Push(s, offset - c.done);
    c.done = offset;
    if (s.started)
        EndUnit(s, offset > 0);
    s.started = true;
    const int64_t before = s.unit.removal;
    s.unit = Unit{};
    s.unit.stamped = !c.stampUsed && pes.hasPts;
    c.stampUsed = true;
    // A unit without its own time stamps is counted as leaving with the unit before.
    s.unit.removal = !s.unit.stamped ? before : s.video && pes.hasDts ? pes.dts : pes.pts;
    if (s.video && std::exchange(s.intraFieldOpen, false))
        s.unit.firstIntra = s.unit.pairsIntra = true;
    if (s.video && !m_report.vobus.empty()) {
        s.unit.vobu = m_report.vobus.size() - 1;
        if (s.unit.stamped) {
            VobuInfo& vobu = m_report.vobus.back();
            vobu.startPts = vobu.startPts < 0 ? pes.pts : std::min(vobu.startPts, pes.pts);
            m_report.minVideoPts = m_report.minVideoPts < 0 ? pes.pts : std::min(m_report.minVideoPts, pes.pts);
            m_report.maxVideoPts = std::max(m_report.maxVideoPts, pes.pts);
        }
    }
}

void CVobChecker::EndUnit(StreamState& s, bool endsInThisPack)
{
    const uint64_t lastPack = endsInThisPack ? m_nPack : s.lastPack;
    const int64_t arrival = (endsInThisPack ? m_nScr : s.lastScr) + kPackTicks;
    if ((s.video || s.frameLength) && s.unit.stamped && arrival > s.unit.removal + kStampTolerance)
        m_report.violations.push_back({lastPack, "a unit of stream " + std::to_string(s.key) +
                                                     " is complete only after it leaves its buffer"});
    if (s.unit.firstIntra) {
        VobuInfo& vobu = m_report.vobus[s.unit.vobu];
        vobu.firstIntraEnd = static_cast<uint8_t>(std::min<uint64_t>(lastPack - vobu.firstPack + 1, 255));
    }
    m_report.streams[s.key].unitSizes.push_back(s.unit.bytes);
}

void CVobChecker::Push(StreamState& s, uint64_t bytes)
{
    if (bytes == 0)
        return;
    s.buffer->push(static_cast<uint32_t>(bytes), s.unit.removal);
    s.unit.bytes += bytes;
    m_report.streams[s.key].bytes += bytes;
}

Report CVobChecker::Finish()
{
    for (auto& [key, s] : m_streams)
        if (s.started)
            EndUnit(s, false);  // the last unit ends in the stream's last pack
    if (!m_report.vobus.empty())
        m_report.vobus.back().packs = static_cast<uint32_t>(m_nPack - m_report.vobus.back().firstPack);
    for (const VobuInfo& vobu : m_report.vobus)
        if (vobu.startPts >= 0 && vobu.rdiStartPtm != vobu.startPts)
            m_report.violations.push_back({vobu.firstPack, "VOBU_S_PTM differs from the VOBU's first picture time"});
    m_report.packs = m_nPack;
    return std::move(m_report);
}

}  // namespace

Report CheckVob(std::span<const uint8_t> bytes, const Options& options)
{
    CVobChecker checker(options);
    for (size_t at = 0; at + Ps::kPackSize <= bytes.size(); at += Ps::kPackSize)
        checker.CheckPack(bytes.subspan(at, Ps::kPackSize));
    Report report = checker.Finish();
    CheckVobuPolicy(bytes, report);
    if (bytes.size() % Ps::kPackSize)
        report.violations.push_back({report.packs, "the stream does not end on a whole pack"});
    return report;
}

std::string Report::Describe() const
{
    std::ostringstream text;
    for (const Violation& v : violations)
        text << "pack " << v.pack << ": " << v.message << "\n";
    for (const Violation& v : notes)
        text << "pack " << v.pack << ": note: " << v.message << "\n";
    return text.str();
}

}  // namespace VroCheck

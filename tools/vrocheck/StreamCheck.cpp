// The check of one VOB's packs, one pack at a time.
#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <utility>

#include "PackFields.h"
#include "PackReader.h"
#include "PrefixSearch.h"
#include "StdBuffer.h"
#include "VobCheck.h"
#include "VobuPolicy.h"
#include "VroCheck.h"
#include "format/ByteReader.h"
#include "platform/Win32Exception.h"

namespace VroCheck {
namespace {

constexpr int64_t kMinScrStep = Ps::kPackSize * Ps::kClock / Ps::kBytesPerSecond;  // one pack, rounded down
constexpr uint32_t kDefaultBuffer = 4096;  // a stream that no system header names
// Private stream 1's bound covers all its sub-streams; one AC-3 or LPCM sub-stream is decoded
// from an audio decoder's buffer, no larger than MPEG audio's.
constexpr uint32_t kSubStreamBuffer = 4096;

bool IsVideoId(uint8_t id) { return (id & 0xF0) == 0xE0; }
bool IsMpegAudioId(uint8_t id) { return id >= 0xC0 && id <= 0xDF; }
bool IsLpcmSub(uint8_t sub) { return (sub & 0xF8) == 0xA0; }
bool IsAc3Sub(uint8_t sub) { return (sub & 0xF8) == 0x80; }

// One audio frame as its header describes it; length 0 when the bytes are no header.
struct Frame {
    uint32_t length = 0;
    uint32_t samples = 0;
    uint32_t rate = 0;  // Hz
};

Frame MpegAudioFrame(const uint8_t* h)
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
        return {};
    const int version = h[1] >> 3 & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = 4 - (h[1] >> 1 & 3);
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = h[2] >> 2 & 3;
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return {};
    const bool mpeg1 = version == 3;
    const int row = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
    Frame f;
    f.rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const uint32_t bitsPerSecond = kKbps[row][bitrateIndex] * 1000u;
    const uint32_t padding = h[2] >> 1 & 1;
    if (layer == 1) {
        f.length = (12 * bitsPerSecond / f.rate + padding) * 4;
        f.samples = 384;
    } else {
        const bool half = layer == 3 && !mpeg1;
        f.length = (half ? 72 : 144) * bitsPerSecond / f.rate + padding;
        f.samples = half ? 576 : 1152;
    }
    return f;
}

// From the first 5 bytes (sync word, CRC, fscod and frmsizecod).
Frame Ac3Frame(const uint8_t* h)
{
    static constexpr uint16_t kKbps[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160,
                                           192, 224, 256, 320, 384, 448, 512, 576, 640};
    static constexpr uint32_t kRates[3] = {48000, 44100, 32000};
    const int rate = h[4] >> 6;
    const int code = h[4] & 0x3F;
    if (h[0] != 0x0B || h[1] != 0x77 || rate == 3 || code > 37)
        return {};
    const uint32_t kbps = kKbps[code / 2];
    // 16-bit words per frame: 48 kHz 2 per kbit/s, 32 kHz 3, 44.1 kHz 320/147 with one word of
    // padding in the odd codes.
    const uint32_t words = rate == 0 ? 2 * kbps : rate == 2 ? 3 * kbps : kbps * 320 / 147 + (code & 1);
    return {2 * words, 1536, kRates[rate]};
}

// An LPCM frame (1/600 s at 48 and 96 kHz: 80 or 160 sample periods) from the format byte of
// its packet: quantisation 2 bits, sampling frequency 2, reserved 1, channels - 1 3.
Frame LpcmFrame(uint8_t format)
{
    static constexpr uint32_t kBits[3] = {16, 20, 24};
    static constexpr uint32_t kRates[4] = {48000, 96000, 44100, 32000};
    if (format >> 6 == 3)
        return {};
    Frame f;
    f.rate = kRates[format >> 4 & 3];
    f.samples = f.rate == 96000 ? 160 : 80;
    f.length = f.samples * ((format & 7u) + 1) * kBits[format >> 6] / 8;
    return f;
}

// A header byte awaited `ahead` bytes from this payload's start: returned when the payload holds
// it; otherwise the distance is carried to the next payload.
std::optional<uint8_t> Awaited(int64_t& ahead, std::span<const uint8_t> payload)
{
    if (ahead < 0)
        return std::nullopt;
    const auto size = static_cast<int64_t>(payload.size());
    if (ahead >= size) {
        ahead -= size;
        return std::nullopt;
    }
    return payload[static_cast<size_t>(std::exchange(ahead, -1))];
}

enum class Kind { Video, MpegAudio, Ac3, Lpcm };

// The access unit of a stream whose bytes arrive now.
struct Unit {
    bool checked = false;  // its decoding time is known: its own time stamps, or its audio frame's place
    size_t vobu = SIZE_MAX;
    bool firstIntra = false;  // the first I frame of its VOBU (or its second field)
    bool pairsIntra = false;  // counted with the I field before it, as its second field
    uint64_t lastPack = 0;    // holding its last byte so far
};

struct StreamState {
    uint32_t key = 0;
    Kind kind = Kind::Video;
    StreamInfo* info = nullptr;
    CStdBuffer buffer;
    bool sizeNamed = false;  // by the options
    bool sizeInPes = false;  // by a P-STD field of its packets
    bool started = false;
    Unit unit;
    // Video start-code scan: the last four bytes, and where picture_coding_type lies ahead.
    uint32_t reg = 0xFFFFFFFF;
    bool hasPicture = false;
    // Header bytes of the current picture that lie ahead of the scan, as distances from the next
    // payload's start; -1 when none is awaited.
    int64_t codingTypeAhead = -1;
    int64_t extensionAhead = -1;  // the first byte of an extension after the picture header
    int64_t structureAhead = -1;  // picture_structure, in a picture coding extension
    bool fieldOpen = false;       // the last picture was a first field
    bool intraFieldOpen = false;  // ... of its VOBU's first I frame
    // Audio frame walk: the next frame's header bytes, kept until the header is whole.
    size_t headerSize = 0;
    uint8_t header[5] = {};
    size_t headerHave = 0;
    uint64_t untilFrame = 0;
    bool walkLost = false;
    Frame lpcm;  // the current packet's frame
    // Decoding times of audio frames without their own time stamps: the last stamped frame's
    // and the samples since it.
    int64_t stampTime = CStdBuffer::kAtOnce;
    uint64_t samplesSince = 0;
    uint32_t sinceRate = 0;

    bool IsVideo() const { return kind == Kind::Video; }
    bool IsPrivate() const { return kind == Kind::Ac3 || kind == Kind::Lpcm; }
};

// One PES packet as parsed.
struct PesPacket {
    uint8_t id = 0;
    uint8_t sub = 0;
    bool scrambled = false;
    bool hasPts = false;
    bool hasDts = false;
    int64_t pts = 0;  // 27 MHz
    int64_t dts = 0;
    uint32_t stdBuffer = 0;  // its P-STD buffer field, 0 when none
    int frames = 0;          // private stream 1: units starting in the packet
    int firstUnit = 0;       // private stream 1: payload offset of the first
    uint8_t lpcmFormat = 0;
    std::span<const uint8_t> payload;
};

// Walks a packet's payload, handing each stretch of bytes to the unit it belongs to.
struct PayloadCursor {
    size_t done = 0;
    size_t lastStart = 0;  // of the last unit that starts in the packet
    bool stampUsed = false;
    uint64_t peak = 0;  // the stream buffer's fullness at its highest while the bytes entered
};

std::string Seconds(int64_t ticks)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f s", static_cast<double>(ticks) / Ps::kClock);
    return text;
}

class CVobChecker {
public:
    explicit CVobChecker(const Options& options) : m_options(options) {}

    void CheckPack(std::span<const uint8_t> pack);
    // `vobus`: the VOBUs the policy's own reading found.
    Report Finish(std::span<const VobuTimes> vobus);

private:
    void Fail(std::string message) { m_report.Violate(m_nPack, std::move(message)); }
    bool CheckPackHeader(ByteReader& r);
    void CheckPacket(ByteReader& r, bool& sawSystemHeader, bool& sawRdi, bool& sawPes);
    void SystemHeader(ByteReader body);
    void Rdi(ByteReader body, bool sawSystemHeader);
    bool ParsePes(uint8_t id, ByteReader body, PesPacket& pes);
    void Pes(const PesPacket& pes);
    void Scrambled(const PesPacket& pes);
    void ExpectVobuVideo(bool starts);
    StreamState& Stream(uint32_t key, uint8_t id);
    uint32_t BufferSize(const StreamState& s, uint8_t id) const;
    size_t ScanVideo(StreamState& s, const PesPacket& pes, PayloadCursor& c);
    void StartCode(StreamState& s, const PesPacket& pes, PayloadCursor& c, size_t at, size_t& starts);
    void CodingType(StreamState& s, uint8_t byte);
    static void ExtensionStart(StreamState& s, uint8_t byte);
    static void PictureStructure(StreamState& s, uint8_t byte);
    size_t WalkFrames(StreamState& s, const PesPacket& pes, PayloadCursor& c, size_t& firstStart);
    void FrameHeader(StreamState& s, const Frame& frame);
    void StartUnitAt(StreamState& s, const PesPacket& pes, PayloadCursor& c, size_t offset);
    int64_t RemovalOf(StreamState& s, const PesPacket& pes, bool stamped);
    void EndUnit(StreamState& s);
    void Arrive(StreamState& s, const PesPacket& pes, PayloadCursor& c, size_t upto);

    const Options& m_options;
    Report m_report;
    std::span<const uint8_t> m_pack;
    uint64_t m_nPack = 0;
    int64_t m_nScr = 0;
    CPackClock m_clock;
    bool m_bExpectVobuVideo = false;
    std::vector<bool> m_vobuHasIntra;
    std::map<uint8_t, uint32_t> m_bounds{{0xE0, 232 * 1024}, {0xC0, 4096}, {0xBD, 58 * 1024}};
    std::map<uint32_t, StreamState> m_streams;
    std::bitset<256> m_scrambledIds;  // streams whose packets were scrambled: their contents are unknown
    uint64_t m_nFirstScrambled = 0;
};

void CVobChecker::CheckPack(std::span<const uint8_t> pack)
{
    m_pack = pack;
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
    // The bytes arrive at the rate the pack names; a rate of 0 is replayed at the format's.
    m_clock = CPackClock(scr, rate >> 2 ? rate >> 2 : Ps::kMuxRate);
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
    for (auto& [key, s] : m_streams)
        if (!s.sizeNamed && !s.sizeInPes)
            s.buffer.SetSize(BufferSize(s, key > 0xFF ? Ps::kPrivateStream1 : static_cast<uint8_t>(key)));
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
    pes.scrambled = (flags1 & 0x30) != 0;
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
    // ESCR, ES rate, trick mode, copy information and CRC come before the extension.
    static constexpr size_t kOptionalSizes[5] = {6, 3, 1, 1, 2};
    for (int bit = 0; bit < 5; ++bit)
        if (flags2 & (0x20 >> bit))
            header.skip(kOptionalSizes[bit]);
    if (flags2 & 0x01) {
        const uint8_t extension = header.u8();
        if (extension & 0x80)
            header.skip(16);  // PES private data
        if (extension & 0x40)
            header.skip(header.u8());  // pack header field
        if (extension & 0x20)
            header.skip(2);  // program packet sequence counter
        if (extension & 0x10) {
            const uint16_t v = header.u16();
            pes.stdBuffer = (v & 0x1FFFu) * ((v & 0x2000) ? 1024u : 128u);
        }
    }
    if (pes.scrambled)
        return true;  // what follows the header cannot be read
    if (id == Ps::kPrivateStream1) {
        pes.sub = body.u8();
        if (!IsLpcmSub(pes.sub) && !IsAc3Sub(pes.sub)) {
            Fail("a private stream 1 sub-stream that is neither AC-3 nor LPCM");
            return false;
        }
        pes.frames = body.u8();
        const uint16_t pointer = body.u16();
        const size_t afterPointer = IsLpcmSub(pes.sub) ? 3 : 0;
        if (afterPointer)
            pes.lpcmFormat = body.peek(1);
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

uint32_t CVobChecker::BufferSize(const StreamState& s, uint8_t id) const
{
    const auto named = m_options.bufferSizes.find(s.key);
    if (named != m_options.bufferSizes.end())
        return named->second;
    const auto bound = m_bounds.find(id);
    const uint32_t size = bound != m_bounds.end() ? bound->second : kDefaultBuffer;
    return s.IsPrivate() ? std::min(size, kSubStreamBuffer) : size;
}

StreamState& CVobChecker::Stream(uint32_t key, uint8_t id)
{
    auto [it, added] = m_streams.try_emplace(key);
    StreamState& s = it->second;
    if (added) {
        s.key = key;
        s.info = &m_report.streams[key];
        if (IsVideoId(id)) {
            s.kind = Kind::Video;
        } else if (IsMpegAudioId(id)) {
            s.kind = Kind::MpegAudio;
            s.headerSize = 4;
        } else if (IsAc3Sub(static_cast<uint8_t>(key))) {
            s.kind = Kind::Ac3;
            s.headerSize = 5;
        } else {
            s.kind = Kind::Lpcm;
        }
        s.sizeNamed = m_options.bufferSizes.count(key) > 0;
        s.buffer.SetSize(BufferSize(s, id));
    }
    return s;
}

void CVobChecker::ExpectVobuVideo(bool starts)
{
    if (!m_bExpectVobuVideo)
        return;
    if (!starts)
        Fail("the pack after an RDI pack does not start the VOBU's video");
    m_bExpectVobuVideo = false;
}

void CVobChecker::Scrambled(const PesPacket& pes)
{
    if (m_report.scrambledPacks.empty())
        m_nFirstScrambled = m_nPack;
    ++m_report.scrambledPacks[pes.id];
    m_scrambledIds.set(pes.id);
    // Its headers are clear: a VOBU's first video packet still shows its time stamps.
    ExpectVobuVideo(IsVideoId(pes.id) && pes.hasPts);
}

void CVobChecker::Pes(const PesPacket& pes)
{
    if (pes.scrambled || m_scrambledIds.test(pes.id)) {
        // Once a stream's packets are scrambled, its units and buffer can no longer be followed.
        if (pes.scrambled)
            Scrambled(pes);
        else
            ExpectVobuVideo(IsVideoId(pes.id) && pes.hasPts);
        return;
    }
    const uint32_t key = pes.id == Ps::kPrivateStream1 ? PrivateKey(pes.sub) : pes.id;
    StreamState& s = Stream(key, pes.id);
    if (pes.stdBuffer && !s.sizeNamed) {
        s.buffer.SetSize(pes.stdBuffer);
        s.sizeInPes = true;
    }
    if (s.kind == Kind::Lpcm)
        s.lpcm = LpcmFrame(pes.lpcmFormat);
    PayloadCursor c;
    size_t starts = 0;
    if (s.IsVideo()) {
        starts = ScanVideo(s, pes, c);
    } else {
        size_t first = 0;
        starts = WalkFrames(s, pes, c, first);
        if (s.IsPrivate() &&
            (static_cast<size_t>(pes.frames) != starts || (starts && first != static_cast<size_t>(pes.firstUnit))))
            Fail("the frame count or first-unit pointer of a packet disagrees with its frames");
    }
    Arrive(s, pes, c, pes.payload.size());

    ExpectVobuVideo(s.IsVideo() && pes.hasPts && c.lastStart == 0 && starts > 0);
    if (s.IsVideo() && starts > 1)
        Fail("a video packet holds more than one picture start");
    if (pes.hasPts && starts == 0)
        Fail("a time stamp in a packet where no unit starts");
    if (!pes.hasPts && starts > 0)
        Fail("a unit starts in a packet without a time stamp");
    if (c.peak > s.buffer.Size())
        Fail("the decoder buffer of stream " + std::to_string(key) + " overflows: " + std::to_string(c.peak) +
             " bytes in " + std::to_string(s.buffer.Size()) + ", " + std::to_string(c.peak - s.buffer.Size()) +
             " too many");
}

size_t CVobChecker::ScanVideo(StreamState& s, const PesPacket& pes, PayloadCursor& c)
{
    size_t starts = 0;
    if (!s.started) {
        StartUnitAt(s, pes, c, 0);
        ++starts;
    }
    const uint8_t* p = pes.payload.data();
    const size_t n = pes.payload.size();
    // Header bytes of a picture whose start code lay in an earlier packet, in their order.
    if (const auto b = Awaited(s.codingTypeAhead, pes.payload))
        CodingType(s, *b);
    if (const auto b = Awaited(s.extensionAhead, pes.payload))
        ExtensionStart(s, *b);
    if (const auto b = Awaited(s.structureAhead, pes.payload))
        PictureStructure(s, *b);
    // Start codes whose prefix began in an earlier packet, then those wholly in this one, found
    // by their 0x01 byte.
    for (size_t i = 0; i < std::min<size_t>(n, 3); ++i) {
        s.reg = s.reg << 8 | p[i];
        if ((s.reg & 0xFFFFFF00) == 0x00000100)
            StartCode(s, pes, c, i, starts);
    }
    for (size_t one = 2; n >= 4 && (one = NextPrefixEnd(p, one, n - 1)) < n - 1; ++one)
        StartCode(s, pes, c, one + 1, starts);
    if (n >= 4)
        s.reg = LoadBE32(p + n - 4);
    if (m_options.keepVideo)
        m_report.video.insert(m_report.video.end(), pes.payload.begin(), pes.payload.end());
    return starts;
}

// The start code whose code byte is payload byte `at`.
void CVobChecker::StartCode(StreamState& s, const PesPacket& pes, PayloadCursor& c, size_t at, size_t& starts)
{
    const uint8_t code = pes.payload[at];
    // A unit runs from the headers before its picture to the headers of the next.
    if ((code == 0xB3 || code == 0xB8 || code == 0x00) && s.hasPicture) {
        s.hasPicture = false;
        StartUnitAt(s, pes, c, std::max(c.done, at >= 3 ? at - 3 : 0));
        ++starts;
    }
    if (code == 0x00) {
        s.hasPicture = true;
        // temporal_reference, then the byte with picture_coding_type
        s.codingTypeAhead = static_cast<int64_t>(at + 2);
        if (const auto b = Awaited(s.codingTypeAhead, pes.payload))
            CodingType(s, *b);
    } else if (code == 0xB5 && s.hasPicture) {
        // extension_start_code_identifier in the extension's first byte, picture_structure in its third
        s.extensionAhead = static_cast<int64_t>(at + 1);
        s.structureAhead = static_cast<int64_t>(at + 3);
        if (const auto b = Awaited(s.extensionAhead, pes.payload))
            ExtensionStart(s, *b);
        if (const auto b = Awaited(s.structureAhead, pes.payload))
            PictureStructure(s, *b);
    }
}

void CVobChecker::CodingType(StreamState& s, uint8_t byte)
{
    if ((byte >> 3 & 7) == 1 && s.unit.vobu < m_vobuHasIntra.size() && !m_vobuHasIntra[s.unit.vobu]) {
        m_vobuHasIntra[s.unit.vobu] = true;
        s.unit.firstIntra = true;
    }
}

void CVobChecker::ExtensionStart(StreamState& s, uint8_t byte)
{
    constexpr uint8_t kPictureCoding = 8;
    if (byte >> 4 != kPictureCoding)
        s.structureAhead = -1;
}

void CVobChecker::PictureStructure(StreamState& s, uint8_t byte)
{
    constexpr uint8_t kFramePicture = 3;
    const bool field = (byte & 3) != kFramePicture;
    const bool secondField = field && s.fieldOpen;
    s.fieldOpen = field && !secondField;
    // A field-coded I frame ends with its second field: the first reference size covers both.
    if (s.unit.pairsIntra && !secondField)
        s.unit.firstIntra = false;
    s.intraFieldOpen = s.unit.firstIntra && s.fieldOpen;
}

size_t CVobChecker::WalkFrames(StreamState& s, const PesPacket& pes, PayloadCursor& c, size_t& firstStart)
{
    size_t starts = 0;
    const std::span<const uint8_t> payload = pes.payload;
    // A private stream's first frame is where its first packet's pointer says.
    size_t at = s.IsPrivate() && !s.started ? (pes.frames > 0 ? static_cast<size_t>(pes.firstUnit) : payload.size()) : 0;
    while (!s.walkLost && at < payload.size()) {
        if (s.untilFrame > 0) {
            const size_t skip = static_cast<size_t>(std::min<uint64_t>(s.untilFrame, payload.size() - at));
            s.untilFrame -= skip;
            at += skip;
            continue;
        }
        const size_t headerStart = at;
        const size_t have = s.headerHave;
        const size_t take = std::min<size_t>(s.headerSize - have, payload.size() - at);
        std::memcpy(s.header + have, payload.data() + at, take);
        s.headerHave += take;
        at += take;
        if (have == 0) {
            if (starts++ == 0)
                firstStart = headerStart;
            StartUnitAt(s, pes, c, headerStart);
        }
        if (s.headerHave < s.headerSize)
            break;
        s.headerHave = 0;
        const Frame frame = s.kind == Kind::MpegAudio ? MpegAudioFrame(s.header)
                            : s.kind == Kind::Ac3     ? Ac3Frame(s.header)
                                                      : s.lpcm;
        if (frame.length == 0 || frame.length < s.headerSize) {
            Fail(s.kind == Kind::Lpcm ? "an LPCM packet with a reserved quantisation"
                                      : "no audio frame header where a frame should start");
            s.walkLost = true;
            break;
        }
        FrameHeader(s, frame);
        s.untilFrame = frame.length - s.headerSize;
    }
    return starts;
}

// The current frame's samples count towards the decoding time of the frames after it.
void CVobChecker::FrameHeader(StreamState& s, const Frame& frame)
{
    if (frame.rate != s.sinceRate && s.stampTime != CStdBuffer::kAtOnce) {
        s.stampTime += static_cast<int64_t>(s.samplesSince * Ps::kClock / std::max<uint32_t>(s.sinceRate, 1));
        s.samplesSince = 0;
    }
    s.sinceRate = frame.rate;
    s.samplesSince += frame.samples;
}

int64_t CVobChecker::RemovalOf(StreamState& s, const PesPacket& pes, bool stamped)
{
    if (stamped) {
        s.stampTime = s.IsVideo() && pes.hasDts ? pes.dts : pes.pts;
        s.samplesSince = 0;
        return s.stampTime;
    }
    // A picture without time stamps is counted as leaving with the unit before; an audio frame
    // follows the frames before it.
    if (s.IsVideo() || s.stampTime == CStdBuffer::kAtOnce)
        return CStdBuffer::kAtOnce;
    return s.stampTime + static_cast<int64_t>(s.samplesSince * Ps::kClock / std::max<uint32_t>(s.sinceRate, 1));
}

void CVobChecker::StartUnitAt(StreamState& s, const PesPacket& pes, PayloadCursor& c, size_t offset)
{
    Arrive(s, pes, c, offset);
    c.lastStart = offset;
    if (s.started)
        EndUnit(s);
    s.started = true;
    s.unit = Unit{};
    const bool stamped = !c.stampUsed && pes.hasPts;
    c.stampUsed = true;
    const int64_t removal = RemovalOf(s, pes, stamped);
    s.unit.checked = removal != CStdBuffer::kAtOnce;
    s.unit.lastPack = m_nPack;
    s.buffer.StartUnit(removal);
    if (s.IsVideo() && std::exchange(s.intraFieldOpen, false))
        s.unit.firstIntra = s.unit.pairsIntra = true;
    if (s.IsVideo() && !m_report.vobus.empty()) {
        s.unit.vobu = m_report.vobus.size() - 1;
        if (stamped) {
            VobuInfo& vobu = m_report.vobus.back();
            vobu.startPts = vobu.startPts < 0 ? pes.pts : std::min(vobu.startPts, pes.pts);
            m_report.minVideoPts = m_report.minVideoPts < 0 ? pes.pts : std::min(m_report.minVideoPts, pes.pts);
            m_report.maxVideoPts = std::max(m_report.maxVideoPts, pes.pts);
        }
    }
}

void CVobChecker::EndUnit(StreamState& s)
{
    const UnitArrival arrival = s.buffer.EndUnit();
    if (s.unit.checked && arrival.late > 0)
        m_report.Violate(s.unit.lastPack,
                         "a unit of stream " + std::to_string(s.key) + " is complete only after it leaves its buffer: " +
                             std::to_string(arrival.late) + " of its " + std::to_string(arrival.bytes) +
                             " bytes arrive after its decoding time " + Seconds(arrival.removal) + ", the last " +
                             std::to_string((arrival.lastArrival - arrival.removal) / 27) + " us late");
    if (s.unit.firstIntra) {
        VobuInfo& vobu = m_report.vobus[s.unit.vobu];
        vobu.firstIntraEnd = static_cast<uint8_t>(std::min<uint64_t>(s.unit.lastPack - vobu.firstPack + 1, 255));
    }
    if (m_options.keepUnitSizes)
        s.info->unitSizes.push_back(arrival.bytes);
}

void CVobChecker::Arrive(StreamState& s, const PesPacket& pes, PayloadCursor& c, size_t upto)
{
    if (upto <= c.done)
        return;
    const size_t inPack = static_cast<size_t>(pes.payload.data() - m_pack.data());
    c.peak = std::max(c.peak, s.buffer.Arrive(m_clock, inPack + c.done, inPack + upto));
    s.info->bytes += upto - c.done;
    s.unit.lastPack = m_nPack;
    c.done = upto;
}

Report CVobChecker::Finish(std::span<const VobuTimes> vobus)
{
    for (auto& [key, s] : m_streams)
        if (s.started)
            EndUnit(s);  // the last unit ends in the stream's last pack
    if (!m_report.vobus.empty())
        m_report.vobus.back().packs = static_cast<uint32_t>(m_nPack - m_report.vobus.back().firstPack);
    for (const VobuInfo& vobu : m_report.vobus)
        if (vobu.startPts >= 0 && vobu.rdiStartPtm != vobu.startPts)
            m_report.Violate(vobu.firstPack, "VOBU_S_PTM differs from the VOBU's first picture time");
    if (!m_report.scrambledPacks.empty()) {
        uint64_t scrambled = 0;
        std::string streams;
        for (const auto& [id, count] : m_report.scrambledPacks) {
            scrambled += count;
            streams += (streams.empty() ? "stream " : ", stream ") + std::to_string(id) + ": " + std::to_string(count);
        }
        m_report.Violate(m_nFirstScrambled, "scrambled (copy-protected) packs: " + std::to_string(scrambled) + " of " +
                                                std::to_string(m_nPack) + " packs (" + streams +
                                                "); their contents are not checked");
    }
    CheckVobuPolicy(vobus, m_report);
    m_report.packs = m_nPack;
    return std::move(m_report);
}

}  // namespace

Report CheckVob(IPackReader& movie, uint64_t offset, uint64_t length, const Options& options,
                const std::function<PolicyReading()>& policy)
{
    const uint64_t whole = length / Ps::kPackSize * Ps::kPackSize;
    CVobChecker checker(options);
    const uint64_t done = ForEachPack(movie, offset, whole, std::max<size_t>(options.readSize, 1),
                                      [&](std::span<const uint8_t> pack, uint64_t) { checker.CheckPack(pack); });
    const PolicyReading reading = policy();
    Report report = checker.Finish(reading.vobus);
    if (const uint64_t read = std::min(done, reading.read); read < whole)
        report.Violate(report.packs, "the movie file cannot be read at byte " + std::to_string(offset + read));
    else if (length % Ps::kPackSize)
        report.Violate(report.packs, "the stream does not end on a whole pack");
    report.largestRead = movie.LargestHeld() + reading.largestRead;
    return report;
}

Report CheckVob(IPackReader& movie, uint64_t offset, uint64_t length, const Options& options)
{
    CPolicyReadings readings(movie, {{offset, length}}, options.readSize);
    return CheckVob(movie, offset, length, options, [&] { return readings.Take(0); });
}

Report CheckVob(std::span<const uint8_t> bytes, const Options& options)
{
    CMemoryPacks memory(bytes);
    return CheckVob(memory, 0, bytes.size(), options);
}

std::string Report::KindOf(const std::string& message)
{
    std::string kind = message;
    std::erase_if(kind, [](char ch) { return ch >= '0' && ch <= '9'; });
    return kind;
}

void Report::Violate(uint64_t pack, std::string message)
{
    if (++m_kinds[KindOf(message)] > kKeptPerKind)
        ++unlistedViolations;
    else
        violations.push_back({pack, std::move(message)});
}

void Report::AddViolations(const Report& part, uint64_t firstPack, const std::string& prefix)
{
    for (const Violation& v : part.violations)
        Violate(firstPack + v.pack, prefix + v.message);
    // The part listed the first kKeptPerKind of each kind; the rest it only counted.
    const std::string prefixKind = KindOf(prefix);
    for (const auto& [kind, count] : part.m_kinds) {
        const uint64_t unlisted = count - std::min<uint64_t>(count, kKeptPerKind);
        m_kinds[prefixKind + kind] += unlisted;
        unlistedViolations += unlisted;
    }
}

std::vector<Report::Kind> Report::Kinds() const
{
    std::vector<Kind> kinds;
    std::map<std::string, size_t> seen;  // kind: its index in `kinds`
    for (size_t i = 0; i < violations.size(); ++i) {
        const std::string kind = KindOf(violations[i].message);
        if (seen.emplace(kind, kinds.size()).second)
            kinds.push_back({i, m_kinds.at(kind)});
    }
    return kinds;
}

std::string Report::Describe() const
{
    std::ostringstream text;
    for (const Violation& v : violations)
        text << "pack " << v.pack << ": " << v.message << "\n";
    if (unlistedViolations)
        text << unlistedViolations << " more violations of the kinds above, not listed\n";
    for (const Violation& v : notes)
        text << "pack " << v.pack << ": note: " << v.message << "\n";
    return text.str();
}

}  // namespace VroCheck

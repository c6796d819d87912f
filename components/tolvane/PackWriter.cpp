#include "PackWriter.h"

#include <cstring>
#include <stdexcept>

namespace {

constexpr uint8_t kStartCodePrefix[3] = {0x00, 0x00, 0x01};
constexpr size_t kSystemHeaderFixedSize = 12;  // start code, length, rate and flags
constexpr uint8_t kPesMarkerFlags = 0x80;      // '10', not scrambled, no priority, not aligned
constexpr uint8_t kPtsFlag = 0x80;
constexpr uint8_t kDtsFlag = 0x40;

// A write position in one pack; every field goes through the big-endian helpers.
class PackCursor {
public:
    explicit PackCursor(Pack& pack, size_t position = 0) : m_pack(pack), m_pos(position) {}

    void StartCode(uint8_t id)
    {
        std::memcpy(Take(3), kStartCodePrefix, 3);
        u8(id);
    }
    void u8(uint8_t v) { *Take(1) = v; }
    void u16(uint16_t v) { StoreBE16(Take(2), v); }
    void u24(uint32_t v) { StoreBE24(Take(3), v); }
    void fill(uint8_t v, size_t n) { std::memset(Take(n), v, n); }
    uint8_t* Take(size_t n)
    {
        if (n > m_pack.size() - m_pos)
            throw std::logic_error("pack overrun");
        uint8_t* p = m_pack.data() + m_pos;
        m_pos += n;
        return p;
    }
    size_t position() const { return m_pos; }

private:
    Pack& m_pack;
    size_t m_pos;
};

void WritePackHeader(PackCursor& c, int64_t scr, size_t stuffing)
{
    c.StartCode(Ps::kPackStart);
    Ps::StoreScr(c.Take(6), scr);
    c.u24(Ps::kMuxRate << 2 | 0x03);                     // program_mux_rate, two markers
    c.u8(static_cast<uint8_t>(0xF8 | stuffing));         // reserved, stuffing length
    c.fill(0xFF, stuffing);
}

void WritePadding(PackCursor& c, size_t size)
{
    c.StartCode(Ps::kPaddingStream);
    c.u16(static_cast<uint16_t>(size - Ps::kPaddingHeaderSize));
    c.fill(0xFF, size - Ps::kPaddingHeaderSize);
}

void ExpectFull(const PackCursor& c)
{
    if (c.position() != Ps::kPackSize)
        throw std::logic_error("pack not exactly full");
}

}  // namespace

std::vector<uint8_t> BuildSystemHeader(const std::vector<SystemHeaderEntry>& entries, int audioStreams,
                                       int videoStreams)
{
    const size_t size = kSystemHeaderFixedSize + 3 * entries.size();
    std::vector<uint8_t> header(size);
    uint8_t* p = header.data();
    std::memcpy(p, kStartCodePrefix, 3);
    p[3] = Ps::kSystemHeader;
    StoreBE16(p + 4, static_cast<uint16_t>(size - Ps::kPesLengthEnd));
    StoreBE24(p + 6, 1u << 23 | Ps::kMuxRate << 1 | 1u);                          // markers around rate_bound
    p[9] = static_cast<uint8_t>(audioStreams << 2);                               // audio_bound, not fixed, not CSPS
    p[10] = static_cast<uint8_t>(0xE0 | videoStreams);                           // both locks, marker, video_bound
    p[11] = 0xFF;                                                                 // packet rate restriction, reserved
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* e = p + kSystemHeaderFixedSize + 3 * i;
        e[0] = entries[i].streamId;
        StoreBE16(e + 1, static_cast<uint16_t>(0xC000 | (entries[i].scale1024 ? 0x2000 : 0) | entries[i].bound));
    }
    return header;
}

size_t RdiDataOffset(const std::vector<uint8_t>& systemHeader)
{
    return Ps::kPackHeaderSize + systemHeader.size() + Ps::kPesLengthEnd;
}

void BuildRdiPack(Pack& pack, int64_t scr, const std::vector<uint8_t>& systemHeader, const RecordTime& recorded)
{
    PackCursor c(pack);
    WritePackHeader(c, scr, 0);
    std::memcpy(c.Take(systemHeader.size()), systemHeader.data(), systemHeader.size());
    c.StartCode(Ps::kPrivateStream2);
    c.u16(static_cast<uint16_t>(Ps::kPackSize - c.position() - 2));
    const size_t data = c.position();
    c.fill(0, Ps::kPackSize - data);  // reserved fields, no display or copy control, no maker data
    ExpectFull(c);
    pack[data] = Ps::kRdiSubStream;
    recorded.Pack(pack.data() + data + Ps::Rdi::kRecordTime);
}

void PatchRdiStartPtm(Pack& pack, size_t rdiData, int64_t startTicks)
{
    StorePtm(pack.data() + rdiData + Ps::Rdi::kStartPtm, static_cast<uint64_t>(startTicks));
}

PackFill ChoosePackFill(size_t gap)
{
    // A padding packet needs 6 bytes of its own; smaller gaps go into the pack header.
    if (gap <= Ps::kMaxPackStuffing)
        return {gap, 0};
    return {0, gap};
}

void FinishPesPack(Pack& pack, int64_t scr, const PesPacket& packet)
{
    const size_t timeStamps = packet.TimeStampSize();
    const size_t headers = PayloadGatherOffset(packet.privateSize) + timeStamps;
    if (headers + packet.payloadSize > Ps::kPackSize)
        throw std::logic_error("payload does not fit its pack");
    const PackFill fill = ChoosePackFill(Ps::kPackSize - headers - packet.payloadSize);
    const size_t payloadAt = headers + fill.stuffing;
    const size_t gatheredAt = PayloadGatherOffset(packet.privateSize);
    if (payloadAt != gatheredAt)
        std::memmove(pack.data() + payloadAt, pack.data() + gatheredAt, packet.payloadSize);

    PackCursor c(pack);
    WritePackHeader(c, scr, fill.stuffing);
    c.StartCode(packet.streamId);
    c.u16(static_cast<uint16_t>(3 + timeStamps + packet.privateSize + packet.payloadSize));
    c.u8(kPesMarkerFlags);
    c.u8(static_cast<uint8_t>((packet.hasPts ? kPtsFlag : 0) | (packet.hasDts ? kDtsFlag : 0)));
    c.u8(static_cast<uint8_t>(timeStamps));
    if (packet.hasPts)
        Ps::StoreTimeStamp(c.Take(Ps::kTimeStampSize), packet.hasDts ? Ps::kPtsWithDtsPrefix : Ps::kPtsOnlyPrefix,
                           packet.pts);
    if (packet.hasDts)
        Ps::StoreTimeStamp(c.Take(Ps::kTimeStampSize), Ps::kDtsPrefix, packet.dts);
    if (packet.privateSize) {
        // The first-unit pointer counts from the byte after it, that byte being 1; 0 = none.
        const size_t afterPointer = packet.privateSize - 4;
        c.u8(packet.subStreamId);
        c.u8(packet.unitStarts);
        c.u16(static_cast<uint16_t>(packet.unitStarts ? afterPointer + packet.firstUnitOffset + 1 : 0));
        for (size_t i = 0; i < afterPointer; ++i)
            c.u8(packet.lpcmHeader[i]);
    }
    c.Take(packet.payloadSize);
    if (fill.padding)
        WritePadding(c, fill.padding);
    ExpectFull(c);
}

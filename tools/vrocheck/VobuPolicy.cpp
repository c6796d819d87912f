// The VOBU policy: a reading of each VOBU's pictures (where it starts, which are I frames, their
// times), then the rules over the VOBUs read.
#include "VobuPolicy.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#include "PackFields.h"
#include "PackReader.h"
#include "PrefixSearch.h"
#include "format/BigEndian.h"
#include "format/ByteReader.h"
#include "platform/Win32Exception.h"

namespace VroCheck {
namespace {

constexpr int64_t kShortest = Ps::kClock * 2 / 5;  // 0.4 s
constexpr int64_t kLongest = 30 * 900900;          // 30 frames at 29.97 Hz, 25 at 25 Hz
constexpr int64_t kStampTolerance = 300;           // VOBU start times are read in 90 kHz
constexpr int64_t kDecodeTolerance = 1080000;      // decoding times run up to a frame off the display times
constexpr uint32_t kMaxPacks = 1023;
constexpr uint32_t kPackMargin = 16;  // the writer keeps room for audio packs between two pictures

std::string Seconds(int64_t ticks)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ticks) / Ps::kClock);
    return text;
}

}  // namespace

void CVobuReader::Pack(std::span<const uint8_t> pack, uint32_t index)
{
    try {
        ByteReader r(pack);
        if (r.u32() != 0x000001BA)
            return;
        r.skip(9);
        r.skip(r.u8() & 0x07);
        while (r.remaining() >= Ps::kPesLengthEnd && r.u24() == 0x000001) {
            const uint8_t id = r.u8();
            Packet(id, r.sub(r.u16()), index);
        }
    } catch (const CWin32Exception&) {
        // A damaged pack: the format's check reports it; the policy reads what it can.
    }
    if (!m_vobus.empty())
        m_vobus.back().packs = index + 1 - m_vobus.back().firstPack;
}

void CVobuReader::Packet(uint8_t id, ByteReader body, uint32_t index)
{
    if (id == Ps::kPrivateStream2 && body.remaining() > 0 && body.peek() == Ps::kRdiSubStream) {
        VobuTimes vobu;
        vobu.firstPack = index;
        m_vobus.push_back(vobu);
        m_firstTimes.push_back(-1);
        m_hasPicture.push_back(false);
    } else if ((id & 0xF0) == 0xE0) {
        Video(body);
    }
}

void CVobuReader::Video(ByteReader body)
{
    if (body.u8() & 0x30)
        return;  // scrambled: its pictures cannot be read
    const uint8_t stamps = body.u8() >> 6;
    ByteReader header = body.sub(body.u8());
    int64_t pts = -1, dts = -1;
    if (stamps >= 2)
        pts = Ps::LoadTimeStamp(header.bytes(Ps::kTimeStampSize).data()) * 300;
    if (stamps == 3)
        dts = Ps::LoadTimeStamp(header.bytes(Ps::kTimeStampSize).data()) * 300;
    // The packet's stamps belong to the first unit that begins in it.
    bool stampFree = stamps >= 2;
    const std::span<const uint8_t> bytes = body.bytes(body.remaining());
    const uint8_t* p = bytes.data();
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        // Byte by byte where a code may have begun in the last packet and while a picture's
        // header bytes are awaited; between start codes a byte only moves the register, so the
        // search jumps to the next code's last byte.
        if (i < 3 || m_codingTypeIn > 0 || m_extensionByte > 0) {
            Byte(p[i++], stampFree, dts >= 0 ? dts : pts, pts);
            continue;
        }
        const size_t one = NextPrefixEnd(p, i - 1, n - 1);
        if (one == n - 1) {
            m_reg = LoadBE32(p + n - 4);
            break;
        }
        i = one + 1;
        m_reg = LoadBE24(p + i - 3);  // the code's prefix, which Byte shifts its last byte onto
        Byte(p[i++], stampFree, dts >= 0 ? dts : pts, pts);
    }
}

void CVobuReader::Byte(uint8_t b, bool& stampFree, int64_t time, int64_t pts)
{
    if (m_codingTypeIn > 0 && --m_codingTypeIn == 0)
        m_picture.codingType = b >> 3 & 7;
    if (m_extensionByte == 1 && b >> 4 != 8)  // not a picture coding extension
        m_extensionByte = 0;
    else if (m_extensionByte > 0 && m_extensionByte++ == 3) {
        m_extensionByte = 0;
        const bool field = (b & 3) != 3;
        m_picture.frameStart = !(field && m_fieldOpen);
        m_fieldOpen = field && m_picture.frameStart;
    }
    m_reg = m_reg << 8 | b;
    if ((m_reg & 0xFFFFFF00) != 0x00000100)
        return;
    // A unit runs from the headers before its picture to the headers of the next.
    if ((b == 0xB3 || b == 0xB8 || b == 0x00) && (m_inPicture || !m_unitOpen)) {
        if (m_inPicture)
            EndPicture();
        m_unitOpen = true;
        m_inPicture = false;
        m_picture = Picture{};
        m_picture.vobu = m_vobus.empty() ? 0 : m_vobus.size() - 1;
        if (std::exchange(stampFree, false) && !m_vobus.empty()) {
            m_picture.time = time;
            VobuTimes& vobu = m_vobus[m_picture.vobu];
            vobu.startPts = vobu.startPts < 0 ? pts : std::min(vobu.startPts, pts);
        }
    }
    if (b == 0x00) {
        m_inPicture = true;
        m_codingTypeIn = 2;
    } else if (b == 0xB5 && m_inPicture) {
        m_extensionByte = 1;
    }
}

void CVobuReader::EndPicture()
{
    if (m_vobus.empty())
        return;
    const size_t v = m_picture.vobu;
    const bool intraFrame = m_picture.codingType == 1 && m_picture.frameStart;
    if (!m_hasPicture[v]) {
        m_hasPicture[v] = true;
        m_firstTimes[v] = m_picture.time;
        m_vobus[v].opensWithIntra = intraFrame;
    } else if (intraFrame && m_picture.time >= 0 && m_firstTimes[v] >= 0) {
        m_vobus[v].lastIntraOffset = std::max(m_vobus[v].lastIntraOffset, m_picture.time - m_firstTimes[v]);
    }
}

std::vector<VobuTimes> CVobuReader::Finish()
{
    if (m_inPicture)
        EndPicture();
    return std::move(m_vobus);
}

std::vector<VobuTimes> ReadVobuTimes(std::span<const uint8_t> vob)
{
    CMemoryPacks packs(vob);
    return ReadForPolicy(packs, 0, vob.size(), vob.size()).vobus;
}

PolicyReading ReadForPolicy(IPackReader& movie, uint64_t offset, uint64_t length, size_t readSize)
{
    CVobuReader reader;
    PolicyReading reading;
    reading.read = ForEachPack(movie, offset, length / Ps::kPackSize * Ps::kPackSize, std::max<size_t>(readSize, 1),
                               [&](std::span<const uint8_t> pack, uint64_t index) {
                                   reader.Pack(pack, static_cast<uint32_t>(index));
                               });
    reading.vobus = reader.Finish();
    reading.largestRead = movie.LargestHeld();
    return reading;
}

CPolicyReadings::CPolicyReadings(const IPackReader& movie, std::vector<VobRange> ranges, size_t readSize)
    : m_ranges(std::move(ranges)), m_readings(m_ranges.size()),
      m_again(movie.Another(m_ranges.empty() ? 0 : m_ranges.front().offset)), m_nReadSize(readSize)
{
    try {
        m_thread = std::jthread([this](std::stop_token stop) { ReadAll(stop); });
    } catch (const std::system_error&) {
        // no thread to be had: Take reads each VOB itself
    }
}

PolicyReading CPolicyReadings::Take(size_t k) { return m_thread.joinable() ? m_readings[k].get_future().get() : Read(k); }

PolicyReading CPolicyReadings::Read(size_t k)
{
    const VobRange& range = m_ranges[k];
    return range.inFile ? ReadForPolicy(*m_again, range.offset, range.length, m_nReadSize) : PolicyReading{};
}

void CPolicyReadings::ReadAll(const std::stop_token& stop)
{
    size_t k = 0;
    try {
        for (; k < m_ranges.size() && !stop.stop_requested(); ++k)
            m_readings[k].set_value(Read(k));
    } catch (...) {
        for (; k < m_ranges.size(); ++k)
            m_readings[k].set_exception(std::current_exception());
    }
}

std::vector<Violation> JudgeVobuTimes(std::span<const VobuTimes> vobus)
{
    std::vector<Violation> found;
    // A VOBU's playback: up to the next VOBU's start; the last one's end is not in the packs.
    auto duration = [&](size_t i) -> int64_t {
        if (i + 1 >= vobus.size() || vobus[i].startPts < 0 || vobus[i + 1].startPts < vobus[i].startPts)
            return -1;
        return vobus[i + 1].startPts - vobus[i].startPts;
    };
    for (size_t i = 0; i < vobus.size(); ++i) {
        const VobuTimes& v = vobus[i];
        auto fail = [&](const std::string& what) {
            found.push_back({v.firstPack, "VOBU " + std::to_string(i + 1) + " " + what});
        };
        const int64_t d = duration(i);
        if (v.packs > kMaxPacks)
            fail("holds " + std::to_string(v.packs) + " packs, more than the time map's 1023");
        if (d > kLongest + kStampTolerance)
            fail("lasts " + Seconds(d) + ", longer than 1 s (30 frames)");
        if (v.lastIntraOffset >= 0 && (!v.opensWithIntra || v.lastIntraOffset >= kShortest + kDecodeTolerance))
            fail("holds an I picture " + Seconds(v.lastIntraOffset) +
                 " after its start: a VOBU begins at every I picture but while it gathers groups shorter than 0.4 s");
        const int64_t next = duration(i + 1);
        if (d >= 0 && d < kShortest - kStampTolerance && next >= 0 && v.opensWithIntra && vobus[i + 1].opensWithIntra &&
            d + next <= kLongest && v.packs + vobus[i + 1].packs + kPackMargin <= kMaxPacks)
            fail("lasts " + Seconds(d) + ": shorter than 0.4 s, it should have gathered the group that follows");
    }
    return found;
}

void CheckVobuPolicy(std::span<const VobuTimes> vobus, Report& report)
{
    for (Violation& v : JudgeVobuTimes(vobus))
        report.Violate(v.pack, std::move(v.message));
}

}  // namespace VroCheck

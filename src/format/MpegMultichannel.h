// The multichannel extension of ISO 13818-3 that an MPEG-1 Layer II frame can carry behind its
// audio data, where an MPEG-1 decoder sees ancillary data and plays the stereo base. It has no
// sync word: it starts where the base frame's bits end (from the bit allocation of ISO 11172-3,
// Annex B, Table 3-B.2) and is trusted only when its mandatory CRC agrees.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "format/AudioHeaders.h"
#include "format/BigEndian.h"
#include "format/BitReader.h"

namespace MpegAudio::Multichannel {

// One row of the allocation tables: the allocation field's width and, for each allocation from
// 1 on, the bits that code three samples (grouped codes of 3, 5 and 9 levels, else 3 codes).
struct Row {
    unsigned nbal;
    std::array<uint8_t, 15> bitsPerThree;
};
constexpr Row kRowA{4, {5, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45, 48}};  // tables a, b: subbands 0-2
constexpr Row kRowB{4, {5, 7, 9, 10, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 48}};   // 3-10
constexpr Row kRowC{3, {5, 7, 9, 10, 12, 15, 48}};                                   // 11-22
constexpr Row kRowD{2, {5, 7, 48}};                                                  // 23-29
constexpr Row kRowE{4, {5, 7, 10, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45}};  // tables c, d: 0-1
constexpr Row kRowF{3, {5, 7, 10, 12, 15, 18, 21}};                                  // 2-11

// Table 3-B.2 a (27 subbands), b (30), c (8) or d (12), as rows per subband.
struct Table {
    const Row* rows[30];
    size_t subbands;
};
constexpr Table MakeTable(bool lowRate, size_t subbands)
{
    Table t{};
    t.subbands = subbands;
    for (size_t sb = 0; sb < subbands; ++sb)
        t.rows[sb] = lowRate ? (sb < 2 ? &kRowE : &kRowF)
                             : sb < 3 ? &kRowA : sb < 11 ? &kRowB : sb < 23 ? &kRowC : &kRowD;
    return t;
}
constexpr Table kTableA = MakeTable(false, 27), kTableB = MakeTable(false, 30);
constexpr Table kTableC = MakeTable(true, 8), kTableD = MakeTable(true, 12);

// The base frame's table, by sampling frequency and bit rate per channel (kbit/s).
constexpr const Table& BaseTable(uint32_t frequency, uint32_t perChannel)
{
    if (perChannel <= 48)
        return frequency == 32000 ? kTableD : kTableC;
    if (frequency == 48000 || perChannel <= 80)
        return kTableA;
    return kTableB;
}

constexpr size_t kGranules = 12;
constexpr unsigned kScalefactorBits = 6;
constexpr size_t kHeaderBits = 32;
constexpr unsigned kCrcBits = 16;

// Channels are counted as they are transmitted: 0 and 1 the base frame's, 2 to 4 (T2 to T4) the
// ones the extension adds. Under dynamic crosstalk a subband group leaves out the allocations of
// some added channels, which copy those of another channel: the row of its dyn_cross_mode
// (ISO 13818-3, 2.5.2.15) says where each comes from, and how many predictors a group with
// prediction names.
constexpr int8_t kSent = -1;
constexpr int8_t kMatrixed = -2;  // from the base channel that the group's matrixing names
struct Crosstalk {
    std::array<int8_t, 3> from;  // of T2, T3, T4: kSent, kMatrixed or the channel copied
    unsigned predictors;
};
constexpr Crosstalk kCrosstalk32[] = {  // 3/2
    {{kSent, kSent, kSent}, 6},     {{kSent, kSent, 1}, 4},     {{kSent, 0, kSent}, 4},
    {{kMatrixed, kSent, kSent}, 4}, {{kSent, 0, 1}, 2},         {{kMatrixed, kSent, 1}, 2},
    {{kMatrixed, 0, kSent}, 2},     {{kMatrixed, 0, 1}, 0},     {{kSent, kSent, 3}, 2},
    {{kSent, 2, kSent}, 2},         {{kSent, kSent, 2}, 2},     {{kSent, 2, 1}, 0},
    {{kSent, 0, 2}, 0},             {{kMatrixed, kSent, 3}, 0}, {{kSent, 2, 2}, 0}};
constexpr Crosstalk kCrosstalk31[] = {  // 3/1 and 2/2, where T3 is matrixed too
    {{kSent, kSent, kSent}, 4}, {{kSent, kMatrixed, kSent}, 2}, {{kMatrixed, kSent, kSent}, 2},
    {{kMatrixed, kMatrixed, kSent}, 0}, {{kSent, 2, kSent}, 0}};
constexpr Crosstalk kCrosstalk30[] = {{{kSent, kSent, kSent}, 2}, {{kMatrixed, kSent, kSent}, 0}};  // 3/0, 2/1, 3/0+2/0
constexpr Crosstalk kNoCrosstalk[] = {{{kSent, kSent, kSent}, 0}};                                  // 2/0, 2/0+2/0

// The channel configuration of an mc_header (centre present, surround code): the channels added
// to the base, the width of a tc_allocation and of a dyn_cross_mode, and the modes' rows.
struct Configuration {
    unsigned channels, tcBits, modeBits;
    std::span<const Crosstalk> modes;
};
constexpr Configuration ConfigurationOf(bool centre, uint32_t surround)
{
    const Configuration withCentre[] = {{1, 2, 1, kCrosstalk30}, {2, 3, 3, kCrosstalk31},   // 3/0 3/1
                                        {3, 3, 4, kCrosstalk32}, {3, 2, 1, kCrosstalk30}};  // 3/2 3/0+2/0
    const Configuration withoutCentre[] = {{0, 0, 0, kNoCrosstalk}, {1, 2, 1, kCrosstalk30},   // 2/0 2/1
                                           {2, 2, 3, kCrosstalk31}, {2, 0, 0, kNoCrosstalk}};  // 2/2 2/0+2/0
    return centre ? withCentre[surround & 3] : withoutCentre[surround & 3];
}

// The base channel (0 or 1) whose allocation an added channel left out by dynamic crosstalk
// copies, by the group's tc_allocation and dyn_cross_LR. Without a centre, the surround pair of
// 2/2 copies the base pair as it is.
inline size_t MatrixedBase(const Configuration& config, bool centre, unsigned channel, uint32_t tc, bool lr)
{
    if (config.modes.data() != kCrosstalk31)
        return tc == 1 || tc == 7 ? 0 : tc == 2 || tc == 6 ? 1 : lr;
    const bool twoTwo = !centre;
    if (channel == 2)
        return twoTwo || tc == 1 || tc == 5 || (tc != 2 && !lr) ? 0 : 1;
    return twoTwo || tc == 4 || tc == 5 || (tc < 3 && lr) ? 1 : 0;
}

// The subband group of each subband, for the composite status information.
constexpr std::array<uint8_t, 32> kGroupOf{0, 1, 2,  3,  4,  5,  6,  7,  8,  8,  9,  9,  10, 10, 10, 10,
                                           11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11};
constexpr size_t kGroups = 12;
constexpr size_t kPredictionGroups = 8;

// CRC-16 of ISO 11172-3 (x^16 + x^15 + x^2 + 1, from all ones) over bits [begin, end).
inline uint16_t Crc(std::span<const uint8_t> data, size_t begin, size_t end, uint16_t crc = 0xFFFF)
{
    for (size_t bit = begin; bit < end; ++bit) {
        const unsigned in = data[bit / 8] >> (7 - bit % 8) & 1;
        const unsigned top = crc >> 15;
        crc = static_cast<uint16_t>(crc << 1);
        if (top ^ in)
            crc ^= 0x8005;
    }
    return crc;
}

// The allocations of a frame's channels by subband, the base's two first (one copied to the
// other where they share them), 0 above a channel's last subband.
using Allocations = std::array<std::array<uint8_t, 30>, 5>;

// Reads the base frame up to the end of its audio data (ISO 11172-3, 2.4.1.6), from behind the
// header; returns its allocations.
inline Allocations SkipBaseAudio(BitReader& bits, const Header& h, uint32_t word)
{
    const unsigned channels = h.mode == kModeSingleChannel ? 1 : 2;
    const Table& table = BaseTable(h.samplingFrequency, h.bitRate / 1000 / channels);
    constexpr uint32_t kModeJointStereo = 1;
    const size_t bound =
        h.mode == kModeJointStereo ? std::min<size_t>(4 * ((word >> 4 & 3) + 1), table.subbands) : table.subbands;
    if ((word >> 16 & 1) == 0)
        bits.Skip(kCrcBits);  // the base frame's own CRC
    Allocations allocation{};
    for (size_t sb = 0; sb < table.subbands; ++sb) {
        allocation[0][sb] = static_cast<uint8_t>(bits.Read(table.rows[sb]->nbal));
        allocation[1][sb] = sb < bound && channels == 2 ? static_cast<uint8_t>(bits.Read(table.rows[sb]->nbal))
                                                        : allocation[0][sb];
    }
    // Scale factor selection, then 3, 1 or 2 scale factors by it (00, 10, else).
    size_t scalefactors = 0;
    for (size_t sb = 0; sb < table.subbands; ++sb)
        for (unsigned ch = 0; ch < channels; ++ch)
            if (allocation[ch][sb]) {
                const uint32_t selection = bits.Read(2);
                scalefactors += selection == 0 ? 3 : selection == 2 ? 1 : 2;
            }
    bits.Skip(static_cast<unsigned>(scalefactors * kScalefactorBits));
    size_t perGranule = 0;
    for (size_t sb = 0; sb < table.subbands; ++sb)
        for (unsigned ch = 0; ch < (sb < bound ? channels : 1); ++ch)
            if (const uint8_t a = allocation[ch][sb])
                perGranule += table.rows[sb]->bitsPerThree[a - 1u];
    bits.Skip(static_cast<unsigned>(kGranules * perGranule));
    return allocation;
}

// Whether the Layer II frame at the data's start carries a multichannel extension that adds
// channels and whose CRC agrees.
inline bool HasExtension(std::span<const uint8_t> data)
{
    if (data.size() < kHeaderSize)
        return false;
    const uint32_t word = LoadBE32(data.data());
    const auto h = Parse(word);
    if (!h || h->id != 1 || h->layer != 2 || h->bitrateIndex == 0 || data.size() < h->frameLength)
        return false;
    const std::span<const uint8_t> frame = data.first(h->frameLength);
    BitReader bits(frame);
    bits.Skip(kHeaderBits);
    Allocations allocation = SkipBaseAudio(bits, *h, word);

    // mc_header (ISO 13818-3, 2.5.1.13)
    const size_t start = bits.Position();
    if (bits.Read(1))  // ext_bit_stream_present
        bits.Skip(8);  // n_ad_bytes
    const uint32_t centre = bits.Read(2);
    const uint32_t surround = bits.Read(2);
    const bool lfe = bits.Read(1) != 0;
    bits.Skip(1 + 2);  // audio_mix, dematrix_procedure
    const uint32_t multilingual = bits.Read(3);
    bits.Skip(1 + 1 + 1 + 1);  // multi_lingual_fs, _layer, copyright_identification_bit, _start
    const size_t crcAt = bits.Position();
    const uint32_t crc = bits.Read(kCrcBits);

    // mc_composite_status_info
    const Configuration config = ConfigurationOf(centre != 0, surround);
    constexpr uint32_t kSecondStereo = 3;  // surround: a second stereo programme
    const bool oneAllocation = bits.Read(1) != 0;  // tc_sbgr_select
    const bool crosstalk = bits.Read(1) != 0;      // dyn_cross_on
    const bool prediction = bits.Read(1) != 0;
    std::array<uint32_t, kGroups> tc{};
    for (size_t group = 0; group < (oneAllocation ? 1 : kGroups); ++group)
        tc[group] = bits.Read(config.tcBits);
    if (oneAllocation)
        tc.fill(tc[0]);
    bool lr = false;
    std::array<uint32_t, kGroups> mode{};
    std::array<bool, kGroups> secondStereo{};  // its right channel copies its left one
    if (crosstalk) {
        lr = bits.Read(1) != 0;
        for (size_t group = 0; group < kGroups; ++group) {
            mode[group] = bits.Read(config.modeBits);
            if (surround == kSecondStereo)
                secondStereo[group] = bits.Read(1) != 0;
            if (mode[group] >= config.modes.size())
                return false;  // a reserved mode: not an extension this reader knows
        }
    }
    if (prediction)
        for (size_t group = 0; group < kPredictionGroups; ++group)
            if (bits.Read(1))
                bits.Skip(2 * config.modes[mode[group]].predictors);
    if (lfe)
        bits.Skip(4);  // lfe_allocation

    // The added channels' allocations (table a at 48 kHz, else b) and scale factor selection.
    const Table& table = h->samplingFrequency == 48000 ? kTableA : kTableB;
    constexpr uint32_t kPhantomCentre = 3;  // its subbands from 12 on carry nothing
    const unsigned secondRight = centre ? 4 : 3;
    for (size_t sb = 0; sb < table.subbands; ++sb) {
        const size_t group = kGroupOf[sb];
        for (unsigned ch = 2; ch < 2 + config.channels; ++ch) {
            int8_t from = config.modes[mode[group]].from[ch - 2];
            if (secondStereo[group] && ch == secondRight)
                from = static_cast<int8_t>(ch - 1);
            if (ch == 2 && centre == kPhantomCentre && sb >= 12)
                allocation[ch][sb] = 0;
            else if (from == kSent)
                allocation[ch][sb] = static_cast<uint8_t>(bits.Read(table.rows[sb]->nbal));
            else if (from == kMatrixed)
                allocation[ch][sb] = allocation[MatrixedBase(config, centre != 0, ch, tc[group], lr)][sb];
            else
                allocation[ch][sb] = allocation[static_cast<size_t>(from)][sb];
        }
    }
    for (size_t sb = 0; sb < table.subbands; ++sb)
        for (unsigned ch = 2; ch < 2 + config.channels; ++ch)
            if (allocation[ch][sb])
                bits.Skip(2);
    const size_t end = bits.Position();
    constexpr uint32_t kUndefinedCentre = 2;
    if (bits.Overrun() || centre == kUndefinedCentre || (config.channels == 0 && !lfe && multilingual == 0))
        return false;
    // The CRC covers the header and what follows its own field up to the last selection bit.
    return Crc(frame, crcAt + kCrcBits, end, Crc(frame, start, crcAt)) == crc;
}

}  // namespace MpegAudio::Multichannel

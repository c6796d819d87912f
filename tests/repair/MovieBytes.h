// Small movie files made in the test: packs with literal headers (an RDI pack, a video pack) and
// the video pictures they carry, for the reader of movie files without management information.
#pragma once

#include <cstdint>
#include <vector>

#include "es/EsTestSupport.h"

namespace moviebytes {

constexpr size_t kPack = 2048;

// The 14-byte pack header: SCR 1 s (90000 at 90 kHz: 44 00 16 FC 84 01), mux rate 25200, no
// stuffing.
inline Bytes PackHeader() { return {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x16, 0xFC, 0x84, 0x01, 0x01, 0x89, 0xC3, 0xF8}; }
// The same with the SCR 0.
inline Bytes PackHeaderAtZero() { return {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8}; }

// A padding packet that fills `bytes` (at least 6).
inline Bytes Padding(size_t bytes)
{
    Bytes p = {0x00, 0x00, 0x01, 0xBE, static_cast<uint8_t>((bytes - 6) >> 8), static_cast<uint8_t>(bytes - 6)};
    p.resize(bytes, 0xFF);
    return p;
}

// VOBU_REC_TM of 2026-12-05 18:20:30.
inline Bytes RecordedAt() { return {0x1F, 0xAB, 0x0B, 0x25, 0x1E}; }

// The 24-byte system header of an RDI pack (video, MPEG audio, private streams 1 and 2).
inline Bytes SystemHeader()
{
    return {0x00, 0x00, 0x01, 0xBB, 0x00, 0x12, 0x80, 0xC4, 0xE1, 0x04, 0xE1, 0xFF,
            0xE0, 0xE0, 0xE8, 0xC0, 0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02};
}

// An RDI pack laid out as the multiplexer writes it: the system header, then a private stream 2
// packet that fills the pack, with VOBU_S_PTM `start90k` (27 MHz extension 0) and VOBU_REC_TM
// `recorded`.
inline Bytes RdiPack(uint32_t start90k, const Bytes& recorded = RecordedAt(), const Bytes& header = PackHeader())
{
    Bytes pack = header + SystemHeader() + Bytes{0x00, 0x00, 0x01, 0xBF, 0x07, 0xD4, 0x50, 0x00, 0x00,
                                static_cast<uint8_t>(start90k >> 24), static_cast<uint8_t>(start90k >> 16),
                                static_cast<uint8_t>(start90k >> 8), static_cast<uint8_t>(start90k), 0x00, 0x00,
                                0x00, 0x00, 0x00};
    pack = pack + recorded;
    pack.resize(kPack, 0x00);
    return pack;
}

// A video pack: one PES packet (MPEG-2 header with a PTS) carrying `payload` (2020 bytes, or at
// most 2014), then padding.
inline Bytes VideoPack(const Bytes& payload, const Bytes& header = PackHeader())
{
    const size_t length = 3 + 5 + payload.size();
    Bytes pack = header + Bytes{0x00, 0x00, 0x01, 0xE0, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
                                0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01};
    pack = pack + payload;
    return pack.size() < kPack ? pack + Padding(kPack - pack.size()) : pack;
}

// A slice on macroblock row `row` (from 1).
inline Bytes SliceOnRow(uint8_t row) { return StartCode(row) + Bytes(8, 0x5A); }

// A 720x480 interlaced frame picture of `type` whose slices cover rows 1 to `rows` (30: all).
inline Bytes Picture(uint8_t type, uint8_t rows = 30, bool repeatFirstField = false)
{
    Bytes picture = PictureHeader(type) + PictureCodingExtension(3, true, repeatFirstField);
    for (uint8_t row = 1; row <= rows; ++row)
        picture = picture + SliceOnRow(row);
    return picture;
}

// The headers that open a group: the sequence header (720x480, 29.97 Hz), its extension, a GOP.
inline Bytes GroupHeaders(uint32_t frameRateCode = 4)
{
    return SequenceHeader(frameRateCode) + SequenceExtension(false) + GopHeader();
}

inline Bytes Concat(const std::vector<Bytes>& parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all = all + part;
    return all;
}

}  // namespace moviebytes

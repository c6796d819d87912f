// Access units made up for multiplexer tests and benchmarks: MPEG video pictures with real
// headers in GOPs of a chosen shape, and MPEG audio, AC-3 and LPCM frames, with their times.
// Payload bytes never form a start code, so a reader can cut the pictures out again.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tolvane.h"

namespace Synthetic {

constexpr int64_t kFrame2997 = 900900;  // 27 MHz ticks
constexpr int64_t kFrame25 = 1080000;

struct Stream {
    std::vector<std::vector<uint8_t>> data;
    std::vector<_tagMuxAccessUnit> units;  // data pointers filled by Input
    size_t next = 0;
    int calls = 0;

    static void MUX_CALL Input(void* user, _tagMuxAccessUnit* unit)
    {
        auto* s = static_cast<Stream*>(user);
        ++s->calls;
        if (s->next == s->units.size()) {
            *unit = {};
            return;
        }
        *unit = s->units[s->next];
        unit->data = s->data[s->next].data();
        ++s->next;
    }
    uint64_t Bytes() const
    {
        uint64_t n = 0;
        for (const auto& d : data)
            n += d.size();
        return n;
    }
    std::vector<uint8_t> Concatenated() const
    {
        std::vector<uint8_t> all;
        for (const auto& d : data)
            all.insert(all.end(), d.begin(), d.end());
        return all;
    }
};

struct VideoShape {
    int frames = 150;
    int gop = 15;
    bool closed = false;        // the last picture of each GOP is a reference picture
    bool fieldPictures = false; // every frame coded as two fields
    int64_t frameTicks = kFrame2997;
    uint32_t bitRate = 8000000;
    int64_t startTime = 0;      // DTS of the first picture
};

inline void Fill(std::vector<uint8_t>& d, size_t size, uint32_t seed)
{
    // Never 0: no start code can appear in the payload.
    while (d.size() < size) {
        seed = seed * 1103515245u + 12345u;
        d.push_back(static_cast<uint8_t>(1 + (seed >> 16) % 255));
    }
}

// picture_structure of the picture coding extension.
enum class Structure { Frame = 3, TopField = 1, BottomField = 2 };

// One coded picture: sequence and GOP headers on a GOP's I picture, the picture header, a
// picture coding extension for a field, a slice.
inline std::vector<uint8_t> Picture(bool gopStart, int temporalReference, int codingType, size_t size, uint32_t seed,
                                    Structure structure = Structure::Frame)
{
    std::vector<uint8_t> d;
    if (gopStart) {
        const uint8_t sequence[] = {0, 0, 1, 0xB3, 0x2D, 0x01, 0xE0, 0x24, 0x18, 0x93, 0xE8, 0x84};
        const uint8_t group[] = {0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x40};
        d.insert(d.end(), std::begin(sequence), std::end(sequence));
        d.insert(d.end(), std::begin(group), std::end(group));
    }
    const uint8_t picture[] = {0, 0, 1, 0x00, static_cast<uint8_t>(temporalReference >> 2),
                               static_cast<uint8_t>((temporalReference & 3) << 6 | codingType << 3 | 0x07), 0xFF, 0xF8};
    const uint8_t slice[] = {0, 0, 1, 0x01};
    d.insert(d.end(), std::begin(picture), std::end(picture));
    if (structure != Structure::Frame) {
        // f_codes 15, intra_dc_precision 3, top_field_first; progressive_frame 0.
        const uint8_t extension[] = {0, 0, 1, 0xB5, 0x8F, 0xFF, static_cast<uint8_t>(0xFC | int(structure)), 0x80, 0x00};
        d.insert(d.end(), std::begin(extension), std::end(extension));
    }
    d.insert(d.end(), std::begin(slice), std::end(slice));
    Fill(d, size, seed);
    return d;
}

inline Stream Video(const VideoShape& shape)
{
    enum { I = 1, P = 2, B = 3 };
    std::vector<int> types(shape.frames);
    for (int d = 0; d < shape.frames; ++d) {
        const int inGop = d % shape.gop;
        types[d] = inGop == 0 ? I : inGop % 3 == 0 ? P : B;
        if (types[d] == B && (d == shape.frames - 1 || (shape.closed && inGop == shape.gop - 1)))
            types[d] = P;
    }
    // Decoding order: each reference picture, then the B pictures displayed before it.
    std::vector<int> order;
    std::vector<int> waiting;
    for (int d = 0; d < shape.frames; ++d) {
        if (types[d] == B) {
            waiting.push_back(d);
            continue;
        }
        order.push_back(d);
        order.insert(order.end(), waiting.begin(), waiting.end());
        waiting.clear();
    }
    // Sizes in the ratio I 6 : P 3 : B 1 around the bit rate.
    const double bytesPerFrame = shape.bitRate / 8.0 * shape.frameTicks / 27e6;
    const double unit = bytesPerFrame * shape.gop / (6 + 3 * (shape.gop / 3) + (shape.gop - 1 - shape.gop / 3));
    Stream s;
    const int fields = shape.fieldPictures ? 2 : 1;
    const int64_t ticks = shape.frameTicks / fields;
    int64_t k = 0;
    for (int d : order) {
        const int type = types[d];
        const size_t size = static_cast<size_t>(unit * (type == I ? 6 : type == P ? 3 : 1)) / fields;
        for (int f = 0; f < fields; ++f, ++k) {
            const Structure structure = !shape.fieldPictures ? Structure::Frame
                                        : f == 0             ? Structure::TopField
                                                             : Structure::BottomField;
            s.data.push_back(Picture(type == I && f == 0 && d % shape.gop == 0, d % shape.gop, type, size,
                                     static_cast<uint32_t>(k), structure));
            _tagMuxAccessUnit u{};
            u.length = static_cast<uint32_t>(s.data.back().size());
            u.pictureHeaderOffset = type == I && f == 0 && d % shape.gop == 0 ? 20 : 0;
            u.pictureFlags = MUX_AU_PICTURE;
            if (type == I && f == 0 && d % shape.gop == 0)
                u.pictureFlags |= MUX_AU_GOP_HEADER;
            if (type != B)
                u.pictureFlags |= MUX_AU_REFERENCE;
            if (f == fields - 1)
                u.pictureFlags |= MUX_AU_FRAME_COMPLETE;
            if (f == 1)
                u.pictureFlags |= MUX_AU_SECOND_FIELD;
            u.dts = shape.startTime + k * ticks;
            u.pts = shape.startTime + (d + 1) * shape.frameTicks + f * ticks;
            if (type == B)
                u.dts = u.pts;
            u.presentationEnd = u.pts + ticks;
            u.extraCount = 0;
            s.units.push_back(u);
        }
    }
    return s;
}

// Puts `bytes` of user data (its start code and payload) in front of unit `i`'s picture header,
// behind its sequence and GOP headers.
inline void InsertUserData(Stream& s, size_t i, size_t bytes)
{
    std::vector<uint8_t> data = {0, 0, 1, 0xB2};
    Fill(data, bytes, static_cast<uint32_t>(i) + 99);
    std::vector<uint8_t>& unit = s.data[i];
    const auto at = unit.begin() + s.units[i].pictureHeaderOffset;
    unit.insert(at, data.begin(), data.end());
    s.units[i].pictureHeaderOffset += static_cast<int32_t>(bytes);
    s.units[i].length = static_cast<uint32_t>(unit.size());
}

enum class Audio { Mpeg, Ac3, Lpcm };

struct AudioShape {
    Audio kind = Audio::Mpeg;
    int64_t duration = 5 * 27000000LL;
    int64_t startTime = 900900;
};

inline uint32_t AudioBitRate(Audio kind)
{
    return kind == Audio::Mpeg ? 192000 : kind == Audio::Ac3 ? 448000 : 1536000;
}
inline uint32_t AudioStreamId(Audio kind) { return kind == Audio::Mpeg ? 0xC0 : kind == Audio::Ac3 ? 0x80 : 0xA0; }

inline Stream AudioFrames(const AudioShape& shape)
{
    // MP2 192 kbit/s 48 kHz: 576 bytes per 24 ms; AC-3 448 kbit/s: 1792 bytes per 32 ms;
    // LPCM 16-bit stereo 48 kHz: 80 sample groups (320 bytes) per 1/600 s.
    const size_t size = shape.kind == Audio::Mpeg ? 576 : shape.kind == Audio::Ac3 ? 1792 : 320;
    const int64_t ticks = shape.kind == Audio::Mpeg ? 648000 : shape.kind == Audio::Ac3 ? 864000 : 45000;
    Stream s;
    for (int64_t t = 0, i = 0; t < shape.duration; t += ticks, ++i) {
        std::vector<uint8_t> d;
        if (shape.kind == Audio::Mpeg)
            d = {0xFF, 0xFD, 0xA4, 0x00};
        else if (shape.kind == Audio::Ac3)
            d = {0x0B, 0x77, 0x00, 0x00, 0x1E};  // 48 kHz, 448 kbit/s
        Fill(d, size, static_cast<uint32_t>(i));
        s.data.push_back(std::move(d));
        _tagMuxAccessUnit u{};
        u.length = static_cast<uint32_t>(size);
        u.pts = u.dts = shape.startTime + t;
        if (shape.kind == Audio::Lpcm) {
            u.lpcmHeader[0] = static_cast<uint8_t>(i % 20);
            u.lpcmHeader[1] = 0x01;
            u.lpcmHeader[2] = 0x80;
        }
        s.units.push_back(u);
    }
    return s;
}

inline _tagMuxStreamDesc VideoDesc(Stream& s, uint32_t bitRate = 8000000)
{
    _tagMuxStreamDesc d{};
    d.streamId = 0xE0;
    d.bufferSize = 235520;
    d.bitRate = bitRate;
    d.user = &s;
    d.input = &Stream::Input;
    return d;
}

inline _tagMuxStreamDesc AudioDesc(Stream& s, Audio kind)
{
    _tagMuxStreamDesc d{};
    d.streamId = AudioStreamId(kind);
    d.bufferSize = 4096;
    d.bitRate = AudioBitRate(kind);
    d.lpcmPayloadPerPack = kind == Audio::Lpcm ? 2008 : 0;
    d.user = &s;
    d.input = &Stream::Input;
    return d;
}

// A configuration as the system fills it.
inline _tagMuxConfig Config(_tagMuxStreamDesc* streams, uint32_t count, MuxOutputProc output)
{
    static _tagMuxOption option{100, {}};
    _tagMuxConfig c{};
    c.signature = MUX_CONFIG_SIGNATURE;
    c.option = &option;
    c.mode = MUX_MODE_VOBU_TABLE;
    c.packSize = MUX_PACK_SIZE;
    c.value20 = 1;
    c.value28 = 0x01010100;
    c.streamCount = count;
    c.streams = streams;
    c.output = output;
    return c;
}

}  // namespace Synthetic

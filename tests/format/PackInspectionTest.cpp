// What the copy of a movie file sees in a sector: a pack or not, and whether its PES packets are
// scrambled, from literal bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "format/PackInspection.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 2048-byte pack: the MPEG-2 pack header with `stuffing` bytes, one PES packet of stream `id`
// whose first flag byte is `flags`, and a padding packet filling the rest.
Bytes Pack(uint8_t id, uint8_t flags, uint8_t stuffing = 0)
{
    Bytes pack = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3,
                  static_cast<uint8_t>(0xF8 | stuffing)};
    pack.insert(pack.end(), stuffing, 0xFF);
    const Bytes pes = {0x00, 0x00, 0x01, id, 0x00, 0x0A, flags, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0};
    pack.insert(pack.end(), pes.begin(), pes.end());
    const size_t padding = 2048 - pack.size() - 6;
    const Bytes header = {0x00, 0x00, 0x01, 0xBE, static_cast<uint8_t>(padding >> 8), static_cast<uint8_t>(padding)};
    pack.insert(pack.end(), header.begin(), header.end());
    pack.resize(2048, 0xFF);
    return pack;
}

TEST(PackInspection, TellsPacksFromDamageAndScrambledFromClear)
{
    struct Case {
        const char* what;
        Bytes sector;
        Ps::PackState state;
    };
    Bytes mpeg1Pack = Pack(0xE0, 0x80);
    mpeg1Pack[4] = 0x21;  // '0010' marker: an MPEG-1 pack header
    Bytes overlong = Pack(0xE0, 0x80);
    overlong[14 + 4] = 0x08;  // the video packet claims 2058 bytes
    Bytes ended = Pack(0xE0, 0x80);
    ended[14 + 16 + 3] = 0xB9;  // the program end code in the padding's place
    Bytes cut = Pack(0xE0, 0x80);
    cut.resize(10);
    const Case cases[] = {
        {"video in the clear", Pack(0xE0, 0x80), Ps::PackState::Clear},
        {"video scrambled (11)", Pack(0xE0, 0xB0), Ps::PackState::Scrambled},
        {"video scrambled (01)", Pack(0xE0, 0x90), Ps::PackState::Scrambled},
        {"MPEG audio scrambled behind stuffing", Pack(0xC0, 0xA4, 3), Ps::PackState::Scrambled},
        {"private stream 1 scrambled", Pack(0xBD, 0xB0), Ps::PackState::Scrambled},
        {"private stream 2 carries no such bits", Pack(0xBF, 0xB0), Ps::PackState::Clear},
        {"an MPEG-1 syntax byte is no scrambling", Pack(0xE0, 0x30), Ps::PackState::Clear},
        {"zeros", Bytes(2048, 0), Ps::PackState::NotAPack},
        {"an MPEG-1 pack header", mpeg1Pack, Ps::PackState::NotAPack},
        {"a packet past the sector", overlong, Ps::PackState::NotAPack},
        {"an end code", ended, Ps::PackState::Clear},
        {"a sector cut short", cut, Ps::PackState::NotAPack},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ps::InspectPack(c.sector), c.state) << c.what;
}

}  // namespace

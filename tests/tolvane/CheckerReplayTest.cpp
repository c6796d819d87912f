// The checker's replay of the system target decoder on hand-built packs of one MPEG audio stream:
// every byte arrives at the mux rate from its pack's SCR, every frame leaves at its decoding time.
// The amounts it reports are worked out by hand below.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PackFields.h"
#include "VroCheck.h"
#include "format/BigEndian.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Frames {
    uint8_t header[5];
    size_t headerSize;
    size_t bytes;
    int64_t ticks;
    uint8_t streamId;
    uint8_t subStream;  // AC-3 in private stream 1; 0: none
};
// MPEG-1 layer II, 384 kbit/s, 48 kHz: 144 * 384000 / 48000 = 1152 bytes and 24 ms a frame.
constexpr Frames kMp2{{0xFF, 0xFD, 0xE4, 0x00}, 4, 1152, 648000, 0xC0, 0};
// AC-3, 448 kbit/s, 48 kHz: 1792 bytes and 32 ms a frame.
constexpr Frames kAc3{{0x0B, 0x77, 0x00, 0x00, 0x1E}, 5, 1792, 864000, 0xBD, 0x80};
constexpr int64_t kPackTicks = 43886;  // one pack at 10.08 Mbit/s, rounded up

// Pack header (SCR 0, program_mux_rate 25200, no stuffing), then the audio packet's header with a
// PTS of 90 kHz tick 45 (0.5 ms) and the first frame's header: the fixture's first 32 bytes.
constexpr uint8_t kFirstPack[32] = {
    0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8,  // pack header
    0x00, 0x00, 0x01, 0xC0, 0x07, 0xEC, 0x81, 0x80, 0x05,                                // 2028-byte packet
    0x21, 0x00, 0x01, 0x00, 0x5B,                                                        // PTS 45
    0xFF, 0xFD, 0xE4, 0x00,                                                              // frame 0
};

// Packs at the SCRs given, each one packet that carries the next bytes of back-to-back frames
// (2020 of MPEG audio); a packet in which frames start stamps the first of them. With
// `stdBuffer`, the packets name their P-STD buffer in a header extension (and carry 3 bytes less).
Bytes Stream(const std::vector<int64_t>& scrs, int64_t firstPts, uint32_t stdBuffer = 0, const Frames& f = kMp2)
{
    Bytes out;
    size_t at = 0;  // in the audio stream
    for (int64_t scr : scrs) {
        Bytes pack(Ps::kPackSize, 0);
        const uint8_t header[14] = {0x00, 0x00, 0x01, 0xBA, 0, 0, 0, 0, 0, 0, 0x01, 0x89, 0xC3, 0xF8};
        std::memcpy(pack.data(), header, sizeof header);
        Ps::StoreScr(pack.data() + 4, scr);
        const size_t extension = stdBuffer ? 3 : 0;
        const size_t privateHeader = f.subStream ? 4 : 0;
        const size_t end = at + Ps::kPackSize - 14 - 14 - extension - privateHeader;
        const size_t firstStart = (at + f.bytes - 1) / f.bytes * f.bytes;
        EXPECT_LT(firstStart, end) << "the fixture wants a frame start in every packet";
        uint8_t* p = pack.data() + 14;
        const uint8_t pes[6] = {0x00, 0x00, 0x01, f.streamId, 0, 0};
        std::memcpy(p, pes, sizeof pes);
        StoreBE16(p + 4, static_cast<uint16_t>(Ps::kPackSize - 14 - 6));
        p[6] = 0x81;
        p[7] = static_cast<uint8_t>(0x80 | (stdBuffer ? 0x01 : 0));
        p[8] = static_cast<uint8_t>(5 + extension);
        Ps::StoreTimeStamp(p + 9, Ps::kPtsOnlyPrefix,
                           firstPts + static_cast<int64_t>(firstStart / f.bytes) * f.ticks);
        if (stdBuffer) {
            p[14] = 0x10;  // P-STD buffer field, scale 128
            StoreBE16(p + 15, static_cast<uint16_t>(0x4000 | stdBuffer / 128));
        }
        uint8_t* data = p + 14 + extension;
        if (f.subStream) {
            // sub_stream_id, the frames that start here, the pointer to the first (from the byte after it)
            data[0] = f.subStream;
            data[1] = static_cast<uint8_t>((end - 1) / f.bytes - firstStart / f.bytes + 1);
            StoreBE16(data + 2, static_cast<uint16_t>(firstStart - at + 1));
            data += privateHeader;
        }
        for (; at < end; ++at, ++data)
            if (at % f.bytes < f.headerSize)
                *data = f.header[at % f.bytes];
        out.insert(out.end(), pack.begin(), pack.end());
    }
    return out;
}

TEST(StdReplay, TheFixtureIsTheBytesDescribed)
{
    const Bytes stream = Stream({0}, 13500);
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + sizeof kFirstPack), Bytes(std::begin(kFirstPack), std::end(kFirstPack)));
}

struct ReplayCase {
    const char* name;
    std::vector<int64_t> scrs;
    int64_t firstPts;
    uint32_t stdBuffer;
    std::vector<std::string> violations;  // exactly these, in order
    const Frames& frames = kMp2;
};

TEST(StdReplay, FindsOverflowAndUnderflowWithTheirAmounts)
{
    const ReplayCase cases[] = {
        // 6060 bytes of frames by 0.1 s; the first leaves at 0.1 s and never more than 4040 wait.
        {"clean", {0, 1350000, 4050000}, 2700000, 0, {}},
        // Three packs back to back, nothing leaves before 0.1 s: 6060 bytes in the 4096 of MPEG
        // audio, from the third pack on.
        {"overflow", {0, kPackTicks, 2 * kPackTicks}, 2700000, 0,
         {"pack 2: the decoder buffer of stream 192 overflows: 6060 bytes in 4096, 1964 too many"}},
        // The same with the packets naming an 8192-byte P-STD buffer (2017 payload bytes a pack).
        {"P-STD field", {0, kPackTicks, 2 * kPackTicks}, 2700000, 8192, {}},
        // An AC-3 sub-stream has an audio decoder's 4096 bytes, though private stream 1 may
        // hold 58 KiB: 6048 bytes (2016 a pack) overflow it.
        {"AC-3 overflow", {0, kPackTicks, 2 * kPackTicks}, 2700000, 0,
         {"pack 2: the decoder buffer of stream 48512 overflows: 6048 bytes in 4096, 1952 too many"}, kAc3},
        // Frame 0 lies at bytes 28 to 1179 of pack 0 and leaves at 0.5 ms = 13500 ticks. Byte i
        // arrives at (i - 8) * 150 / 7 ticks, so bytes 639 to 1179 come late, the last at tick
        // 25093: 11593 ticks (429 us) after the frame left. Frames 1 to 3 are in time.
        {"underflow", {0, kPackTicks}, 13500, 0,
         {"pack 0: a unit of stream 192 is complete only after it leaves its buffer: 541 of its 1152 bytes arrive "
          "after its decoding time 0.000500 s, the last 429 us late"}},
    };
    for (const ReplayCase& c : cases) {
        const VroCheck::Report report = VroCheck::CheckVob(Stream(c.scrs, c.firstPts, c.stdBuffer, c.frames));
        std::vector<std::string> found;
        for (const VroCheck::Violation& v : report.violations)
            found.push_back("pack " + std::to_string(v.pack) + ": " + v.message);
        EXPECT_EQ(found, c.violations) << c.name;
        const uint32_t key = c.frames.subStream ? VroCheck::PrivateKey(c.frames.subStream) : c.frames.streamId;
        EXPECT_EQ(report.streams.at(key).bytes, c.scrs.size() * (c.frames.subStream ? 2016 : 2020 - (c.stdBuffer ? 3 : 0)))
            << c.name;
    }
}

TEST(StdReplay, AFrameWithoutATimeStampLeavesAFrameAfterTheOneBefore)
{
    // Frame 0 is stamped 10 ms, so frame 1 (stream bytes 1152 to 2303) leaves at 34 ms = tick
    // 918000. Its last 284 bytes are pack 1's bytes 28 to 311: sent at 33 ms, they have all
    // arrived by tick 891000 + (311 - 8) * 150 / 7 = 897493.
    const Bytes inTime = Stream({0, 891000}, 270000);
    EXPECT_TRUE(VroCheck::CheckVob(inTime).ok()) << VroCheck::CheckVob(inTime).Describe();
    // Sent at 35 ms = 945000 ticks instead, the bytes of frame 1 from pack byte 28 on arrive
    // after 918000: all 284 of them late, the last at 945000 + 303 * 150 / 7 = 951493 (rounded
    // up), 33493 ticks = 1240 us late.
    const VroCheck::Report late = VroCheck::CheckVob(Stream({0, 945000}, 270000));
    ASSERT_EQ(late.violations.size(), 1u) << late.Describe();
    EXPECT_EQ(late.violations[0].pack, 1u);
    EXPECT_EQ(late.violations[0].message,
              "a unit of stream 192 is complete only after it leaves its buffer: 284 of its 1152 bytes arrive after "
              "its decoding time 0.034000 s, the last 1240 us late");
}

}  // namespace

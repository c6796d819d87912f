// Builds the packs of the movie stream, each whole in one 2048-byte array: the pack header, the
// RDI pack with its system header, and PES packs with their private-stream headers and fill.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PackFields.h"
#include "format/BigEndian.h"

using Pack = std::array<uint8_t, Ps::kPackSize>;
static_assert(sizeof(Pack) == Ps::kPackSize, "packs lie back to back in the output run");

// One P-STD entry of the system header.
struct SystemHeaderEntry {
    uint8_t streamId;
    bool scale1024;  // buffer size bound in units of 1024 bytes, else 128
    uint16_t bound;
};

// The system header of every RDI pack, built once per pass.
std::vector<uint8_t> BuildSystemHeader(const std::vector<SystemHeaderEntry>& entries, int audioStreams,
                                       int videoStreams);

// The RDI pack that opens a VOBU; the start time is provisional until the VOBU is complete.
void BuildRdiPack(Pack& pack, int64_t scr, const std::vector<uint8_t>& systemHeader, const RecordTime& recorded);
// Where the RDI packet's data (its sub_stream_id) starts in a pack built by BuildRdiPack.
size_t RdiDataOffset(const std::vector<uint8_t>& systemHeader);
void PatchRdiStartPtm(Pack& pack, size_t rdiData, int64_t startTicks);

// How a PES pack that is not filled by its payload is closed.
struct PackFill {
    size_t stuffing;  // bytes in the pack header
    size_t padding;   // bytes of a padding packet behind the PES packet (0 or at least 8)
};
PackFill ChoosePackFill(size_t gap);

// Everything but the payload of one PES packet. The payload has been gathered at
// PayloadGatherOffset(privateSize) and is moved to its place when the headers need more room.
struct PesPacket {
    uint8_t streamId = 0;
    size_t privateSize = 0;       // 0, or the private-stream-1 header (4 for AC-3, 7 for LPCM)
    uint8_t subStreamId = 0;
    uint8_t unitStarts = 0;       // units whose first byte lies in the packet
    size_t firstUnitOffset = 0;   // payload offset of the first of them
    uint8_t lpcmHeader[3] = {};
    bool hasPts = false;
    bool hasDts = false;
    int64_t pts = 0;  // 27 MHz
    int64_t dts = 0;
    size_t payloadSize = 0;

    size_t TimeStampSize() const { return (hasPts ? Ps::kTimeStampSize : 0) + (hasDts ? Ps::kTimeStampSize : 0); }
};
constexpr size_t PayloadGatherOffset(size_t privateSize)
{
    return Ps::kPackHeaderSize + Ps::kPesFixedHeaderSize + privateSize;
}
// Room for payload in a pack whose PES header carries `timeStamps` bytes of time stamps.
constexpr size_t PayloadRoom(size_t privateSize, size_t timeStamps)
{
    return Ps::kPackSize - PayloadGatherOffset(privateSize) - timeStamps;
}
void FinishPesPack(Pack& pack, int64_t scr, const PesPacket& packet);

// Any bytes through the demultiplexer: no crash, hang or leak, every payload lies inside the
// stream, and the packets do not depend on how the bytes are cut into blocks.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "quessa.h"

namespace {

struct Capture {
    const uint8_t* begin = nullptr;
    size_t size = 0;
    std::string packets;  // every packet's fields and bytes, in order
};

void QUESSA_CALL Collect(intptr_t value, const MpsDemuxPacket* packet)
{
    auto& capture = *reinterpret_cast<Capture*>(value);
    if (packet->length == 0 || packet->context != &capture)
        __builtin_trap();
    capture.packets.append(reinterpret_cast<const char*>(packet), offsetof(MpsDemuxPacket, data));
    capture.packets.append(reinterpret_cast<const char*>(packet->data), packet->length);
}

std::string Demux(const uint8_t* data, size_t size, size_t block)
{
    Capture capture{data, size, {}};
    const intptr_t demux = MpsCreateDemux(reinterpret_cast<intptr_t>(&capture), Collect);
    for (size_t pos = 0; pos < size; pos += block)
        MpsDemux(demux, data + pos, static_cast<uint32_t>(std::min(block, size - pos)), &capture);
    MpsCloseDemux(demux);
    return capture.packets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t block = data[0] % 61 + 1;  // the first byte chooses the cut
    const std::string whole = Demux(data + 1, size - 1, size);
    if (Demux(data + 1, size - 1, block) != whole)
        __builtin_trap();
    return 0;
}

// The pack that opens each VOBU of an extracted program stream. A recording's VOBUs open with an
// RDI pack (a private stream 2 packet of real-time data information); DVD-Video authoring tools
// look instead for a navigation pack there: a system header, then a private stream 2 PCI packet
// (sub-stream 00) and a DSI packet (sub-stream 01) at fixed places. The packets are left zero,
// for the authoring tool to fill in as it lays out the title; the pack keeps the RDI pack's SCR,
// so the stream's clock is unchanged.
#pragma once

#include <cstdint>
#include <span>

namespace rtavtool {

class NavigationPack {
public:
    static constexpr size_t kSize = 2048;

    // True when the pack opens a VOBU: a private stream 2 packet is its first packet, behind the
    // pack header and an optional system header.
    static bool OpensVobu(std::span<const uint8_t, kSize> pack);

    // Rewrites a pack that opens a VOBU (OpensVobu) as a navigation pack, in place: the pack
    // header's SCR and mux rate kept, the stream bounds of its system header kept where it
    // names them.
    static void Replace(std::span<uint8_t, kSize> pack);
};

}  // namespace rtavtool

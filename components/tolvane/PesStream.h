// One elementary stream of a pass: its descriptor, the unit it is packing now (held by the
// caller's buffer until the stream is asked again), and its decoder buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DecoderBuffer.h"
#include "FrameClock.h"
#include "tolvane.h"

class CPesStream {
public:
    // What the multiplexer knows of a kind of stream; one row per kind in PesStream.cpp.
    struct Kind {
        uint8_t firstId, lastId;     // the descriptor's stream ids: sub-stream ids inside private stream 1
        bool video;
        bool privateStream1;         // packed behind a sub-stream header
        bool fixedPayload;           // every full packet carries lpcmPayloadPerPack bytes
        uint32_t systemHeaderBound;  // the bound of its own system-header entry; 0: private stream 1's
    };

    // Null when the descriptor names no stream kind this multiplexer writes.
    static const Kind* KindOf(uint32_t streamId);
    // The header in front of the payload of each packet of a stream of `kind` with `streamId`.
    static size_t PrivateHeaderSize(const Kind& kind, uint32_t streamId);

    CPesStream(const _tagMuxStreamDesc& desc, const Kind& kind);

    const Kind& GetKind() const { return *m_kind; }
    bool IsVideo() const { return m_kind->video; }
    uint8_t PesStreamId() const;
    uint8_t SubStreamId() const { return static_cast<uint8_t>(m_desc.streamId); }
    size_t PrivateHeaderSize() const { return PrivateHeaderSize(*m_kind, m_desc.streamId); }
    uint32_t LpcmPayloadPerPack() const { return m_desc.lpcmPayloadPerPack; }
    CDecoderBuffer& Buffer() { return m_buffer; }

    // Asks the input for the next unit, skipping empty ones; false once the stream has ended.
    bool Fetch();
    // The unit's times from its raw ones: shifted onto the pass's clock, gaps filled.
    void Stamp(int64_t shift);
    // The first raw time of the unit (DTS, or PTS where there is none); kNoTime when none.
    int64_t RawStartTime() const;
    // The unit's first byte goes into a packet: as the packet's first unit start, which carries
    // the time stamps, or behind another one, when an audio frame is decoded as the frames
    // before it end.
    void Begin(bool stamped);

    bool HasUnit() const { return m_bHasUnit; }
    const _tagMuxAccessUnit& Unit() const { return m_unit; }
    uint32_t Offset() const { return m_nOffset; }
    uint32_t Remaining() const { return m_unit.length - m_nOffset; }
    void Consume(uint32_t n) { m_nOffset += n; }

    int64_t Pts() const { return m_nPts; }
    int64_t Dts() const { return m_nDts; }
    // When the unit leaves the decoder buffer: its DTS for video; for audio its PTS, or once it
    // has begun without a time stamp, the end of the frames before it.
    int64_t RemovalTime() const { return IsVideo() ? m_nDts : m_nRemoval; }
    int64_t PresentationEnd() const { return m_nEnd; }

    // Video units.
    bool StartsGroup() const;  // carries a GOP header or a sequence header
    bool IsIntra() const;      // an I picture
    bool IsFrameStart() const { return !(m_unit.pictureFlags & MUX_AU_SECOND_FIELD); }
    bool CompletesFrame() const { return m_unit.pictureFlags & MUX_AU_FRAME_COMPLETE; }
    bool IsReference() const { return m_unit.pictureFlags & MUX_AU_REFERENCE; }
    bool m_bStartsVobu = false;

    static constexpr int64_t kNoTime = INT64_MAX;

private:
    bool HasSequenceHeader() const;
    // Audio: the samples of the unit and their rate, 0 and 0 where its header cannot be read.
    void FrameLength(uint32_t& samples, uint32_t& rate) const;

    _tagMuxStreamDesc m_desc;
    const Kind* m_kind;
    CDecoderBuffer m_buffer;
    _tagMuxAccessUnit m_unit{};
    bool m_bHasUnit = false;
    uint32_t m_nOffset = 0;
    int64_t m_nPts = 0;
    int64_t m_nDts = 0;
    int64_t m_nEnd = 0;
    int64_t m_nRemoval = 0;
    int64_t m_nLastTime = kNoTime;
    CFrameClock m_clock;
};

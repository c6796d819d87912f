// Cuts an MPEG-1 or MPEG-2 video elementary stream into one access unit per coded picture, with
// its DTS, PTS, display duration and picture flags, delivered in decoding order. The video
// provider is the master of its VOB's time base, and it decides where the recording starts: at
// the first I picture behind a sequence header, where a decoder can start (a source cut at an
// arbitrary place holds pictures before it that nothing can decode).
#pragma once

#include <cstdint>
#include <deque>

#include "es/AuProvider.h"
#include "format/SequenceHeader.h"
#include "format/StartCodeScanner.h"
#include "format/StreamIds.h"

class CBitStream;

class CVideoAuProvider : public CAuProvider {
public:
    // Start codes that matter to the cutter.
    static constexpr uint32_t kPictureStartCode = VideoStartCode::Picture;
    static constexpr uint32_t kSequenceHeaderCode = VideoStartCode::SequenceHeader;
    static constexpr uint32_t kExtensionStartCode = VideoStartCode::Extension;
    static constexpr uint32_t kSequenceEndCode = VideoStartCode::SequenceEnd;
    static constexpr uint32_t kGroupStartCode = VideoStartCode::Gop;

    CVideoAuProvider();

    // Completes the unit under construction and delivers every unit still held.
    void FlushPending() override;

    // Duration of one field in 27 MHz ticks (Video::FieldPeriod of the sequence); 0 before a
    // sequence header or for the forbidden frame_rate_code 0.
    int64_t FieldPeriod() const { return m_nFieldPeriod; }

protected:
    void CutData(const uint8_t* data, uint32_t length, int64_t pts, int64_t dts) override;
    void ResetState() override;

private:
    // A completed unit waiting for its presentation time, and whether it is recorded.
    struct Held {
        CItemRef<CVideoAU> unit;
        bool recorded;
    };

    void AppendToCurrent(const uint8_t* data, uint32_t n);
    // Ends the unit under construction in front of a start code; one left empty is dropped.
    void EndUnit();
    void CompletePicture();
    // Whether the unit just timed is recorded: nothing before the first I picture behind a
    // sequence header, nor the B pictures of its group that lean on a picture before it.
    bool Records(const CVideoAU& unit, bool secondField);
    void ReleaseReferences();
    // Sets the presentation end and hands a recorded unit on; the others are dropped.
    void Deliver(Held held);
    void ParsePicture(CVideoAU& unit);
    void SetFieldCount(CVideoAU& unit);
    // The header or extension whose start code is at `offset` of the unit and was just read.
    void ReadSequenceHeader(CBitStream& bits, const CVideoAU& unit, int64_t offset);
    void ReadSequenceExtension(CBitStream& bits, const CVideoAU& unit, int64_t offset);
    void ReadGopHeader(const CVideoAU& unit, int64_t offset);
    static void ReadPictureHeader(CBitStream& bits, CVideoAU& unit, int64_t offset);
    static void ReadPictureCodingExtension(CBitStream& bits, CVideoAU& unit, int64_t offset);

    CItemRef<CVideoAU> m_pCurrent;
    CStartCodeScanner m_scanner;
    bool m_bInPicture = false;
    bool m_bSequenceFixed = false;
    bool m_bProgressiveSequence = false;
    bool m_bSecondFieldExpected = false;
    bool m_bLowDelay = false;        // the sequence has no B pictures and no reordering delay
    bool m_bStarted = false;         // the first recorded picture was found
    bool m_bLeadingB = false;        // B pictures now lean on a picture before the first recorded one
    bool m_bGopIndependent = false;  // the unit last parsed opens a closed group, its link intact
    uint32_t m_nFrameRateCode = 0;
    uint32_t m_nFrameRateExtensionN = 0;
    uint32_t m_nFrameRateExtensionD = 0;
    uint32_t m_nVbvBufferSize = 0;
    uint32_t m_nBitRateValue = 0;  // the sequence header's 18 bits
    // A coded picture fits the decoder buffer its sequence header names (at most the format's);
    // a "picture" that runs on past it is no video (zeros, junk) and is refused with
    // RTAV_E_SOURCE_DAMAGED rather than held in memory without end.
    uint32_t m_nMaxPictureBytes = Video::kMaxVbvBytes;
    uint32_t m_nLastLength = 0;  // of the unit completed last
    int64_t m_nFieldPeriod = 0;
    int64_t m_nPendingTimeStamp = kNoTimeStamp;
    int64_t m_nCarriedTimeStamp = kNoTimeStamp;
    int64_t m_nTimeOrigin = 0;
    int32_t m_nFieldCounter = -2;
    int32_t m_nReferenceFields = 2;
    int32_t m_nReferenceDelay = 2;
    std::deque<Held> m_reorderList;
};

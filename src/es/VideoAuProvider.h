// Cuts an MPEG-1 or MPEG-2 video elementary stream into one access unit per coded picture, with
// its DTS, PTS, display duration and picture flags, delivered in decoding order. The video
// provider is the master of its VOB's time base.
#pragma once

#include <cstdint>
#include <deque>

#include "es/AuProvider.h"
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
    // A coded picture fits its decoder's buffer, well under 2 MB at every level recorded here; a
    // "picture" that runs on past this is no video (zeros, say) and is refused with
    // RTAV_E_SOURCE_UNREADABLE rather than held in memory without end.
    static constexpr uint32_t kMaxPictureBytes = 8u << 20;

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
    void AppendToCurrent(const uint8_t* data, uint32_t n);
    void CompletePicture();
    void ReleaseReferences();
    void ParsePicture(CVideoAU& unit);
    void SetFieldCount(CVideoAU& unit);
    // The header or extension whose start code is at `offset` of the unit and was just read.
    void ReadSequenceHeader(CBitStream& bits, const CVideoAU& unit, int64_t offset);
    void ReadSequenceExtension(CBitStream& bits, const CVideoAU& unit, int64_t offset);
    static void ReadPictureHeader(CBitStream& bits, CVideoAU& unit, int64_t offset);
    static void ReadPictureCodingExtension(CBitStream& bits, CVideoAU& unit, int64_t offset);

    CItemRef<CVideoAU> m_pCurrent;
    CStartCodeScanner m_scanner;
    bool m_bInPicture = false;
    bool m_bSequenceFixed = false;
    bool m_bProgressiveSequence = false;
    bool m_bSecondFieldExpected = false;
    uint32_t m_nFrameRateCode = 0;
    uint32_t m_nFrameRateExtensionN = 0;
    uint32_t m_nFrameRateExtensionD = 0;
    int64_t m_nFieldPeriod = 0;
    int64_t m_nPendingTimeStamp = kNoTimeStamp;
    int64_t m_nCarriedTimeStamp = kNoTimeStamp;
    int64_t m_nTimeOrigin = 0;
    int32_t m_nFieldCounter = -2;
    int32_t m_nReferenceFields = 2;
    int32_t m_nReferenceDelay = 2;
    std::deque<CItemRef<CVideoAU>> m_reorderList;
};

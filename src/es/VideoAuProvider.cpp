#include "es/VideoAuProvider.h"

#include <algorithm>
#include <array>
#include <span>

#include "es/BitStream.h"
#include "es/InputStream.h"
#include "format/PictureHeader.h"
#include "format/SequenceHeader.h"
#include "platform/Win32Exception.h"
#include "rtav/rtav.h"

namespace {

using Video::kPictureCodingExtensionId;
using Video::kSequenceExtensionId;
constexpr size_t kStartCodeSize = 4;
// A sequence extension's bits behind its 4-bit identifier.
constexpr unsigned kExtensionFieldBits = (Video::kSequenceExtensionSize - kStartCodeSize) * 8 - 4;

// Aligns, then moves to the next 00 00 01; false when the data ends first.
bool NextStartCode(CBitStream& bits)
{
    bits.AlignToByte();
    while (bits.PeekBits(24) != 0x000001) {
        if (bits.AtEnd())
            return false;
        bits.SkipBits(8);
    }
    return true;
}

// The unit's bytes from the start code at `offset` on, zero-padded to N.
template <size_t N>
std::array<uint8_t, N> HeaderBytes(const CVideoAU& unit, int64_t offset)
{
    const size_t at = static_cast<size_t>(offset);
    return Video::ZeroPadded<N>(std::span<const uint8_t>(unit.Data() + at, unit.Length() - at));
}

// Timestamp of a block for the picture that starts in it: its DTS, else its PTS.
int64_t BlockStamp(int64_t pts, int64_t dts) { return dts != kNoTimeStamp ? dts : pts; }

}  // namespace

CVideoAuProvider::CVideoAuProvider() { SetMaster(this); }

void CVideoAuProvider::ResetState()
{
    m_pCurrent.Reset();
    m_scanner.Reset();
    m_bInPicture = false;
    m_bSequenceFixed = false;
    m_bProgressiveSequence = false;
    m_bSecondFieldExpected = false;
    m_bLowDelay = false;
    m_bStarted = false;
    m_bLeadingB = false;
    m_bGopIndependent = false;
    m_nFrameRateCode = 0;
    m_nFrameRateExtensionN = 0;
    m_nFrameRateExtensionD = 0;
    m_nVbvBufferSize = 0;
    m_nBitRateValue = 0;
    m_nMaxPictureBytes = Video::kMaxVbvBytes;
    m_nLastLength = 0;
    m_nFieldPeriod = 0;
    m_nPendingTimeStamp = kNoTimeStamp;
    m_nCarriedTimeStamp = kNoTimeStamp;
    m_nTimeOrigin = 0;
    m_nFieldCounter = -2;
    m_nReferenceFields = 2;
    m_nReferenceDelay = 2;
    m_reorderList.clear();
    SetMaster(this);
}

void CVideoAuProvider::AppendToCurrent(const uint8_t* data, uint32_t n)
{
    if (n == 0)
        return;  // an empty block never makes an empty unit
    if (uint64_t{m_pCurrent ? m_pCurrent->Length() : 0} + n > m_nMaxPictureBytes)
        RaiseError(RTAV_E_SOURCE_DAMAGED);
    if (!m_pCurrent) {
        // Room for a picture a little larger than the last one: most pictures then grow in
        // place, rather than being moved each time their capacity doubles.
        m_pCurrent.Reset(new CVideoAU);
        m_pCurrent->Reserve(std::max(n, std::min(m_nLastLength + m_nLastLength / 8, m_nMaxPictureBytes)));
    }
    m_pCurrent->Append(data, n);
}

void CVideoAuProvider::EndUnit()
{
    if (m_pCurrent && m_pCurrent->Length() == 0)
        m_pCurrent.Reset();
    CompletePicture();
}

void CVideoAuProvider::CutData(const uint8_t* data, uint32_t length, int64_t pts, int64_t dts)
{
    // The cutter acts on these codes alone: the slices between them, many to a picture, are
    // passed over in the scanner rather than stopped at.
    const auto cuts = [](uint32_t code) {
        return code == kPictureStartCode || code == kSequenceHeaderCode || code == kGroupStartCode ||
               code == kSequenceEndCode;
    };
    bool stampsTaken = false;
    size_t p = 0;  // index in `data`, whose front moves as bytes go into the current unit
    for (;;) {
        const size_t found = m_scanner.ScanFor(data, length, p, cuts);
        if (found == CStartCodeScanner::kNotFound) {
            AppendToCurrent(data, length);
            break;
        }
        p = found;
        const uint32_t code = m_scanner.Code();
        // Until the recording starts, bytes in front of a sequence header are a unit of their
        // own (the rest of a cut picture), so that the first recorded unit begins with it.
        const bool ends = m_bInPicture
                              ? code == kPictureStartCode || code == kSequenceHeaderCode || code == kGroupStartCode
                              : !m_bStarted && code == kSequenceHeaderCode;
        bool straddling = false;
        if (ends) {
            if (p >= 4) {
                const uint32_t before = static_cast<uint32_t>(p - 4);
                AppendToCurrent(data, before);
                data += before;
                length -= before;
                p = 4;
                EndUnit();
            } else {
                // The code began in the previous block: its first bytes end the current unit.
                straddling = true;
                if (m_pCurrent) {
                    uint8_t head[4];
                    const uint32_t k = std::min<uint32_t>(static_cast<uint32_t>(4 - p), m_pCurrent->Length());
                    m_pCurrent->CopyOut(head, m_pCurrent->Length() - k, k);
                    m_pCurrent->Truncate(k);
                    EndUnit();
                    AppendToCurrent(head, k);
                }
            }
            m_bInPicture = false;
        }
        if (m_bInPicture && code == kSequenceEndCode) {
            AppendToCurrent(data, static_cast<uint32_t>(p));
            if (m_pCurrent)
                m_pCurrent->m_bHasSequenceEnd = true;
            data += p;
            length -= static_cast<uint32_t>(p);
            p = 0;
            CompletePicture();
            m_bInPicture = false;
        }
        if (code == kPictureStartCode) {
            m_bInPicture = true;
            if (straddling) {
                m_nPendingTimeStamp = m_nCarriedTimeStamp;
                m_nCarriedTimeStamp = kNoTimeStamp;
            } else {
                if (!stampsTaken && BlockStamp(pts, dts) != kNoTimeStamp)
                    m_nPendingTimeStamp = BlockStamp(pts, dts);
                stampsTaken = true;
            }
        }
    }
    if (!stampsTaken && BlockStamp(pts, dts) != kNoTimeStamp)
        m_nCarriedTimeStamp = BlockStamp(pts, dts);
}

void CVideoAuProvider::CompletePicture()
{
    if (!m_pCurrent)
        return;
    CVideoAU& unit = *m_pCurrent;
    m_nLastLength = unit.Length();
    ParsePicture(unit);
    if (m_nPendingTimeStamp != kNoTimeStamp) {
        m_nTimeOrigin = m_nPendingTimeStamp - m_nFirstDts;
        m_nFieldCounter = -2;
        m_nPendingTimeStamp = kNoTimeStamp;
    }
    unit.m_nDts = m_nFieldPeriod * m_nFieldCounter + m_nTimeOrigin + m_nOffset;
    const bool recorded = Records(unit, unit.m_bFieldPicture && m_bSecondFieldExpected);
    if (m_bLowDelay) {
        // Nothing waits for a later picture: each is shown as it is decoded.
        ReleaseReferences();
        unit.m_nPts = unit.m_nDts;
        SetFieldCount(unit);
        m_nFieldCounter += unit.m_nFieldCount;
        if (recorded && m_nRecordingStart == kNoTimeStamp)
            m_nRecordingStart = unit.m_nPts;
        Deliver({std::move(m_pCurrent), recorded});
        return;
    }
    if (unit.m_nPictureCodingType == CVideoAU::kB) {
        unit.m_nPts = unit.m_nDts;
        SetFieldCount(unit);
        m_nFieldCounter += unit.m_nFieldCount;
        m_nReferenceDelay += unit.m_nFieldCount;
    } else {
        if (!m_bSecondFieldExpected)
            ReleaseReferences();
        if (unit.m_bFieldPicture)
            m_nFieldCounter += m_bSecondFieldExpected ? m_nReferenceFields - 1 : 1;
        else
            m_nFieldCounter += m_nReferenceFields;
        SetFieldCount(unit);
    }
    m_reorderList.push_back({std::move(m_pCurrent), recorded});
}

bool CVideoAuProvider::Records(const CVideoAU& unit, bool secondField)
{
    if (!m_bStarted) {
        m_bStarted = unit.m_bHasSequenceHeader && unit.m_nPictureCodingType == CVideoAU::kI;
        m_bLeadingB = !m_bGopIndependent;
        return m_bStarted;
    }
    if (unit.m_nPictureCodingType == CVideoAU::kB)
        return !m_bLeadingB;
    if (!secondField)
        m_bLeadingB = false;  // the next reference: later B pictures lean on recorded ones only
    return true;
}

void CVideoAuProvider::SetFieldCount(CVideoAU& unit)
{
    if (unit.m_bFieldPicture) {
        unit.m_nFieldCount = 1;
        unit.m_bSecondField = m_bSecondFieldExpected;
        m_bSecondFieldExpected = !m_bSecondFieldExpected;
        return;
    }
    unit.m_nFieldCount = Video::FrameFieldCount(m_bProgressiveSequence, unit.m_bRepeatFirstField, unit.m_bTopFieldFirst);
    m_bSecondFieldExpected = false;
    unit.m_bSecondField = false;
}

void CVideoAuProvider::ReleaseReferences()
{
    if (m_reorderList.empty())
        return;
    CVideoAU& head = *m_reorderList.front().unit;
    head.m_nPts = m_nReferenceDelay * m_nFieldPeriod + head.m_nDts;
    m_nReferenceFields = head.m_nFieldCount;
    if (head.m_bFieldPicture && m_reorderList.size() > 1) {
        CVideoAU& secondField = *m_reorderList[1].unit;
        secondField.m_nPts = head.m_nFieldCount * m_nFieldPeriod + head.m_nPts;
        m_nReferenceFields += secondField.m_nFieldCount;
    }
    // The recording starts with the earliest picture shown of the first ones recorded (no time
    // stamp is as late as kNoTimeStamp, which stands for "not yet").
    const bool first = m_nRecordingStart == kNoTimeStamp;
    for (Held& held : m_reorderList) {
        // Damaged field order can leave a reference picture here that no rule above timed:
        // it is shown when it is decoded rather than at no time at all.
        if (held.unit->m_nPts == kNoTimeStamp)
            held.unit->m_nPts = held.unit->m_nDts;
        if (first && held.recorded)
            m_nRecordingStart = std::min(m_nRecordingStart, held.unit->m_nPts);
    }
    while (!m_reorderList.empty()) {
        Held held = std::move(m_reorderList.front());
        m_reorderList.pop_front();
        Deliver(std::move(held));
    }
    m_nReferenceDelay = m_nReferenceFields;
}

void CVideoAuProvider::Deliver(Held held)
{
    CVideoAU& unit = *held.unit;
    unit.m_nPresentationEnd = unit.m_nFieldCount * m_nFieldPeriod + unit.m_nPts;
    if (held.recorded)
        DeliverAu(held.unit.Detach());
}

void CVideoAuProvider::FlushPending()
{
    CompletePicture();
    ReleaseReferences();
}

void CVideoAuProvider::ParsePicture(CVideoAU& unit)
{
    CByteArrayInputStream input(unit.Data(), unit.Length());
    CBitStream bits(input);
    m_bGopIndependent = false;  // without a group-of-pictures header, nothing says so
    while (NextStartCode(bits)) {
        const int64_t offset = bits.GetBytePosition();
        const uint32_t code = bits.GetWord32();
        if (bits.AtEnd())
            break;  // a code cut off by the end of the unit
        if (code == kSequenceHeaderCode) {
            unit.m_bHasSequenceHeader = true;
            if (!m_bSequenceFixed)
                ReadSequenceHeader(bits, unit, offset);
        } else if (code == kExtensionStartCode) {
            const uint32_t id = bits.GetBits(4);
            if (id == kSequenceExtensionId && !m_bSequenceFixed)
                ReadSequenceExtension(bits, unit, offset);
            else if (id == kPictureCodingExtensionId)
                ReadPictureCodingExtension(bits, unit, offset);
        } else if (code == kGroupStartCode) {
            unit.m_bHasGopHeader = true;
            ReadGopHeader(unit, offset);
        } else if (code == kPictureStartCode) {
            unit.m_bHasPictureHeader = true;
            unit.m_nPictureHeaderOffset = static_cast<int32_t>(offset);
            ReadPictureHeader(bits, unit, offset);
        } else if (unit.m_bHasPictureHeader) {
            break;  // the first slice: the header area is over
        }
    }
    if (unit.m_bHasSequenceHeader && !m_bSequenceFixed) {
        m_bSequenceFixed = true;
        m_nFieldPeriod = Video::FieldPeriod(m_nFrameRateCode, m_nFrameRateExtensionN, m_nFrameRateExtensionD);
        m_nMaxPictureBytes = Video::MaxPictureBytes(m_nVbvBufferSize, m_nBitRateValue);
    }
}

void CVideoAuProvider::ReadSequenceHeader(CBitStream& bits, const CVideoAU& unit, int64_t offset)
{
    // Its start code is whole, and the padding holds the longest header: it always parses.
    const auto header = Video::ParseSequenceHeader(HeaderBytes<Video::kSequenceHeaderMaxSize>(unit, offset));
    if (!header)
        return;
    m_nFrameRateCode = header->frameRateCode;
    m_nVbvBufferSize = header->vbvValue;
    m_nBitRateValue = header->bitRateValue;
    m_bProgressiveSequence = true;  // MPEG-1 has no extension to say otherwise
    bits.SkipBits(static_cast<unsigned>(header->size - kStartCodeSize) * 8);
}

void CVideoAuProvider::ReadSequenceExtension(CBitStream& bits, const CVideoAU& unit, int64_t offset)
{
    // Called once its identifier has been read as a sequence extension's: it always parses.
    const auto extension = Video::ParseSequenceExtension(HeaderBytes<Video::kSequenceExtensionSize>(unit, offset));
    if (!extension)
        return;
    m_bProgressiveSequence = extension->progressive;
    m_bLowDelay = extension->lowDelay;
    m_nFrameRateExtensionN = extension->frameRateExtensionN;
    m_nFrameRateExtensionD = extension->frameRateExtensionD;
    m_nVbvBufferSize |= extension->vbvExtension << 10;
    bits.SkipBits(kExtensionFieldBits);
}

void CVideoAuProvider::ReadGopHeader(const CVideoAU& unit, int64_t offset)
{
    const auto gop = Video::ParseGopHeader(HeaderBytes<Video::kGopHeaderSize>(unit, offset));
    m_bGopIndependent = gop && gop->closedGop && !gop->brokenLink;
}

void CVideoAuProvider::ReadPictureHeader(CBitStream& bits, CVideoAU& unit, int64_t offset)
{
    // Its start code is whole, and the padding holds the rest: it always parses.
    const auto type = Video::ParsePictureCodingType(HeaderBytes<Video::kPictureHeaderSize>(unit, offset));
    unit.m_nPictureCodingType = static_cast<uint8_t>(type.value_or(CVideoAU::kNone));
    bits.SkipBits((Video::kPictureHeaderSize - kStartCodeSize) * 8);
    unit.m_bFieldPicture = false;  // MPEG-1 values, until a picture coding extension
    unit.m_bRepeatFirstField = false;
    unit.m_bTopFieldFirst = false;
}

void CVideoAuProvider::ReadPictureCodingExtension(CBitStream& bits, CVideoAU& unit, int64_t offset)
{
    // Called once its identifier has been read as a picture coding extension's: it always parses.
    const auto extension =
        Video::ParsePictureCodingExtension(HeaderBytes<Video::kPictureCodingExtensionSize>(unit, offset));
    if (!extension)
        return;
    unit.m_bFieldPicture = extension->IsFieldPicture();
    unit.m_bTopFieldFirst = extension->topFieldFirst;
    unit.m_bRepeatFirstField = extension->repeatFirstField;
    bits.SkipBits((Video::kPictureCodingExtensionSize - kStartCodeSize) * 8 - 4);
}

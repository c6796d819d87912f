#include "es/AccessUnit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "format/BigEndian.h"

CAccessUnit::CAccessUnit(const uint8_t* data, uint32_t length)
{
    Append(data, length);
}

CAccessUnit::~CAccessUnit() { std::free(m_pData); }

void CAccessUnit::Reserve(uint32_t n)
{
    const uint64_t needed = uint64_t{m_nLength} + n;
    if (needed <= m_nCapacity)
        return;
    // The capacity at least doubles (in whole granules), so a picture assembled from many packet
    // payloads is moved a few times, not once per payload.
    const auto granules = [](uint64_t bytes) { return (bytes + kGrowthGranule - 1) / kGrowthGranule * kGrowthGranule; };
    uint64_t capacity = granules(std::max(needed, uint64_t{m_nCapacity} * 2));
    if (capacity > INT32_MAX)
        capacity = granules(needed);
    if (capacity > INT32_MAX)
        throw std::bad_alloc();
    void* grown = std::realloc(m_pData, capacity);
    if (!grown)
        throw std::bad_alloc();
    m_pData = static_cast<uint8_t*>(grown);
    m_nCapacity = static_cast<uint32_t>(capacity);
}

void CAccessUnit::Append(const uint8_t* data, uint32_t n)
{
    if (n == 0)
        return;
    Reserve(n);
    std::memcpy(m_pData + m_nLength, data, n);
    m_nLength += n;
}

void CAccessUnit::AppendByte(uint8_t byte) { Append(&byte, 1); }

uint32_t CAccessUnit::CopyOut(uint8_t* destination, uint32_t offset, uint32_t n) const
{
    if (offset >= m_nLength)
        return 0;
    const uint32_t count = std::min(n, m_nLength - offset);
    std::memcpy(destination, m_pData + offset, count);
    return count;
}

void CAccessUnit::Truncate(uint32_t n) { m_nLength -= std::min(m_nLength, n); }

void CAccessUnit::SwapWordBytes() { ::SwapWordBytes(m_pData, m_nLength); }

void CAccessUnit::GetInfo(_tagMuxAccessUnit& record) const
{
    record = _tagMuxAccessUnit{};
    record.data = m_pData;
    record.length = m_nLength;
    record.pts = m_nPts;
    record.dts = m_nDts;
}

void CLpcmAU::GetInfo(_tagMuxAccessUnit& record) const
{
    CAccessUnit::GetInfo(record);
    std::copy(m_header.begin(), m_header.end(), record.lpcmHeader);
}

uint8_t CVideoAU::PictureFlags() const
{
    uint8_t flags = MUX_AU_PICTURE;
    if (m_bHasGopHeader)
        flags |= MUX_AU_GOP_HEADER;
    if (m_bHasSequenceEnd)
        flags |= MUX_AU_SEQUENCE_END;
    if (m_bSecondField || !m_bFieldPicture)
        flags |= MUX_AU_FRAME_COMPLETE;
    if (m_nPictureCodingType != kB)
        flags |= MUX_AU_REFERENCE;
    if (m_bSecondField)
        flags |= MUX_AU_SECOND_FIELD;
    return flags;
}

void CVideoAU::GetInfo(_tagMuxAccessUnit& record) const
{
    CAccessUnit::GetInfo(record);
    record.pictureFlags = PictureFlags();
    record.pictureHeaderOffset = m_nPictureHeaderOffset;
    record.presentationEnd = m_nPresentationEnd;
}

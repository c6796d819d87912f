// Access units: one coded picture or audio frame with its time stamps, reference counted, handed
// to the multiplexer as a _tagMuxAccessUnit that points into the unit's own buffer.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "es/IAuProvider.h"
#include "tolvane/tolvane.h"

// Base of everything a CQueue holds. The count starts at 1, owned by whoever constructed it.
class CQueueItem {
public:
    CQueueItem() = default;
    CQueueItem(const CQueueItem&) = delete;
    CQueueItem& operator=(const CQueueItem&) = delete;
    virtual ~CQueueItem() = default;

    // The new count.
    virtual int32_t AddRef() { return ++m_nRefCount; }
    // 1 when this call destroyed the item, else 0.
    virtual int Release()
    {
        if (--m_nRefCount > 0)
            return 0;
        delete this;
        return 1;
    }

private:
    std::atomic<int32_t> m_nRefCount{1};
};

// One reference to a queue item, released when the holder goes away.
template <class T>
class CItemRef {
public:
    CItemRef() = default;
    explicit CItemRef(T* item) : m_pItem(item) {}  // adopts the caller's reference
    CItemRef(CItemRef&& other) noexcept : m_pItem(std::exchange(other.m_pItem, nullptr)) {}
    CItemRef& operator=(CItemRef&& other) noexcept
    {
        if (this != &other)
            Reset(std::exchange(other.m_pItem, nullptr));
        return *this;
    }
    ~CItemRef() { Reset(); }

    T* Get() const { return m_pItem; }
    T* operator->() const { return m_pItem; }
    T& operator*() const { return *m_pItem; }
    explicit operator bool() const { return m_pItem != nullptr; }
    // Hands the reference to the caller.
    T* Detach() { return std::exchange(m_pItem, nullptr); }
    void Reset(T* item = nullptr)
    {
        if (T* old = std::exchange(m_pItem, item))
            old->Release();
    }

private:
    T* m_pItem = nullptr;
};

class CAccessUnit : public CQueueItem {
public:
    static constexpr uint32_t kGrowthGranule = 256;

    CAccessUnit() = default;
    CAccessUnit(const uint8_t* data, uint32_t length);
    ~CAccessUnit() override;

    // Room for n more bytes, in whole granules; throws std::bad_alloc and keeps the old buffer.
    void Reserve(uint32_t n);
    void Append(const uint8_t* data, uint32_t n);
    void AppendByte(uint8_t byte);
    // Copies up to n bytes from `offset` on; the number copied (0 when offset >= length).
    uint32_t CopyOut(uint8_t* destination, uint32_t offset, uint32_t n) const;
    // Drops up to n bytes from the end; the capacity stays.
    void Truncate(uint32_t n);
    // Swaps the two bytes of every 16-bit word: little-endian words become big-endian.
    void SwapWordBytes();

    // Fills the multiplexer's record; it points into this unit, which must outlive it.
    virtual void GetInfo(_tagMuxAccessUnit& record) const;

    const uint8_t* Data() const { return m_pData; }
    uint32_t Length() const { return m_nLength; }
    uint32_t Capacity() const { return m_nCapacity; }

    int64_t m_nPts = kNoTimeStamp;
    int64_t m_nDts = kNoTimeStamp;

private:
    uint8_t* m_pData = nullptr;
    uint32_t m_nCapacity = 0;
    uint32_t m_nLength = 0;
};

// One MPEG audio, AC-3 or LPCM frame; complete when its length reaches the expected length.
class CAudioAU : public CAccessUnit {
public:
    bool IsComplete() const { return Length() >= m_nExpectedLength; }

    uint32_t m_nExpectedLength = 0;
    int32_t m_nSamplesPerFrame = 0;
};

// One LPCM frame with the three header bytes the multiplexer writes in front of it.
class CLpcmAU : public CAudioAU {
public:
    void GetInfo(_tagMuxAccessUnit& record) const override;

    std::array<uint8_t, 3> m_header{};
};

// One coded picture with the headers in front of it.
class CVideoAU : public CAccessUnit {
public:
    enum PictureCodingType : uint8_t { kNone = 0, kI = 1, kP = 2, kB = 3 };

    using CAccessUnit::CAccessUnit;
    void GetInfo(_tagMuxAccessUnit& record) const override;
    // The multiplexer's MUX_AU_... flags.
    uint8_t PictureFlags() const;

    bool m_bHasSequenceHeader = false;
    bool m_bHasGopHeader = false;
    bool m_bHasPictureHeader = false;
    bool m_bHasSequenceEnd = false;
    int32_t m_nPictureHeaderOffset = 0;
    uint8_t m_nPictureCodingType = kNone;
    bool m_bFieldPicture = false;
    bool m_bRepeatFirstField = false;
    bool m_bTopFieldFirst = false;
    int32_t m_nFieldCount = 2;
    int64_t m_nPresentationEnd = 0;
    bool m_bSecondField = false;
};

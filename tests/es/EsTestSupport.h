// Builders of small elementary streams and a consumer that keeps what it receives.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "es/AccessUnit.h"
#include "es/IAuProvider.h"
#include "es/Queue.h"

using Bytes = std::vector<uint8_t>;

// Writes fields most significant bit first.
class BitWriter {
public:
    BitWriter& Put(uint32_t value, unsigned bits)
    {
        for (unsigned i = bits; i-- > 0;) {
            if (m_nBit == 0)
                m_bytes.push_back(0);
            m_bytes.back() |= static_cast<uint8_t>(((value >> i) & 1) << (7 - m_nBit));
            m_nBit = (m_nBit + 1) % 8;
        }
        return *this;
    }
    Bytes Take() { return std::move(m_bytes); }

private:
    Bytes m_bytes;
    unsigned m_nBit = 0;
};

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes StartCode(uint8_t code) { return {0x00, 0x00, 0x01, code}; }

inline Bytes SequenceHeader(uint32_t frameRateCode)
{
    return StartCode(0xB3) + BitWriter()
                                 .Put(720, 12).Put(480, 12).Put(2, 4).Put(frameRateCode, 4)
                                 .Put(20000, 18).Put(1, 1).Put(112, 10).Put(0, 1).Put(0, 1).Put(0, 1)
                                 .Take();
}

inline Bytes SequenceExtension(bool progressive, uint32_t extensionN = 0, uint32_t extensionD = 0,
                               bool lowDelay = false)
{
    return StartCode(0xB5) + BitWriter()
                                 .Put(1, 4).Put(0x48, 8).Put(progressive, 1).Put(1, 2).Put(0, 2).Put(0, 2)
                                 .Put(0, 12).Put(1, 1).Put(0, 8).Put(lowDelay, 1).Put(extensionN, 2)
                                 .Put(extensionD, 5)
                                 .Take();
}

// closed_gop: the B pictures in front of its I picture need no picture of an earlier group.
inline Bytes GopHeader(bool closed = false)
{
    return StartCode(0xB8) + Bytes{0x00, 0x08, 0x00, static_cast<uint8_t>(closed ? 0x40 : 0x00)};
}

inline Bytes PictureHeader(uint8_t type)
{
    return StartCode(0x00) + BitWriter().Put(0, 10).Put(type, 3).Put(0xFFFF, 16).Put(0, 3).Take();
}

// picture_structure 3 is a frame, 1 and 2 are fields.
inline Bytes PictureCodingExtension(uint32_t structure, bool topFieldFirst, bool repeatFirstField)
{
    return StartCode(0xB5) + BitWriter()
                                 .Put(8, 4).Put(0xFFFF, 16).Put(0, 2).Put(structure, 2).Put(topFieldFirst, 1)
                                 .Put(0, 5).Put(repeatFirstField, 1).Put(0, 1).Put(0, 1).Put(0, 7)
                                 .Take();
}

// A slice of n payload bytes that hold no start code.
inline Bytes Slice(size_t n) { return StartCode(0x01) + Bytes(n, 0x5A); }

// One coded frame picture of an MPEG-2 stream.
inline Bytes FramePicture(uint8_t type, bool topFieldFirst = false, bool repeatFirstField = false)
{
    return PictureHeader(type) + PictureCodingExtension(3, topFieldFirst, repeatFirstField) + Slice(40);
}

// Keeps every unit it receives and counts the ends.
class RecordingConsumer : public CAuConsumer {
public:
    int PutAu(CAccessUnit* unit) override
    {
        unit->AddRef();
        units.emplace_back(unit);
        return 1;
    }
    void EndOfStream(bool abort) override { ++(abort ? aborts : ends); }
    void Reset() override { units.clear(); }

    template <class T>
    T& At(size_t i) const { return dynamic_cast<T&>(*units.at(i)); }
    Bytes Concatenated() const
    {
        Bytes all;
        for (const auto& unit : units)
            all.insert(all.end(), unit->Data(), unit->Data() + unit->Length());
        return all;
    }

    std::vector<CItemRef<CAccessUnit>> units;
    int ends = 0;
    int aborts = 0;
};

// Feeds `stream` to `provider` in blocks of `block` bytes, without time stamps.
inline void FeedInBlocks(IAuProvider& provider, const Bytes& stream, size_t block)
{
    for (size_t at = 0; at < stream.size(); at += block) {
        const size_t n = std::min(block, stream.size() - at);
        provider.PutData(stream.data() + at, static_cast<uint32_t>(n), kNoTimeStamp, kNoTimeStamp);
    }
}

// A fixture of tests/data, read whole.
Bytes ReadFixture(const std::string& name);
// The path of a fixture.
std::string FixturePath(const std::string& name);

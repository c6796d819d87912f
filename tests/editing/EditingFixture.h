// What the editing tests share: a recording in a fresh folder, a handle that has opened it, and
// output records whose bytes start as a known pattern, so that a test sees which bytes a call
// wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "TestHandle.h"
#include "TestFolder.h"
#include "editing/EditingRecording.h"
#include "rtav/rtav.h"

namespace editing {

constexpr int kInvalidData = 13;
constexpr int kInvalidParameter = 87;
constexpr int kInsufficientBuffer = 122;
constexpr uint8_t kUntouched = 0xAB;


// A record of type T filled with kUntouched, with its size field set.
template <class T>
T Blank()
{
    T record;
    std::memset(&record, kUntouched, sizeof record);
    record.cbSize = sizeof record;
    return record;
}

// A 65-byte text area holding `text` zero-padded.
inline std::string Padded(const std::string& text) { return text + std::string(RTAV_TEXT_SIZE - text.size(), '\0'); }
inline std::string Area(const char (&area)[RTAV_TEXT_SIZE]) { return std::string(area, RTAV_TEXT_SIZE); }

inline bool Untouched(const void* bytes, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < size; ++i)
        if (p[i] != kUntouched)
            return false;
    return true;
}

inline bool SameTime(const RtavSystemTime& a, const RtavSystemTime& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline const RtavManufacturerInfo& Maker()
{
    static const RtavManufacturerInfo maker{sizeof(RtavManufacturerInfo), "EDITOR", 6, "edited", 6};
    return maker;
}

// A folder holding the editing recording, and a handle that has opened it.
class EditingTest : public ::testing::Test {
protected:
    void SetUp() override { Open(); }
    void Open(Options options = {})
    {
        m_ifo = WriteRecording(m_folder.path(), options);
        m_original = ReadBytes(m_ifo);
        ASSERT_EQ(RtavOpen(m_handle, m_folder.wide().c_str()), 0);
    }

    std::filesystem::path Bup() const { return m_ifo.parent_path() / "VR_MANGR.BUP"; }
    // Nothing was saved: the file is as written and no backup exists.
    void ExpectNothingSaved() const
    {
        EXPECT_EQ(ReadBytes(m_ifo), m_original);
        EXPECT_FALSE(std::filesystem::exists(Bup()));
    }
    // RtavClose saved: the backup equals the file, which differs from what was written.
    void ExpectSaved() const
    {
        const auto written = ReadBytes(m_ifo);
        EXPECT_NE(written, m_original);
        EXPECT_EQ(ReadBytes(Bup()), written);
    }

    TestFolder m_folder;
    Handle m_handle;
    std::filesystem::path m_ifo;
    std::vector<uint8_t> m_original;
};

}  // namespace editing

// Split-file sets and the input streams over them.
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "es/FileInputStream.h"
#include "es/SplitFile.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Win32Exception.h"

namespace {

// Reads from the current position, not from the start, until Read returns false. That result
// covers the end and a failure alike, so tests that must tell them apart check GetLastError
// afterwards.
std::vector<uint8_t> ReadAll(CSplitFile& set, size_t block)
{
    std::vector<uint8_t> all;
    std::vector<uint8_t> buffer(block);
    for (size_t count = 0; set.Read(buffer.data(), block, count);)
        all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
    return all;
}

class SplitFileTest : public testing::Test {
protected:
    // a.mpg, a.mpg.000 and a.mpg.001 of 1000, 500 and 700 bytes, one pattern across them.
    void WriteSet()
    {
        // The second argument of Pattern is the offset at which a piece starts: 0, 1000 and 1500
        // join the three files into what Pattern(2200) gives in one go.
        WriteBytes(m_folder / "a.mpg", Pattern(1000));
        WriteBytes(m_folder / "a.mpg.000", Pattern(500, 1000));
        WriteBytes(m_folder / "a.mpg.001", Pattern(700, 1500));
    }
    TestFolder m_folder;
};

TEST_F(SplitFileTest, ReadsTheSetAsItsConcatenation)
{
    WriteSet();
    CSplitFile set;
    ASSERT_TRUE(set.Open((m_folder / "a.mpg").wstring()));
    EXPECT_EQ(set.GetSize(), 2200u);
    std::vector<uint8_t> buffer(1200);
    size_t count = 0;
    ASSERT_TRUE(set.Read(buffer.data(), buffer.size(), count));
    EXPECT_EQ(count, 1200u);  // across the first boundary in one call
    EXPECT_EQ(buffer, Pattern(1200));
    EXPECT_EQ(set.GetPosition(), 1200u);
    // The read above left the position at 1200, and ReadAll would go on from there.
    set.Seek(0, CSplitFile::Begin);
    // Blocks of 333 bytes line up with neither boundary: the fourth covers 999 to 1331 and crosses
    // 1000, the fifth covers 1332 to 1664 and crosses 1500. The last one is short, with 202 bytes.
    EXPECT_EQ(ReadAll(set, 333), Pattern(2200));
    EXPECT_EQ(set.GetLastError(), 0u);
}

TEST_F(SplitFileTest, AMissingContinuationEndsTheSet)
{
    WriteBytes(m_folder / "a.mpg", Pattern(1000));
    // With no a.mpg.000 the numbering has a gap at its start, so these 700 bytes must not count,
    // although the file exists.
    WriteBytes(m_folder / "a.mpg.001", Pattern(700, 1500));
    CSplitFile set;
    ASSERT_TRUE(set.Open((m_folder / "a.mpg").wstring()));
    EXPECT_EQ(set.GetSize(), 1000u);
    EXPECT_EQ(ReadAll(set, 4096), Pattern(1000));
    EXPECT_EQ(set.GetLastError(), 0u);
}

TEST_F(SplitFileTest, SeekToAFileBoundaryStartsTheNextFile)
{
    WriteSet();
    CSplitFile set;
    ASSERT_TRUE(set.Open((m_folder / "a.mpg").wstring()));
    EXPECT_EQ(set.Seek(1000, CSplitFile::Begin), 0);
    EXPECT_EQ(set.Seek(200, CSplitFile::Current), 1000);  // returns the position before
    // An offset from the end is added to the size: 2200 - 1700 = 500, which GetPosition confirms.
    // The value returned is still the position left behind, 1000 + 200.
    EXPECT_EQ(set.Seek(-1700, CSplitFile::End), 1200);
    EXPECT_EQ(set.GetPosition(), 500u);
    EXPECT_EQ(set.Seek(1000, CSplitFile::Begin), 500);
    // Offset 1000 is the first byte of a.mpg.000, so the 500 and 700 bytes of the two
    // continuations remain.
    EXPECT_EQ(ReadAll(set, 100), Pattern(1200, 1000));
}

TEST_F(SplitFileTest, AReadBeyondTheEndGivesNothing)
{
    WriteSet();
    CFileInputStream stream((m_folder / "a.mpg").wstring());
    uint8_t buffer[16];
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), sizeof buffer);
    CSplitFile set;
    ASSERT_TRUE(set.Open((m_folder / "a.mpg").wstring()));
    // 2200 is the end itself and 5000 lies well past it. Seeking to either is accepted; only the
    // read finds nothing, which is no error and leaves the position where it was set.
    for (int64_t target : {2200, 5000}) {
        set.Seek(target, CSplitFile::Begin);
        // Starts at 1 so that the 0 expected below can only come from Read itself.
        size_t count = 1;
        EXPECT_FALSE(set.Read(buffer, sizeof buffer, count));
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(set.GetLastError(), 0u);
        EXPECT_EQ(set.GetPosition(), static_cast<uint64_t>(target));
    }
}

TEST_F(SplitFileTest, AGrowingSetIsSeenWithItsNewSize)
{
    WriteBytes(m_folder / "a.mpg", Pattern(1000));
    CSplitFile set;
    ASSERT_TRUE(set.Open((m_folder / "a.mpg").wstring()));
    EXPECT_EQ(set.GetSize(), 1000u);
    AppendBytes(m_folder / "a.mpg", Pattern(24, 1000));
    // The set is still open from before the append, so the size has to be taken anew on each call,
    // not remembered from Open.
    EXPECT_EQ(set.GetSize(), 1024u);
    WriteBytes(m_folder / "a.mpg.000", Pattern(76, 1024));
    EXPECT_EQ(set.GetSize(), 1100u);
    EXPECT_EQ(ReadAll(set, 64), Pattern(1100));
}

// A seek within the files as last sized needs no new look at the set; one past them finds what
// was appended since, in the last file or in a continuation that came after the opening.
TEST_F(SplitFileTest, ASeekPastTheKnownEndFindsWhatTheSetGained)
{
    WriteBytes(m_folder / "a.mpg", Pattern(1000));
    CSplitFile set;
    ASSERT_TRUE(set.Open((m_folder / "a.mpg").wstring()));
    AppendBytes(m_folder / "a.mpg", Pattern(24, 1000));
    WriteBytes(m_folder / "a.mpg.000", Pattern(76, 1024));
    // Nothing has asked for the size since Open, so 1000 is the end known so far. The target is
    // byte 26 of the new a.mpg.000, since a.mpg now ends at 1024.
    EXPECT_EQ(set.Seek(1050, CSplitFile::Begin), 0);
    EXPECT_EQ(ReadAll(set, 16), Pattern(50, 1050));
    // The position returned, 1100, is where ReadAll stopped. The target lies in the 24 bytes
    // appended to a.mpg, so this seek goes back from the continuation to the first file.
    EXPECT_EQ(set.Seek(1010, CSplitFile::Begin), 1100);
    EXPECT_EQ(ReadAll(set, 16), Pattern(90, 1010));
    EXPECT_EQ(set.Seek(990, CSplitFile::Begin), 1100);
    EXPECT_EQ(ReadAll(set, 7), Pattern(110, 990));
    EXPECT_EQ(set.GetLastError(), 0u);
}

TEST_F(SplitFileTest, RefusedOperationsRecordTheirCode)
{
    WriteSet();
    CSplitFile set;
    // Before Open every operation is refused with the same code. A size of 0 could also mean an
    // empty set, so only the code tells the two apart.
    EXPECT_EQ(set.Seek(0, CSplitFile::Begin), CSplitFile::kInvalidPosition);
    EXPECT_EQ(set.GetLastError(), Win32Error::InvalidHandle);
    uint8_t byte;
    size_t count = 0;
    EXPECT_FALSE(set.Read(&byte, 1, count));
    EXPECT_EQ(set.GetLastError(), Win32Error::InvalidHandle);
    EXPECT_EQ(set.GetSize(), 0u);
    EXPECT_EQ(set.GetLastError(), Win32Error::InvalidHandle);

    ASSERT_TRUE(set.Open((m_folder / "a.mpg").wstring()));
    EXPECT_EQ(set.Seek(0, 3), CSplitFile::kInvalidPosition);
    EXPECT_EQ(set.GetLastError(), Win32Error::InvalidParameter);
    // The first two targets both lie one byte before the start, since 2200 - 2201 = -1. The third
    // would overflow the signed 64-bit position when the size is added to it.
    for (const auto& [offset, origin] : {std::pair{int64_t{-1}, CSplitFile::Begin}, std::pair{int64_t{-2201}, CSplitFile::End},
                                         std::pair{int64_t{INT64_MAX}, CSplitFile::End}}) {
        EXPECT_EQ(set.Seek(offset, origin), CSplitFile::kInvalidPosition);
        EXPECT_EQ(set.GetLastError(), Win32Error::InvalidParameter);
    }

    // The set is still open on a.mpg here. A failed Open does not fall back to those files but
    // leaves the object closed.
    EXPECT_FALSE(set.Open((m_folder / "missing.mpg").wstring()));
    EXPECT_EQ(set.GetLastError(), Win32Error::FileNotFound);
    EXPECT_FALSE(set.IsOpen());
}

TEST_F(SplitFileTest, AContinuationNameBeyondThePathLimitIsRefused)
{
    // A base name that fits the limit exactly leaves no room for ".000".
    std::string name = (m_folder / "").string();
    const size_t limit = MaxPathLength();
    std::string base = name + std::string(limit - name.size(), 'x');
    // Folders of at most 255 bytes each, so that only the continuation name is too long.
    for (size_t i = name.size() + 200; i < base.size(); i += 201)
        base[i] = '/';
    // A separator may have landed on the last character, which would make the name a folder.
    // Dropping it shortens the name by one, and the four characters of ".000" still exceed the
    // limit.
    while (base.back() == '/')
        base.pop_back();
    // If the base name itself were too long, the refusal below would prove nothing about the
    // continuation name.
    ASSERT_LE(base.size(), limit);
    std::filesystem::create_directories(std::filesystem::path(base).parent_path());
    { std::ofstream(base) << "data"; }
    CSplitFile set;
    EXPECT_FALSE(set.Open(FromNativePath(base)));
    EXPECT_EQ(set.GetLastError(), Win32Error::FilenameExcedRange);
    // The stream reports the same refusal by throwing from its constructor, with the code in
    // m_dwError.
    try {
        CFileInputStream stream(FromNativePath(base));
        ADD_FAILURE() << "opened";
    } catch (const CWin32Exception& e) {
        EXPECT_EQ(e.m_dwError, Win32Error::FilenameExcedRange);
    }
}

TEST_F(SplitFileTest, FileInputStreamReadsBytesThenEnds)
{
    WriteSet();
    CFileInputStream stream((m_folder / "a.mpg").wstring());
    // One byte less than the set, so that ReadByte gets the last one, at offset 2199: 2199 - 8 *
    // 251 = 191. After it, -1 marks the end, which no byte value can equal.
    std::vector<uint8_t> buffer(2199);
    EXPECT_EQ(stream.Read(buffer.data(), buffer.size()), 2199u);
    EXPECT_EQ(stream.ReadByte(), static_cast<int>(2199 % 251));
    EXPECT_EQ(stream.ReadByte(), -1);
    EXPECT_EQ(stream.Read(buffer.data(), buffer.size()), 0u);
}

// A set of several read-ahead blocks, across its files: every byte comes once, in order,
// whether read or borrowed, from the start or from a position; no view is longer than asked.
TEST_F(SplitFileTest, FileInputStreamReadsAheadAcrossBlocksAndFiles)
{
    // The extra 1234 bytes put the file boundary inside a block, so that one block has to be
    // filled from both files.
    constexpr size_t kFirst = 3 * CFileInputStream::kBlockSize + 1234;
    // More than kBlocks blocks, so the whole set cannot be held ahead at once and reading must
    // make room for the rest.
    constexpr size_t kSize = (CFileInputStream::kBlocks + 3) * CFileInputStream::kBlockSize + 777;
    WriteBytes(m_folder / "a.mpg", Pattern(kFirst));
    WriteBytes(m_folder / "a.mpg.000", Pattern(kSize - kFirst, kFirst));
    // The second start is 5 bytes before the end of a.mpg, so the first read from there runs into
    // a.mpg.000.
    for (const uint64_t from : {uint64_t{0}, uint64_t{kFirst - 5}}) {
        CFileInputStream stream((m_folder / "a.mpg").wstring(), from);
        std::vector<uint8_t> all;
        std::vector<uint8_t> buffer(100000);
        for (int step = 0;; ++step) {
            const uint8_t* data = nullptr;
            // Even steps read and odd ones borrow, while every third step asks for the large size.
            // Six steps thus cover both calls with both sizes: step 0 reads 65536 bytes, step 3
            // borrows up to 65539. The buffer must hold 65536 + step.
            const size_t asked = step % 3 == 0 ? 65536 + step : 1000;
            const size_t count = step % 2 ? stream.Borrow(data, asked) : stream.Read(buffer.data(), asked);
            if (count == 0)
                break;
            EXPECT_LE(count, asked);
            // Still null after Read, which filled the buffer instead; Borrow points it at the
            // stream's own bytes.
            if (!data)
                data = buffer.data();
            all.insert(all.end(), data, data + count);
            // Position counts from the start of the set, not from where this stream began.
            EXPECT_EQ(stream.Position(), from + all.size());
        }
        EXPECT_TRUE(all == Pattern(kSize - from, from)) << "from " << from;
        const uint8_t* data = nullptr;
        EXPECT_EQ(stream.Borrow(data, 10), 0u) << "the end stays";
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(stream.ReadByte(), -1);
    }
}

// The read-ahead ends with the block that reached the set's end: a short one, or an empty one
// behind a set that fills its last block exactly.
TEST_F(SplitFileTest, FileInputStreamEndsWhereverTheLastBlockEnds)
{
    constexpr size_t kBlock = CFileInputStream::kBlockSize;
    for (const size_t size : {size_t{0}, size_t{1}, 2 * kBlock - 1, 2 * kBlock, 2 * kBlock + 1}) {
        WriteBytes(m_folder / "a.mpg", Pattern(size));
        CFileInputStream stream((m_folder / "a.mpg").wstring());
        // One byte more than the set, so that the request never shrinks to 0 once all bytes are
        // in. The loop then ends because the stream is at its end, and a surplus byte would show
        // in the comparison.
        std::vector<uint8_t> all(size + 1);
        size_t got = 0;
        for (size_t count; (count = stream.Read(all.data() + got, all.size() - got)) > 0;)
            got += count;
        all.resize(got);
        EXPECT_TRUE(all == Pattern(size)) << size << " bytes";
        EXPECT_EQ(stream.ReadByte(), -1) << size << " bytes";
    }
}

// A stream dropped with its read-ahead full, or before its first read, ends at once.
TEST_F(SplitFileTest, FileInputStreamClosesWhileReadingAhead)
{
    // Two blocks more than kBlocks, so the read-ahead cannot have reached the end of the set when
    // the stream is dropped or closed.
    WriteBytes(m_folder / "a.mpg", Pattern((CFileInputStream::kBlocks + 2) * CFileInputStream::kBlockSize));
    {
        CFileInputStream unread((m_folder / "a.mpg").wstring());
    }
    CFileInputStream stream((m_folder / "a.mpg").wstring());
    EXPECT_EQ(stream.ReadByte(), 0);
    stream.Close();
    // The loop must end by the exception. A count of 0 would pass for the end of the set, though
    // part of it was never read.
    EXPECT_THROW(
        {
            std::vector<uint8_t> buffer(CFileInputStream::kBlockSize);
            while (stream.Read(buffer.data(), buffer.size()) > 0) {
            }
        },
        CWin32Exception) << "a closed stream reads what it held, then fails";
}

TEST_F(SplitFileTest, FileInputStreamOnAMissingFileRaisesTwo)
{
    try {
        CFileInputStream stream((m_folder / "missing.mpg").wstring());
        ADD_FAILURE() << "opened";
    } catch (const CWin32Exception& e) {
        EXPECT_EQ(e.m_dwError, Win32Error::FileNotFound);
    }
}

TEST(ByteArrayInputStreamTest, EmptyArrayEndsAtOnce)
{
    // A null pointer is allowed with a length of 0.
    CByteArrayInputStream empty(nullptr, 0);
    EXPECT_EQ(empty.ReadByte(), -1);
    const uint8_t data[] = {7, 8, 9};
    CByteArrayInputStream stream(data, 3);
    uint8_t buffer[8];
    EXPECT_EQ(stream.ReadByte(), 7);
    // Asking for 8 bytes with 2 left gives a short count, not a failure; only the next call
    // returns 0.
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 2u);
    EXPECT_EQ(buffer[1], 9);
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 0u);
}

}  // namespace

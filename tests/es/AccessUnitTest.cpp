#include "es/AccessUnit.h"
#include "es/Queue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// Counts destructions, so tests see exactly when the last reference goes.
class CCountedItem : public CQueueItem {
public:
    explicit CCountedItem(int& destroyed) : m_destroyed(destroyed) {}
    ~CCountedItem() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

TEST(AccessUnit, BuffersGrowInWholeGranules)
{
    const std::vector<uint8_t> bytes(300, 0xAB);
    CItemRef<CAccessUnit> built(new CAccessUnit(bytes.data(), 300));
    EXPECT_EQ(built->Capacity(), 512u);
    EXPECT_EQ(built->Length(), 300u);

    CItemRef<CAccessUnit> unit(new CAccessUnit(bytes.data(), 256));
    EXPECT_EQ(unit->Capacity(), 256u);
    unit->AppendByte(0x5A);
    EXPECT_EQ(unit->Capacity(), 512u);
    EXPECT_EQ(unit->Length(), 257u);
    EXPECT_EQ(unit->Data()[256], 0x5A);
    EXPECT_EQ(unit->Data()[0], 0xAB);

    CItemRef<CAccessUnit> empty(new CAccessUnit(nullptr, 0));
    EXPECT_EQ(empty->Capacity(), 0u);
    EXPECT_EQ(empty->Data(), nullptr);
}

TEST(AccessUnit, ManySmallAppendsGrowTheBufferGeometrically)
{
    const std::vector<uint8_t> piece(2000, 0x11);
    CItemRef<CAccessUnit> unit(new CAccessUnit(nullptr, 0));
    unsigned moves = 0;
    uint32_t capacity = 0;
    for (int i = 0; i < 100; ++i) {
        unit->Append(piece.data(), static_cast<uint32_t>(piece.size()));
        if (unit->Capacity() != capacity) {
            ++moves;
            capacity = unit->Capacity();
        }
        EXPECT_EQ(capacity % 256, 0u);
        EXPECT_GE(capacity, unit->Length());
    }
    EXPECT_LE(moves, 10u);  // 200000 bytes from 2000-byte pieces
    EXPECT_LT(capacity, 2 * unit->Length() + 256);
}

TEST(AccessUnit, CopyOutAndTruncateStayInsideTheUsedBytes)
{
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    CItemRef<CAccessUnit> unit(new CAccessUnit(bytes, 5));
    uint8_t out[8] = {};
    EXPECT_EQ(unit->CopyOut(out, 3, 8), 2u);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 5);
    EXPECT_EQ(unit->CopyOut(out, 5, 1), 0u);
    unit->Truncate(2);
    EXPECT_EQ(unit->Length(), 3u);
    unit->Truncate(10);
    EXPECT_EQ(unit->Length(), 0u);
    EXPECT_EQ(unit->Capacity(), 256u);
}

TEST(QueueItem, ReleaseDestroysOnTheLastReference)
{
    int destroyed = 0;
    auto* item = new CCountedItem(destroyed);
    EXPECT_EQ(item->AddRef(), 2);
    EXPECT_EQ(item->Release(), 0);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(item->Release(), 1);
    EXPECT_EQ(destroyed, 1);
}

struct FlagCase {
    const char* name;
    uint8_t type;
    bool fieldPicture;
    bool secondField;
    bool gop;
    bool sequenceEnd;
    uint8_t flags;
};

TEST(VideoAU, GetInfoWritesPictureFlagsAndTimes)
{
    const FlagCase cases[] = {
        {"B frame", CVideoAU::kB, false, false, false, false, 0x21},
        {"I frame starting a GOP", CVideoAU::kI, false, false, true, false, 0x63},
        {"first field of an I pair", CVideoAU::kI, true, false, false, false, 0x41},
        {"second field of an I pair", CVideoAU::kI, true, true, false, false, 0xE1},
        {"P frame ending the sequence", CVideoAU::kP, false, false, false, true, 0x69},
    };
    const uint8_t bytes[] = {0, 0, 1, 0xB3, 0, 0, 1, 0};
    for (const auto& c : cases) {
        CItemRef<CVideoAU> unit(new CVideoAU(bytes, sizeof bytes));
        unit->m_nPictureCodingType = c.type;
        unit->m_bFieldPicture = c.fieldPicture;
        unit->m_bSecondField = c.secondField;
        unit->m_bHasGopHeader = c.gop;
        unit->m_bHasSequenceEnd = c.sequenceEnd;
        unit->m_nPictureHeaderOffset = 4;
        unit->m_nPts = 900900;
        unit->m_nDts = 0;
        unit->m_nPresentationEnd = 1801800;
        _tagMuxAccessUnit record;
        std::memset(&record, 0xCC, sizeof record);
        unit->GetInfo(record);
        EXPECT_EQ(record.pictureFlags, c.flags) << c.name;
        EXPECT_EQ(record.data, unit->Data()) << c.name;
        EXPECT_EQ(record.length, sizeof bytes) << c.name;
        EXPECT_EQ(record.pictureHeaderOffset, 4) << c.name;
        EXPECT_EQ(record.pts, 900900) << c.name;
        EXPECT_EQ(record.dts, 0) << c.name;
        EXPECT_EQ(record.presentationEnd, 1801800) << c.name;
        EXPECT_EQ(record.lpcmHeader[0] | record.lpcmHeader[1] | record.lpcmHeader[2], 0) << c.name;
        EXPECT_EQ(record.extraCount, 0u) << c.name;
        EXPECT_EQ(record.extra, nullptr) << c.name;
    }
}

TEST(AudioAU, GetInfoLeavesTheVideoAndLpcmFieldsZero)
{
    CItemRef<CAudioAU> unit(new CAudioAU);
    const uint8_t frame[] = {0xFF, 0xFD, 0x94, 0x00};
    unit->Append(frame, 4);
    unit->m_nPts = unit->m_nDts = 648000;
    _tagMuxAccessUnit record;
    std::memset(&record, 0xCC, sizeof record);
    unit->GetInfo(record);
    EXPECT_EQ(record.length, 4u);
    EXPECT_EQ(record.pts, 648000);
    EXPECT_EQ(record.dts, 648000);
    EXPECT_EQ(record.lpcmHeader[0] | record.lpcmHeader[1] | record.lpcmHeader[2] | record.pictureFlags, 0);
    EXPECT_EQ(record.pictureHeaderOffset, 0);
    EXPECT_EQ(record.presentationEnd, 0);
    EXPECT_EQ(record.extraCount, 0u);
    EXPECT_EQ(record.extra, nullptr);
}

TEST(LpcmAU, GetInfoWritesTheHeaderBytes)
{
    CItemRef<CLpcmAU> unit(new CLpcmAU);
    unit->m_header = {0x05, 0x01, 0x80};
    _tagMuxAccessUnit record;
    unit->GetInfo(record);
    EXPECT_EQ(record.lpcmHeader[0], 0x05);
    EXPECT_EQ(record.lpcmHeader[1], 0x01);
    EXPECT_EQ(record.lpcmHeader[2], 0x80);
    EXPECT_EQ(record.pictureFlags, 0);
}

class QueueTest : public ::testing::Test {
protected:
    CQueueItem* NewItem() { return new CCountedItem(m_destroyed); }
    // Puts a fresh item and drops the creator's reference, as a provider does.
    void PutOne(CQueue& queue)
    {
        CQueueItem* item = NewItem();
        queue.Put(item);
        item->Release();
    }
    int m_destroyed = 0;
};

TEST_F(QueueTest, GetHandsOverTheQueuesReferenceInOrder)
{
    CQueue queue;
    EXPECT_EQ(queue.Get(), nullptr);
    CQueueItem* first = NewItem();
    CQueueItem* second = NewItem();
    queue.Put(first);
    queue.Put(second);
    first->Release();
    second->Release();
    EXPECT_EQ(m_destroyed, 0);
    EXPECT_EQ(queue.Get(), first);
    EXPECT_EQ(first->Release(), 1);
    EXPECT_EQ(queue.Get(), second);
    EXPECT_EQ(second->Release(), 1);
    EXPECT_EQ(queue.Get(), nullptr);
    EXPECT_EQ(m_destroyed, 2);
}

TEST_F(QueueTest, WaitOnAnEmptyOpenQueueTimesOut)
{
    CQueue queue;
    EXPECT_EQ(queue.Wait(0), nullptr);
    EXPECT_EQ(queue.Wait(5), nullptr);
    EXPECT_FALSE(queue.IsEndOfStream());
    EXPECT_FALSE(queue.IsAborted());
}

TEST_F(QueueTest, EndOfStreamIsReportedOnlyOnceEveryItemIsTaken)
{
    CQueue queue;
    PutOne(queue);
    queue.SetEndOfStream();
    EXPECT_FALSE(queue.IsEndOfStream());
    CQueueItem* item = queue.Wait(0);
    ASSERT_NE(item, nullptr);
    item->Release();
    EXPECT_TRUE(queue.IsEndOfStream());
    EXPECT_EQ(queue.Wait(1000), nullptr);  // returns at once: the stream has ended
}

TEST_F(QueueTest, AbortHidesQueuedItemsAndSurvivesReset)
{
    CQueue queue;
    PutOne(queue);
    queue.Abort();
    EXPECT_EQ(queue.Wait(0), nullptr);
    EXPECT_TRUE(queue.IsAborted());
    queue.Reset();
    EXPECT_TRUE(queue.IsAborted());
    EXPECT_EQ(m_destroyed, 1);  // Reset dropped the item
}

TEST_F(QueueTest, ResetReopensAfterEndOfStream)
{
    CQueue queue;
    PutOne(queue);
    queue.SetEndOfStream();
    queue.Reset();
    EXPECT_EQ(m_destroyed, 1);
    EXPECT_FALSE(queue.IsEndOfStream());
    PutOne(queue);
    CQueueItem* item = queue.Wait(0);
    ASSERT_NE(item, nullptr);
    item->Release();
}

TEST_F(QueueTest, WaitAfterADrainTimesOutInsteadOfSpinning)
{
    CQueue queue;
    PutOne(queue);
    queue.Drain();
    EXPECT_EQ(m_destroyed, 1);
    EXPECT_EQ(queue.Wait(20), nullptr);
    EXPECT_FALSE(queue.IsEndOfStream());
}

TEST_F(QueueTest, DestructionReleasesQueuedItems)
{
    {
        CQueue queue;
        PutOne(queue);
        PutOne(queue);
    }
    EXPECT_EQ(m_destroyed, 2);
}

TEST_F(QueueTest, WaitWakesForAnItemFromAnotherThread)
{
    CQueue queue;
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PutOne(queue);
    });
    CQueueItem* item = queue.Wait(10000);
    writer.join();
    ASSERT_NE(item, nullptr);
    item->Release();
    EXPECT_EQ(m_destroyed, 1);
}

TEST(QueueAuConsumer, ForwardsUnitsEndAndAbortToItsQueue)
{
    CQueueAuConsumer consumer;
    CAccessUnit* unit = new CAccessUnit;
    EXPECT_EQ(consumer.PutAu(unit), 1);
    unit->Release();
    consumer.EndOfStream(false);
    CAccessUnit* got = consumer.GetAu(0);
    EXPECT_EQ(got, unit);
    got->Release();
    EXPECT_TRUE(consumer.Queue().IsEndOfStream());
    consumer.Reset();
    EXPECT_FALSE(consumer.Queue().IsEndOfStream());
    consumer.EndOfStream(true);
    EXPECT_TRUE(consumer.Queue().IsAborted());
}

}  // namespace

// The four pumps, against recording providers and receivers.
#include <gtest/gtest.h>

#include <deque>

#include "TestFolder.h"
#include "demux/Fakes.h"
#include "demux/StreamPumps.h"
#include "es/FileInputStream.h"
#include "quessa/PsBytes.h"

using psbytes::Bytes;
using psbytes::operator+;

namespace {

// A host source function answering from a script of (result, bytes, pts) steps.
struct HostScript {
    // One answer of the host; each call of the source uses up the front one.
    struct Step {
        int result;
        Bytes bytes;
        int64_t pts = kNoTimeStamp;  // kNoTimeStamp: leave the record's value untouched
    };
    explicit HostScript(std::deque<Step> script) : steps(std::move(script)) {}
    std::deque<Step> steps;
    int calls = 0;
    // Holds the bytes after the source returns, because the record only points to them. The next
    // call overwrites them, so a pump must be done with a block before it asks again.
    Bytes current;
};

// Finds its script through the record's value, which carries the address made by ValueOf.
int RTAV_CALL ScriptedSource(RtavSourceData* data)
{
    auto& script = *reinterpret_cast<HostScript*>(data->value);
    ++script.calls;
    // The pump must hand over a cleared record each time; a pointer or length left from the
    // previous answer fails here.
    EXPECT_EQ(data->data, nullptr);
    EXPECT_EQ(data->length, 0u);
    // A script that has run out answers 0, the same as a failing host.
    if (script.steps.empty())
        return 0;
    // Copied first, since pop_front destroys the step.
    HostScript::Step step = script.steps.front();
    script.steps.pop_front();
    script.current = step.bytes;
    data->data = script.current.data();
    data->length = static_cast<uint32_t>(script.current.size());
    // One scripted value serves as both time stamps.
    if (step.pts != kNoTimeStamp)
        data->pts = data->dts = step.pts;
    return step.result;
}

// The reverse of the cast in ScriptedSource. Only the address travels, so the script must outlive
// the pump.
intptr_t ValueOf(HostScript& script) { return reinterpret_cast<intptr_t>(&script); }

TEST(AuProviderStreamPumpTest, DeliversAFileInBlocksThenEndsOnce)
{
    TestFolder folder;
    WriteBytes(folder / "es.m2v", Pattern(10000));
    CFileInputStream input((folder / "es.m2v").wstring());
    CFakeAuProvider provider;
    CAuProviderStreamPump pump(&provider, &input);
    // 10000 bytes make blocks of 4096, 4096 and 1808. The fourth call also returns 1, and only the
    // fifth returns 0.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pump.Pump(), 1);
    EXPECT_EQ(pump.Pump(), 0);
    ASSERT_EQ(provider.blocks.size(), 3u);
    EXPECT_EQ(provider.blocks[0].bytes, Pattern(4096));
    EXPECT_EQ(provider.blocks[1].bytes, Pattern(4096, 4096));
    EXPECT_EQ(provider.blocks[2].bytes, Pattern(1808, 8192));
    // A plain file carries no times, so its blocks are marked as having none.
    EXPECT_EQ(provider.blocks[2].pts, kNoTimeStamp);
    EXPECT_EQ(provider.blocks[2].dts, kNoTimeStamp);
    EXPECT_EQ(provider.events, "end;");
}

TEST(EsBssAuProviderStreamPumpTest, HostAnswersEndOrAbortTheStream)
{
    // One entry of results is expected for each Pump call. The two endings differ: after length 0
    // the call still returns 1 and the next gives 0, while an answer of 0 makes that same call
    // return 0.
    struct Case {
        const char* what;
        std::deque<HostScript::Step> steps;
        std::vector<int> results;
        std::string events;
        size_t blocks;
    } cases[] = {
        {"length 0 ends normally", {{1, {}}}, {1, 0}, "end;", 0},
        {"0 aborts", {{1, {1, 2}}, {0, {}}}, {1, 0, 0}, "abort;", 1},
        {"data then end", {{1, {1}}, {1, {2}}, {1, {}}}, {1, 1, 1, 0}, "end;", 2},
    };
    for (const Case& c : cases) {
        HostScript script{c.steps};
        CFakeAuProvider provider;
        CEsBssAuProviderStreamPump pump(&provider, ScriptedSource, ValueOf(script));
        std::vector<int> results;
        for (size_t i = 0; i < c.results.size(); ++i)
            results.push_back(pump.Pump());
        EXPECT_EQ(results, c.results) << c.what;
        EXPECT_EQ(provider.events, c.events) << c.what;
        EXPECT_EQ(provider.blocks.size(), c.blocks) << c.what;
        EXPECT_EQ(script.calls, static_cast<int>(c.results.size()) - 1) << c.what;  // never asked after the end
    }
}

TEST(EsBssAuProviderStreamPumpTest, HostTimeStampsPassUnchanged)
{
    HostScript script{{{1, {9}, 27'000'000}, {1, {8}}}};
    CFakeAuProvider provider;
    CEsBssAuProviderStreamPump pump(&provider, ScriptedSource, ValueOf(script));
    pump.Pump();
    pump.Pump();
    // The second step leaves the times untouched, so kNoTimeStamp shows that the first block's
    // 27'000'000 is not carried over.
    EXPECT_EQ(provider.blocks, (std::vector<Delivery>{{{9}, 27'000'000, 27'000'000}, {{8}, kNoTimeStamp, kNoTimeStamp}}));
}

int RTAV_CALL NullDataSource(RtavSourceData* data)
{
    data->length = 100;  // claims data but gives no pointer
    return 1;
}

TEST(EsBssAuProviderStreamPumpTest, ClaimedDataWithoutBytesFailsTheSource)
{
    CFakeAuProvider provider;
    CEsBssAuProviderStreamPump pump(&provider, NullDataSource, 0);
    // Treated like a host answer of 0: the stream is aborted and no block with a null pointer
    // reaches the provider.
    EXPECT_EQ(pump.Pump(), 0);
    EXPECT_EQ(provider.events, "abort;");
    EXPECT_TRUE(provider.blocks.empty());
}

// Two packs, each with one packet: 3000 video bytes stamped 3003 and 1500 audio bytes stamped
// 3600.
const Bytes kProgram = psbytes::Pack() + psbytes::Pes(0xE0, Bytes(3000, 0x42), 3003) + psbytes::Pack() +
                       psbytes::Pes(0xC0, Bytes(1500, 0x24), 3600);

TEST(DemuxStreamPumpTest, FeedsTheFileThenClosesTheDemultiplexer)
{
    TestFolder folder;
    WriteBytes(folder / "ps.mpg", kProgram);
    CFileInputStream input((folder / "ps.mpg").wstring());
    CFakeDemuxOutput video, audio;  // outlive the demultiplexer, which ends them
    CDemux demux;
    ASSERT_TRUE(demux.Open());
    demux.SetOutput(0xE0, &video);
    demux.SetOutput(0xC0, &audio);
    CDemuxStreamPump pump(&demux, &input, 1024);
    // Blocks of 1024 split the video packet over several feeds, yet it must come out below as a
    // single delivery.
    int pumps = 0;
    while (pump.Pump())
        ++pumps;
    // Adding 1023 rounds up to count a short last block: 5000 bytes would take 5 reads, then one
    // more call.
    EXPECT_EQ(pumps, static_cast<int>((kProgram.size() + 1023) / 1024) + 1);  // the last one closes
    EXPECT_FALSE(demux.IsOpen());
    EXPECT_EQ(video.deliveries, (std::vector<Delivery>{{Bytes(3000, 0x42), 3003, kNoTimeStamp}}));
    EXPECT_EQ(audio.deliveries, (std::vector<Delivery>{{Bytes(1500, 0x24), 3600, kNoTimeStamp}}));
    EXPECT_EQ(video.events + audio.events, "end;end;");
}

TEST(DemuxStreamPumpTest, AClosedDemultiplexerIsNotFed)
{
    TestFolder folder;
    WriteBytes(folder / "ps.mpg", kProgram);
    CFileInputStream input((folder / "ps.mpg").wstring());
    CDemux demux;  // never opened
    CDemuxStreamPump pump(&demux, &input);
    EXPECT_EQ(pump.Pump(), 0);
    // The file's first byte, the start of the pack start code 00 00 01 BA, is still there to be
    // read.
    EXPECT_EQ(input.ReadByte(), 0x00);  // nothing was read
}

TEST(PsBssDemuxStreamPumpTest, AFailingHostClosesTheStreamsNormally)
{
    // The cut after 100 bytes falls well before the end of the 3000-byte payload, so the packet is
    // completed by the second answer.
    HostScript script{{{1, Bytes(kProgram.begin(), kProgram.begin() + 100)},
                       {1, Bytes(kProgram.begin() + 100, kProgram.end())},
                       {0, {}}}};
    CFakeDemuxOutput video, audio;  // outlive the demultiplexer, which ends them
    CDemux demux;
    ASSERT_TRUE(demux.Open());
    demux.SetOutput(0xE0, &video);
    demux.SetOutput(0xC0, &audio);
    CPsBssDemuxStreamPump pump(&demux, ScriptedSource, ValueOf(script));
    EXPECT_EQ(pump.Pump(), 1);
    EXPECT_EQ(pump.Pump(), 1);
    EXPECT_EQ(pump.Pump(), 0);
    // Here an answer of 0 gives both receivers a normal end, unlike the elementary stream pump,
    // which aborts its provider.
    EXPECT_EQ(video.events + audio.events, "end;end;");
    EXPECT_EQ(pump.Pump(), 0);
    EXPECT_EQ(script.calls, 3);  // not asked again
    EXPECT_EQ(video.deliveries.size(), 1u);
    EXPECT_EQ(audio.deliveries.size(), 1u);
}

}  // namespace

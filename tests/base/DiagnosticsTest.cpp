/*
 * Tests the diagnostics module. Fatal errors must join their parts, cut the message short and be
 * remembered. Checkpoints must log their line followed by a memory report. The tracked allocator
 * must keep a total that only grows beside an in-use count. Memory is sampled at most once per
 * tick during allocations, and the report keeps the extremes. Embedded resources are looked up by
 * type and name, ignoring case. Helpers catch fatal errors and capture the debug log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/headless/Headless.h"
#include "base/Diagnostics.h"
#include "tests/support/Fatal.h"

namespace {

TEST(Diagnostics, FatalMessageJoinsItsPartsAndIsCutAt511)
{
    EXPECT_FATAL(FatalError("Could not find resource ", "Frog.bmp"), "Could not find resource Frog.bmp");
    std::string longText(600, 'x');
    // "A", 600 x's and "B" are cut to 511 characters: "A" plus 510 x's, with the rest and the "B"
    // lost.
    EXPECT_FATAL(FatalError("A", longText.c_str(), "B"), "A" + std::string(510, 'x'));
}

TEST(Diagnostics, FatalErrorIsRemembered)
{
    CatchFatalErrors catcher;
    EXPECT_FALSE(FatalErrorRaised());
    // The catcher turns the fatal error into a thrown FatalErrorThrown; the flag stays set
    // afterwards.
    EXPECT_THROW(FatalError("boom"), FatalErrorThrown);
    EXPECT_TRUE(FatalErrorRaised());
}

TEST(Diagnostics, CheckpointWritesItsLineThenAMemoryReport)
{
    CaptureDebugLog log;
    LogCheckpoint("Start of Scene ", "Intro");
    // An rfind at position 0 checks that the log starts with the joined parts, a colon and then
    // the report header.
    EXPECT_EQ(log.text.rfind("Start of Scene Intro:\n-------------- Memory Report ---------------\n", 0), 0u);
    EXPECT_NE(log.text.find("Total Physical Memory: "), std::string::npos);
    EXPECT_NE(log.text.find("Allocated by Orso: "), std::string::npos);
    EXPECT_NE(log.text.find("-------------- End of Report ---------------\n"), std::string::npos);
}

TEST(Diagnostics, MemorySamplingTracksExtremes)
{
    SampleMemory();
    const MemoryStatistics& s = MemoryStats();
    EXPECT_GT(s.totalPhysical, 0u);
    EXPECT_GE(s.lowestLoad, 0);
    // The current available memory must lie between the lowest and highest seen.
    EXPECT_LE(s.lowestAvailable, s.currentAvailable);
    EXPECT_GE(s.highestAvailable, s.currentAvailable);
}

// The report's counter only grows; what is in use comes back down when the
// blocks are freed, in any order.
TEST(Diagnostics, TrackedAllocCountsBytesAndWhatIsInUse)
{
    int32_t before = MemoryStats().bytesAllocated;
    int64_t inUse = MemoryStats().bytesInUse;
    void* block = TrackedAlloc(1234, "test");
    ASSERT_NE(block, nullptr);
    void* other = TrackedAlloc(10, "test");
    // 1234 + 10 = 1244 bytes for both counters.
    EXPECT_EQ(MemoryStats().bytesAllocated, before + 1244);
    EXPECT_EQ(MemoryStats().bytesInUse, inUse + 1244);
    TrackedFree(block);
    EXPECT_EQ(MemoryStats().bytesAllocated, before + 1244);
    // Freeing the first block takes 1234 off what is in use but leaves the running total alone.
    EXPECT_EQ(MemoryStats().bytesInUse, inUse + 10);
    TrackedFree(other);
    // Freeing null changes neither counter.
    TrackedFree(nullptr);
    EXPECT_EQ(MemoryStats().bytesInUse, inUse);
}

std::vector<MemoryStatus> gStatuses;
size_t gQueries = 0;
bool FakeStatus(MemoryStatus* out)
{
    *out = gStatuses[std::min(gQueries, gStatuses.size() - 1)];
    ++gQueries;
    return true;
}

TEST(Diagnostics, AllocationsSampleMemoryOncePerTickAndTheReportKeepsTheExtremes)
{
    HeadlessPlatform platform;
    // The clock starts at a fixed tick, so the first allocation is the one that samples.
    platform.clock.now = 0x12345678;  // a tick nothing has sampled in yet
    const uint64_t k = 1024;
    // The three samples report available memory of 7K, 5K and 6K and loads of 97, 1 and 50.
    gStatuses = {{8 * k * k * k, 7 * k, 97}, {8 * k * k * k, 5 * k, 1}, {8 * k * k * k, 6 * k, 50}};
    gQueries = 0;
    MemoryStatusQuery previous = SetMemoryStatusQuery(&FakeStatus);
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i) blocks.push_back(TrackedAlloc(16, "test"));
    for (void* block : blocks) TrackedFree(block);
    // A hundred allocations and frees within one tick query only once.
    EXPECT_EQ(gQueries, 1u);
    platform.clock.Advance(1);
    TrackedFree(TrackedAlloc(16, "test"));
    // One tick later the next allocation samples again.
    EXPECT_EQ(gQueries, 2u);
    CaptureDebugLog log;
    MemoryReport();  // a report samples whatever the tick
    EXPECT_EQ(gQueries, 3u);
    SetMemoryStatusQuery(previous);
    // The third sample is current; the lowest available memory and the lowest load come from the
    // second.
    EXPECT_NE(log.text.find("Current Available Memory: 6K\n"), std::string::npos) << log.text;
    EXPECT_NE(log.text.find("Lowest Available Physical Memory: 5K\n"), std::string::npos) << log.text;
    EXPECT_NE(log.text.find("Lowest Memory Load: 1\n"), std::string::npos) << log.text;
    // Extremes are kept across the whole run, so the highest load can only be at least this
    // sample's 97.
    EXPECT_GE(MemoryStats().highestLoad, 97u);
}

}  // namespace

#include "platform/Resources.h"

namespace {

TEST(EmbeddedResources, FoundByTypeAndNameIgnoringCase)
{
    EmbeddedResource r;
    ASSERT_TRUE(FindEmbeddedResource("testdata", "HELLO", &r));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data), r.size), "Hello, resources.\n");
    // Type matching ignores case, so here only the wrong name makes the lookup fail.
    EXPECT_FALSE(FindEmbeddedResource("TESTDATA", "Goodbye", &r));
    // Here only the type differs.
    EXPECT_FALSE(FindEmbeddedResource("OTHER", "Hello", &r));
}

}  // namespace

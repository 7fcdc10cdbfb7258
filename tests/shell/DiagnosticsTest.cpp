/*
 * Checks the shell's diagnostics: fatal messages joined from their parts and cut at 511
 * characters, the flag a fatal error leaves, checkpoint lines followed by a memory report, sampled
 * memory extremes and tracked allocation counts. A last test finds embedded resources by type and
 * name.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/Headless.h"
#include "shell/Diagnostics.h"
#include "tests/support/Fatal.h"

namespace {

TEST(Diagnostics, FatalMessageJoinsItsPartsAndIsCutAt511)
{
    EXPECT_FATAL(FatalError("Could not find resource ", "Frog.bmp"), "Could not find resource Frog.bmp");
    std::string longText(600, 'x');
    // "A" and 510 of the 600 x's make 511 characters; the rest and "B" are cut.
    EXPECT_FATAL(FatalError("A", longText.c_str(), "B"), "A" + std::string(510, 'x'));
}

TEST(Diagnostics, FatalErrorIsRemembered)
{
    // With the catcher in place, the test expects FatalError to throw FatalErrorThrown and to set
    // the raised flag.
    CatchFatalErrors catcher;
    EXPECT_FALSE(FatalErrorRaised());
    EXPECT_THROW(FatalError("boom"), FatalErrorThrown);
    EXPECT_TRUE(FatalErrorRaised());
}

TEST(Diagnostics, CheckpointWritesItsLineThenAMemoryReport)
{
    CaptureDebugLog log;
    LogCheckpoint("Start of Scene ", "Intro");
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
    EXPECT_LE(s.lowestAvailable, s.currentAvailable);
    EXPECT_GE(s.highestAvailable, s.currentAvailable);
}

TEST(Diagnostics, TrackedAllocCountsBytes)
{
    int32_t before = MemoryStats().bytesAllocated;
    void* block = TrackedAlloc(1234, "test");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(MemoryStats().bytesAllocated, before + 1234);
    TrackedFree(block);
    // Freeing leaves the count unchanged, because it sums the bytes allocated, not the bytes still
    // held.
    EXPECT_EQ(MemoryStats().bytesAllocated, before + 1234);
}

}  // namespace

#include "platform/Resources.h"

namespace {

TEST(EmbeddedResources, FoundByTypeAndNameIgnoringCase)
{
    EmbeddedResource r;
    ASSERT_TRUE(FindEmbeddedResource("testdata", "HELLO", &r));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data), r.size), "Hello, resources.\n");
    // The type matches regardless of case, but a different name or type finds nothing.
    EXPECT_FALSE(FindEmbeddedResource("TESTDATA", "Goodbye", &r));
    EXPECT_FALSE(FindEmbeddedResource("OTHER", "Hello", &r));
}

}  // namespace

// Watching a started program for a while: its end, its status and the last of
// what it says on standard error, without ever holding up on what it leaves
// running behind it.
#include "platform/net/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "tests/web/LaunchFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

WatchedRun Watch(const char* script, int watchMs)
{
    const char* argv[] = {"/bin/sh", "-c", script, nullptr};
    return RunWatched(argv, watchMs);
}

bool NoChildrenWithin(std::chrono::seconds limit)
{
    auto end = Clock::now() + limit;
    while (ChildProcesses() > 0 && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ChildProcesses() == 0;
}

TEST(RunWatched, TellsTheStatusAndTheWords)
{
    WatchedRun run = Watch("echo out; echo 'it went wrong' >&2; exit 3", 5000);
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.ended);
    EXPECT_FALSE(run.signalled);
    EXPECT_EQ(run.status, 3);
    // Standard output is not caught: only what was said on standard error.
    EXPECT_STREQ(run.errorOutput, "it went wrong\n");
    EXPECT_TRUE(NoChildrenWithin(std::chrono::seconds(5)));
}

TEST(RunWatched, TellsASignal)
{
    WatchedRun run = Watch("kill -TERM $$", 5000);
    EXPECT_TRUE(run.ended);
    EXPECT_TRUE(run.signalled);
    EXPECT_EQ(run.status, 128 + 15);
}

// A program still running when the watch is over goes on, and is reaped once
// it ends; its later words are read and dropped, not left to a closed pipe.
TEST(RunWatched, AProgramStillRunningIsLeftToRunAndReaped)
{
    auto started = Clock::now();
    WatchedRun run = Watch("echo early >&2; sleep 0.5; echo late >&2; exit 7", 100);
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(450));
    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.ended);
    EXPECT_STREQ(run.errorOutput, "early\n");
    EXPECT_GT(ChildProcesses(), 0);
    EXPECT_TRUE(NoChildrenWithin(std::chrono::seconds(5)));
}

// A launcher that ends while the program it started still holds its
// standard error has ended: the watch does not wait for that program.
TEST(RunWatched, ALauncherEndsWhateverItLeftBehind)
{
    auto started = Clock::now();
    WatchedRun run = Watch("echo early >&2; (sleep 2; echo late >&2) & exit 4", 5000);
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(1500));
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.status, 4);
    EXPECT_STREQ(run.errorOutput, "early\n");
}

// Only the last of a long outpouring is kept, NUL bytes left out.
TEST(RunWatched, KeepsTheEndOfLongWords)
{
    WatchedRun run = Watch("i=0; while [ $i -lt 500 ]; do echo 'noise noise noise noise' >&2; i=$((i+1)); done;"
                           " printf 'the\\0 end\\n' >&2; exit 1",
                           10000);
    EXPECT_TRUE(run.ended);
    size_t length = std::strlen(run.errorOutput);
    EXPECT_LT(length, sizeof run.errorOutput);
    EXPECT_GT(length, sizeof run.errorOutput / 4);
    EXPECT_EQ(std::string(run.errorOutput).substr(length - 8), "the end\n");
}

TEST(RunWatched, AMissingProgramIsNotStarted)
{
    const char* argv[] = {"/nonexistent/lily-no-such-program", nullptr};
    WatchedRun run = RunWatched(argv, 1000);
    EXPECT_FALSE(run.started);
    EXPECT_FALSE(run.ended);
}

}  // namespace

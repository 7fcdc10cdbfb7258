// The game's view of the machine: a clock that holds still between the
// starts of steps and events, and a sound device whose report of a sound's
// end waits for the next step.
#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/Headless.h"
#include "shell/app/RealTime.h"

namespace {

// TickCount reads the machine once and keeps that value. The machine's Advance(7) stays unseen
// until Hold reads again, so the tick goes 5000, then 5000, then 5007.
TEST(HeldClock, HoldsTheTickItReadUntilToldToReadAgain)
{
    VirtualClock machine;
    machine.now = 5000;
    HeldClock clock(&machine);
    EXPECT_EQ(clock.TickCount(), 5000u);
    machine.Advance(7);
    EXPECT_EQ(clock.TickCount(), 5000u);
    clock.Hold();
    EXPECT_EQ(clock.TickCount(), 5007u);
}

// Done matches the callback shape Open takes: a plain function plus a context pointer, which it
// casts back to count the calls.
struct DoneCounter {
    int calls = 0;
    static void Done(void* self) { ++static_cast<DoneCounter*>(self)->calls; }
};

class StepReportedWaveOutTest : public ::testing::Test {
protected:
    // Every test in this fixture starts with an open 8-bit mono device at 11025 Hz and one
    // 100-byte buffer already written. The ASSERTs stop the test if either call fails.
    void SetUp() override
    {
        format.formatTag = WAVE_FORMAT_PCM;
        format.channels = 1;
        format.samplesPerSec = 11025;
        format.bitsPerSample = 8;
        ASSERT_EQ(device.Open(format, &DoneCounter::Done, &counter, &handle), 0);
        ASSERT_EQ(device.Write(handle, samples.data(), static_cast<uint32_t>(samples.size())), 0);
    }

    RecordingWaveOut machine;
    StepReportedWaveOut device{&machine};
    DoneCounter counter;
    WaveFormat format;
    uintptr_t handle = 0;
    std::vector<uint8_t> samples = std::vector<uint8_t>(100, 128);
};

TEST_F(StepReportedWaveOutTest, TheEndOfABufferReachesTheGameWhenTheStepTakesIt)
{
    // The end of the buffer is held, not delivered. Only TakeReport runs the callback, and it
    // returns true just once for that end.
    machine.FinishPlaying();  // on the device's thread
    EXPECT_EQ(counter.calls, 0);
    EXPECT_TRUE(device.TakeReport());
    EXPECT_EQ(counter.calls, 1);
    EXPECT_FALSE(device.TakeReport());
    EXPECT_EQ(counter.calls, 1);
}

TEST_F(StepReportedWaveOutTest, NothingIsReportedBeforeTheBufferEnds) { EXPECT_FALSE(device.TakeReport()); }

TEST_F(StepReportedWaveOutTest, AReportAboutABufferResetOrClosedSinceIsDropped)
{
    // Reset and Close each throw away a report still waiting. So the counter stays at 0 even
    // though the device finished both buffers.
    machine.FinishPlaying();
    device.Reset(handle);
    EXPECT_FALSE(device.TakeReport());

    ASSERT_EQ(device.Write(handle, samples.data(), static_cast<uint32_t>(samples.size())), 0);
    machine.FinishPlaying();
    device.Close(handle);
    EXPECT_FALSE(device.TakeReport());
    EXPECT_EQ(counter.calls, 0);
}

TEST_F(StepReportedWaveOutTest, TheMachinesDevicePlaysWhatTheGameGives)
{
    // The wrapper hands Open and Write straight to the machine's device, in order, with the same
    // bytes.
    ASSERT_EQ(machine.plays.size(), 1u);
    EXPECT_EQ(machine.plays[0].data, samples);
    EXPECT_EQ(machine.calls, (std::vector<std::string>{"open", "write"}));
}

// The real game's clock and device, installed over a platform and removed.
TEST(RealTime, StepsAndEventsHoldTheClockAndStepsTakeTheDevicesReport)
{
    // InstallRealTime swaps in the held clock. The tick stays at 2000 until BeginEventTime reads
    // again (2005). BeginStepTime then reads 2008 and returns false, because no report is waiting.
    HeadlessPlatform platform;
    platform.clock.now = 2000;
    InstallRealTime();
    EXPECT_NE(ThePlatform().clock, &platform.clock);
    platform.clock.Advance(5);
    EXPECT_EQ(GameTick(), 2000u);
    BeginEventTime();
    EXPECT_EQ(GameTick(), 2005u);
    platform.clock.Advance(3);
    EXPECT_FALSE(BeginStepTime());
    EXPECT_EQ(GameTick(), 2008u);

    DoneCounter counter;
    uintptr_t handle = 0;
    WaveFormat format{WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};
    const uint8_t sample = 128;
    IWaveOut* device = ThePlatform().waveOut;
    ASSERT_EQ(device->Open(format, &DoneCounter::Done, &counter, &handle), 0);
    ASSERT_EQ(device->Write(handle, &sample, 1), 0);
    // Finishing the buffer wakes the loop once but does not run the callback. BeginStepTime runs
    // it and returns true.
    platform.waveOut.FinishPlaying();
    EXPECT_EQ(counter.calls, 0);
    // The sleeping loop is woken for the step that takes the report.
    EXPECT_EQ(platform.app.stepWakes, 1);
    EXPECT_TRUE(BeginStepTime());
    EXPECT_EQ(counter.calls, 1);

    // Removing puts back the platform's own clock and device. After that, steps take no reports.
    RemoveRealTime();
    EXPECT_EQ(ThePlatform().clock, &platform.clock);
    EXPECT_EQ(ThePlatform().waveOut, &platform.waveOut);
    EXPECT_FALSE(BeginStepTime());
}

}  // namespace

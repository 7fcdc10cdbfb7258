#pragma once
// The game's view of the machine's clock and sound device.
//
// Game code reads the clock many times within one animation step or one
// input event. On a real machine the millisecond may turn between two of
// those reads, so the same input could play out differently from one run to
// the next. Here the clock is read once, at the start of each step and of
// each input event, and holds still until the next; and the end of a sound,
// which the device reports from its own thread at any moment, reaches the
// game at the start of the next step. The game is then a function of its
// seed, its input and the ticks of its steps, all of which a recording keeps
// (shell/app/Recorder.h).
//
// The real game installs this over the SDL platform. The headless platform
// behaves this way already: its virtual clock moves only between steps and
// its device reports a sound's end when the test says so.
#include <atomic>
#include <cstdint>

#include "platform/Platform.h"

// The machine's clock, read only when told to and held in between. A worker
// thread may read it too, so the held tick is atomic.
class HeldClock final : public IClock {
public:
    explicit HeldClock(IClock* machine) : machine_(machine), held_(machine->TickCount()) {}
    uint32_t TickCount() override { return held_.load(std::memory_order_relaxed); }
    void Hold() { held_.store(machine_->TickCount(), std::memory_order_relaxed); }

private:
    IClock* machine_;
    std::atomic<uint32_t> held_;
};

// The machine's device, except that its report of a buffer played to the
// end waits here until the next step takes it. A report about a buffer that
// was reset, closed or replaced meanwhile is dropped, as the game drops it.
class StepReportedWaveOut final : public IWaveOut {
public:
    // `app`, when given, is woken for the step that takes a report.
    explicit StepReportedWaveOut(IWaveOut* device, IApplication* app = nullptr) : device_(device), app_(app) {}

    bool DevicePresent() override { return device_->DevicePresent(); }
    int QueryFormat(const WaveFormat& format) override { return device_->QueryFormat(format); }
    int Open(const WaveFormat& format, void (*done)(void*), void* context, uintptr_t* handle) override;
    int Write(uintptr_t handle, const uint8_t* data, uint32_t size) override;
    void Reset(uintptr_t handle) override;
    void Close(uintptr_t handle) override;

    // On the main thread: passes a report the device made since the last
    // call on to the game. True when there was one.
    bool TakeReport();

private:
    // On the device's own thread.
    static void Finished(void* self);

    IWaveOut* device_;
    IApplication* app_;
    std::atomic<bool> finished_{false};
    void (*done_)(void*) = nullptr;
    void* context_ = nullptr;
};

// Puts the held clock and the reporting-at-steps device over the installed
// platform's clock and wave-out device. RemoveRealTime puts the platform's
// own back (tests; the game keeps them to the end).
void InstallRealTime();
void RemoveRealTime();

// Start of an animation step: reads the tick and holds it. When the device
// has finished a sound since the last step, reports that to the game now
// and returns true. Does nothing (false) unless installed.
bool BeginStepTime();

// Start of an input event: reads the tick and holds it.
void BeginEventTime();

// The tick the game sees now.
uint32_t GameTick();

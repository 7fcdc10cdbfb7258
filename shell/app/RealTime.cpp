#include "shell/app/RealTime.h"

int StepReportedWaveOut::Open(const WaveFormat& format, void (*done)(void*), void* context, uintptr_t* handle)
{
    finished_.store(false);
    done_ = done;
    context_ = context;
    return device_->Open(format, &Finished, this, handle);
}

int StepReportedWaveOut::Write(uintptr_t handle, const uint8_t* data, uint32_t size)
{
    finished_.store(false);
    return device_->Write(handle, data, size);
}

// Once the device has reset or closed, it reports nothing more about the
// buffer; a report it made just before is dropped with it.
void StepReportedWaveOut::Reset(uintptr_t handle)
{
    device_->Reset(handle);
    finished_.store(false);
}

void StepReportedWaveOut::Close(uintptr_t handle)
{
    device_->Close(handle);
    finished_.store(false);
    done_ = nullptr;
}

bool StepReportedWaveOut::TakeReport()
{
    if (!finished_.exchange(false)) return false;
    if (done_) done_(context_);
    return true;
}

void StepReportedWaveOut::Finished(void* self)
{
    auto* device = static_cast<StepReportedWaveOut*>(self);
    device->finished_.store(true);
    // The next sound in the queue starts at that step, not a frame later.
    if (device->app_) device->app_->WakeStep();
}

namespace {

// Both live until the process ends in the game: the sound device's thread
// may still report to the one while the process is ending.
HeldClock* gClock = nullptr;
StepReportedWaveOut* gWaveOut = nullptr;
Platform gMachine;

}  // namespace

void InstallRealTime()
{
    RemoveRealTime();
    gMachine = ThePlatform();
    Platform platform = gMachine;
    gClock = new HeldClock(platform.clock);
    platform.clock = gClock;
    if (platform.waveOut) {
        gWaveOut = new StepReportedWaveOut(platform.waveOut, platform.app);
        platform.waveOut = gWaveOut;
    }
    InstallPlatform(platform);
}

void RemoveRealTime()
{
    if (!gClock) return;
    InstallPlatform(gMachine);
    delete gClock;
    delete gWaveOut;
    gClock = nullptr;
    gWaveOut = nullptr;
}

bool BeginStepTime()
{
    if (!gClock) return false;
    gClock->Hold();
    return gWaveOut && gWaveOut->TakeReport();
}

void BeginEventTime()
{
    if (gClock) gClock->Hold();
}

uint32_t GameTick() { return ThePlatform().clock->TickCount(); }

#include "base/Threads.h"

#include <algorithm>

#include "platform/Platform.h"
#include "base/Diagnostics.h"

int32_t LastStepTime = 0;
std::optional<int32_t> NextStepDueTime;
std::optional<int32_t> StepDueTime;

namespace {
// The longest sleep between steps even when nothing says a step is due: a
// bound on what a change no step foresaw (one made outside steps and input)
// may wait.
constexpr int32_t kLongestStepSleepMs = 250;
}  // namespace

TMyThread::TMyThread(bool createSuspended, void (*step)()) : step_(step)
{
    if (!createSuspended) Resume();
}

void TMyThread::Resume()
{
    if (started_) return;
    started_ = true;
    // Without them no step ever runs: the window would sit there unanimated.
    if (!ThePlatform().app->StartSteps(&TMyThread::Step, this)) FatalError("Unable to start the animation thread");
}

uint32_t TMyThread::Step(void* self, uint32_t now)
{
    auto* pacer = static_cast<TMyThread*>(self);
    if (pacer->Terminated()) return now + kLongestStepSleepMs;
    // Frames are paced by the scenes' own timelines, so between them a step
    // finds nothing to do: the loop sleeps until the next one is due, or
    // until input or the end of a sound wakes it.
    const int32_t woke = static_cast<int32_t>(now);
    StepDueTime = pacer->due_ && static_cast<int32_t>(*pacer->due_ - woke) <= 0 ? *pacer->due_ : woke;
    NextStepDueTime.reset();
    pacer->step_();
    // The tick the step ran at: the game's clock holds still within a step
    // (shell/app/RealTime.h). The next step comes a tick later at the
    // soonest, so a backlog of frames is worked off tick by tick.
    const uint32_t lastTick = ThePlatform().clock->TickCount();
    // A step that said nothing (no stage yet, or a fatal error) has no work
    // coming either.
    pacer->due_ = NextStepDueTime ? *NextStepDueTime : static_cast<int32_t>(lastTick + kLongestStepSleepMs);
    const int32_t wanted = static_cast<int32_t>(static_cast<uint32_t>(*pacer->due_) - lastTick);
    return lastTick + static_cast<uint32_t>(std::clamp<int32_t>(wanted, 1, kLongestStepSleepMs));
}

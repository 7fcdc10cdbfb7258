#include "shell/Threads.h"

#include "platform/Platform.h"
#include "shell/Diagnostics.h"

int32_t LastStepTime = 0;

TMyThread::TMyThread(bool createSuspended, void (*step)()) : step_(step)
{
    if (!createSuspended) Resume();
}

void TMyThread::Resume()
{
    if (started_) return;
    started_ = true;
    // Without the thread no step ever runs: the window would sit there unanimated.
    if (!ThePlatform().app->StartThread(&TMyThread::Body, this)) FatalError("Unable to start the animation thread");
}

void TMyThread::Body(void* self) { static_cast<TMyThread*>(self)->Execute(); }

void TMyThread::Execute()
{
    IApplication* app = ThePlatform().app;
    IClock* clock = ThePlatform().clock;
    uint32_t lastTick = clock->TickCount();
    while (!Terminated()) {
        // Frames are paced by the scenes' own timelines, so a step within the
        // same millisecond could find nothing new: wait for the clock to move
        // instead of spinning a core.
        app->WaitForTickAfter(lastTick);
        if (!app->Synchronize(step_)) break;
        // The tick the step ran at: the game's clock holds still within a
        // step (shell/app/RealTime.h).
        lastTick = clock->TickCount();
    }
}

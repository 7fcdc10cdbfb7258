#pragma once
// The animation thread. It runs no game code: it only asks the main thread,
// again and again, to run one animation step, and waits until it has. In
// between it sleeps until the step the last one said was next is due.
#include <atomic>
#include <cstdint>

class TMyThread {
public:
    // Created suspended, as the stage does; Resume starts it.
    TMyThread(bool createSuspended, void (*step)());
    TMyThread(const TMyThread&) = delete;
    TMyThread& operator=(const TMyThread&) = delete;

    void Resume();
    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }

private:
    static void Body(void* self);
    void Execute();

    void (*step_)();
    bool started_ = false;
    std::atomic<bool> terminated_{false};
};

// One animation step on the main thread (see TStage::Animate).
void AnimateStage();

// Runs first in every step that runs, on the main thread: the real game
// holds its clock still there and a recording notes the step (shell/app).
void SetStepStartHook(void (*hook)());

// Tick of the last step; the late-step log line compares against it.
extern int32_t LastStepTime;

// Written by each step: the tick by which the next step has something to do
// (the step thread sleeps until then unless input or a sound's end wakes it).
extern int32_t NextStepDueTime;
// Written by the step thread before it asks for a step: the tick it asked
// at, 0 when steps are not asked for by the thread (tests call them). A step
// late by a whole frame interval is one the main thread held up that long.
extern int32_t StepAskedTime;

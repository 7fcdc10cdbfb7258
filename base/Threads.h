#pragma once
// The animation steps' pacer. It runs no game code: it has the main thread's
// message loop run one animation step, and then the next when the tick the
// last one named as next due has come (or sooner, when input or the end of a
// sound wakes the loop). No thread of its own is needed for that: the loop
// sleeps until then, so one wake per frame runs the frame.
#include <atomic>
#include <cstdint>
#include <optional>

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
    // One step on the main thread at the loop's tick `now`; returns the tick
    // the next one is due.
    static uint32_t Step(void* self, uint32_t now);

    void (*step_)();
    // The tick the last step named as next due, before the loop was told
    // to wait at least a tick for it: a due tick before the end of a step
    // that ran long is the measure of how late the next one is.
    std::optional<int32_t> due_;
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
// (the loop sleeps until then unless input or a sound's end wakes it);
// empty when the step had nothing to say (no stage yet, or a fatal error).
// Any tick may be due, 0 after the clock's wrap among them.
extern std::optional<int32_t> NextStepDueTime;
// Written before each step the loop runs: the tick it fell due, the one the
// step before named or, when input or a sound's end woke the loop sooner,
// the tick the loop woke at; empty when steps are not run by the loop (tests
// call them). A step late by a whole frame interval is one the main thread
// held up that long.
extern std::optional<int32_t> StepDueTime;

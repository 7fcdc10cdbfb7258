/*
 * Plays frame sequences, frame cycles and one-shot timers for a sprite. A sequence is built by
 * StartBuildSequence, then by AddSteps calls that append to the newest one. QueueSequence puts
 * sequence indices in a queue whose head plays step by step until its loop count is used up, and
 * then the next one starts. Animate gives the queue priority: while any sequence is queued,
 * cycling, physics and glide do not advance. Timers fire only through FireTimers.
 */
#include "base/Diagnostics.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

int TGraphicSprite::StartBuildSequence(int loops, int capacity)
{
    // Sequences are never removed, so the index returned here stays valid; a negative capacity is
    // treated as zero.
    if (SequenceCount >= kMaxSequences) FatalError("StartBuildSequence: Too many sequences.");
    auto* sequence = static_cast<SpriteSequence*>(TrackedAlloc(sizeof(SpriteSequence), "StartBuildSequence"));
    *sequence = SpriteSequence{};
    sequence->Loops = loops;
    sequence->Capacity = capacity > 0 ? capacity : 0;
    sequence->Steps = static_cast<SequenceStep*>(
        TrackedAlloc(sizeof(SequenceStep) * static_cast<size_t>(sequence->Capacity), "StartBuildSequence"));
    Sequences[SequenceCount] = sequence;
    return SequenceCount++;
}

namespace {

// Appends repeat x count steps to the newest sequence; frames count up or
// down from `first` in 8-bit arithmetic. Steps beyond the declared capacity
// are dropped rather than written past the array.
bool AppendSteps(TGraphicSprite& sprite, int first, int repeat, int count, int dx, int dy, int duration,
                 int direction)
{
    if (sprite.SequenceCount == 0) return false;
    SpriteSequence* sequence = sprite.Sequences[sprite.SequenceCount - 1];
    // Repeats are the outer loop: first 5, repeat 2 and count 3 give frames 5,6,7,5,6,7. Backward
    // from 1 with count 3 gives 1,0,255, and SetFrame ignores a frame past CastCount.
    for (int r = 0; r < repeat; ++r) {
        for (int j = 0; j < count; ++j) {
            if (sequence->StepCount >= sequence->Capacity) return true;
            SequenceStep& step = sequence->Steps[sequence->StepCount++];
            // Offsets are stored in 8 bits, so a dx of 200 is kept as -56.
            step.dx = static_cast<int8_t>(static_cast<uint8_t>(dx));
            step.dy = static_cast<int8_t>(static_cast<uint8_t>(dy));
            step.frame = static_cast<uint8_t>(first + direction * j);
            step.duration = static_cast<uint16_t>(duration);
        }
    }
    return true;
}

}  // namespace

bool TGraphicSprite::AddSteps(int firstFrame, int repeat, int frameCount, int dx, int dy, int duration)
{
    return AppendSteps(*this, firstFrame, repeat, frameCount, dx, dy, duration, 1);
}

bool TGraphicSprite::AddStepsBackward(int firstFrame, int repeat, int frameCount, int dx, int dy, int duration)
{
    return AppendSteps(*this, firstFrame, repeat, frameCount, dx, dy, duration, -1);
}

bool TGraphicSprite::PlaySequence(int index, SpriteCallback callback)
{
    // Playing discards the whole queue and starts this sequence at once.
    QueueLength = 0;
    return QueueSequence(index, callback);
}

bool TGraphicSprite::QueueSequence(int index, SpriteCallback callback)
{
    if (index < 0 || index >= SequenceCount || QueueLength >= kSequenceQueueLength) return false;
    // The callback is stored on the sequence itself, so queuing the same index twice keeps only
    // the later callback.
    Sequences[index]->Callback = callback;
    SequenceQueue[QueueLength++] = index;
    // False here means the sequence was queued behind the playing head, not that it failed; the
    // head keeps playing.
    if (QueueLength > 1) return false;
    RestoreFrame = -1;
    StartSequenceAtHead();
    return true;
}

void TGraphicSprite::StopSequences()
{
    QueueLength = 0;
    if (RestoreFrame != -1) {
        SetFrame(RestoreFrame);
        RestoreFrame = -1;
    }
}

namespace {

void ShowStep(TGraphicSprite& sprite, int index)
{
    const SequenceStep& step = sprite.Sequences[sprite.SequenceQueue[0]]->Steps[index];
    sprite.StepIndex = index;
    // Each deadline chains from the previous one, so every step is shown for its own duration and
    // the durations add up without drift from late ticks.
    sprite.NextStepTime = NextTickDeadline(sprite.NextStepTime, step.duration);
    sprite.SetFrame(step.frame);
    sprite.MoveBy(step.dx, step.dy);
}

}  // namespace

void TGraphicSprite::StartSequenceAtHead()
{
    LoopCount = 0;
    // The deadline starts at now and ShowStep adds the first step's duration; with no steps it
    // stays at now.
    NextStepTime = TickDeadline(0);
    StepIndex = 0;
    // An empty sequence has nothing to show; it completes at its first tick.
    if (Sequences[SequenceQueue[0]]->StepCount > 0) ShowStep(*this, 0);
}

void TGraphicSprite::SequenceStepTick(TScene*, int32_t now)
{
    if (!TickReached(now, NextStepTime)) return;
    SpriteSequence* sequence = Sequences[SequenceQueue[0]];
    ++StepIndex;
    if (StepIndex < sequence->StepCount) {
        ShowStep(*this, StepIndex);
        return;
    }
    ++LoopCount;
    // Loops 0 repeats the sequence until PlaySequence or StopSequences replaces it; otherwise the
    // head ends after Loops passes.
    if (sequence->Loops != 0 && LoopCount >= sequence->Loops) {
        // The callback is taken before the queue shifts and is called after the next sequence has
        // started or the queue has stopped, so it can queue or play more.
        SpriteCallback callback = sequence->Callback;
        for (int i = 1; i < QueueLength; ++i) SequenceQueue[i - 1] = SequenceQueue[i];
        --QueueLength;
        if (QueueLength > 0)
            StartSequenceAtHead();
        else
            StopSequences();
        if (callback) callback(Stage->CurrentScene, this);
        return;
    }
    // The next pass restarts at step 0; the last step's wait has already been served.
    if (sequence->StepCount > 0) ShowStep(*this, 0);
}

void TGraphicSprite::StartCycle(int interval, int firstCast, int castCount)
{
    Cycling = true;
    CycleInterval = interval;
    CycleFirstCast = firstCast;
    CycleCastCount = castCount;
    // The first frame shows now and the first advance comes one interval later.
    NextCycleTime = TickDeadline(interval);
    SetFrame(firstCast);
}

void TGraphicSprite::CycleAllFrames(int interval) { StartCycle(interval, 0, CastCount); }

void TGraphicSprite::CycleStep(int32_t)
{
    int next = CurrentCast + 1;
    // Wraps within the range: first 2 and count 3 cycle 2,3,4,2.
    if (next >= CycleFirstCast + CycleCastCount) next = CycleFirstCast;
    SetFrame(next);
    NextCycleTime = NextTickDeadline(NextCycleTime, CycleInterval);
}

void TGraphicSprite::SetTimer(int slot, int delay, SpriteCallback callback)
{
    if (slot < 0 || slot >= kSpriteTimers) return;
    // A deadline of 0 marks a slot idle; a slot outside the range is ignored.
    TimerDeadlines[slot] = TickDeadline(delay);
    TimerCallbacks[slot] = callback;
}

bool TGraphicSprite::TimerDue(int slot, int32_t now) const
{
    if (slot < 0 || slot >= kSpriteTimers) return false;
    return TimerDeadlines[slot] != 0 && TickReached(now, TimerDeadlines[slot]);
}

void TGraphicSprite::ClearTimer(int slot)
{
    if (slot < 0 || slot >= kSpriteTimers) return;
    TimerDeadlines[slot] = 0;
}

void TGraphicSprite::ClearTimers()
{
    for (int32_t& deadline : TimerDeadlines) deadline = 0;
}

bool TGraphicSprite::FireTimers(int32_t now)
{
    bool fired = false;
    for (int slot = 0; slot < kSpriteTimers; ++slot) {
        if (!TimerDue(slot, now)) continue;
        // The slot is cleared before its callback runs, so the callback can re-arm the same slot
        // with SetTimer. ClearTimer leaves the stored callback in place.
        TimerDeadlines[slot] = 0;
        fired = true;
        if (TimerCallbacks[slot]) TimerCallbacks[slot](Stage->CurrentScene, this);
    }
    return fired;
}

bool TGraphicSprite::Animate(TScene* scene, int32_t now)
{
    // A queued sequence suspends cycling, physics and glide, whose deadlines do not advance until
    // the queue empties. Timers are not fired here.
    if (QueueLength > 0) {
        SequenceStepTick(scene, now);
        return true;
    }
    if (Cycling && TickDiff(now, NextCycleTime) > 0) CycleStep(now);
    // Physics and glide share NextMotionTime, so whichever runs advances that deadline for both.
    if (Moving && TickDiff(now, NextMotionTime) > 0) PhysicsStep(scene, now);
    if (Gliding && TickDiff(now, NextMotionTime) > 0) GlideStepTick(scene, now);
    return true;
}

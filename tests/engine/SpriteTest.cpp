// Sprites: frames and sequences, timers, motion, hit tests, layout shifts and groups.
#include "sprites/SpriteGroup.h"
#include "tests/engine/SpriteFixture.h"

namespace {

// Global counters bumped by the completion callbacks; they outlive each test, so every test that
// reads one sets it to 0 first.
int gCompleted = 0;
int gOtherCompleted = 0;
void Completed(TScene*, TGraphicSprite*) { ++gCompleted; }
void OtherCompleted(TScene*, TGraphicSprite*) { ++gOtherCompleted; }

// The scene runs at 67 frames per second, so the checks at t + 115, t + 215 and t + 330 leave
// roughly one frame of slack after each 100 ms step boundary.
TEST_F(SpriteTest, ThreeStepSequenceKeepsItsTimingAndCompletesOnce)
{
    gCompleted = 0;
    // The second argument is the number of steps the sequence will hold. The first is 1 here,
    // where the sequence completes once, and 0 in the endless test below.
    int seq = sprite->StartBuildSequence(1, 3);
    sprite->AddSteps(1, 1, 3, 0, 0, 100);
    uint32_t t = platform.clock.now;
    // PlaySequence returns true when the sequence starts at once, and it shows the first step's
    // frame straight away.
    ASSERT_TRUE(sprite->PlaySequence(seq, &Completed));
    EXPECT_EQ(sprite->CurrentCast, 1);
    RunUntil(t + 99);
    EXPECT_EQ(sprite->CurrentCast, 1);
    RunUntil(t + 115);
    EXPECT_EQ(sprite->CurrentCast, 2);
    RunUntil(t + 215);
    EXPECT_EQ(sprite->CurrentCast, 3);
    EXPECT_EQ(gCompleted, 0);
    RunUntil(t + 330);
    EXPECT_EQ(gCompleted, 1);
    EXPECT_EQ(sprite->CurrentCast, 3);  // the last step's frame stays
    EXPECT_EQ(sprite->StepIndex, 3);    // counted past the last step
    EXPECT_EQ(sprite->LoopCount, 1);
    RunUntil(t + 1000);
    EXPECT_EQ(gCompleted, 1);
}

// Offsets are stored as signed bytes. Each of the five 10 ms steps moves by 255 -> -1 and 253 ->
// -3, so after 100 ms the sprite is at 100 - 5 = 95 and 100 - 15 = 85.
TEST_F(SpriteTest, StepOffsetsAreSignedBytes)
{
    int seq = sprite->StartBuildSequence(1, 5);
    sprite->AddSteps(4, 5, 1, 255, 253, 10);
    sprite->PlaySequence(seq, nullptr);
    uint32_t t = platform.clock.now;
    RunUntil(t + 100);
    EXPECT_EQ(sprite->Position, (TPoint{95, 85}));
    EXPECT_EQ(sprite->CurrentCast, 4);
}

// A loop count of 0 repeats the two 20 ms steps for the whole 500 ms without running the callback.
TEST_F(SpriteTest, EndlessSequenceNeverCompletesAndRequeueReplacesTheCallback)
{
    gCompleted = gOtherCompleted = 0;
    int endless = sprite->StartBuildSequence(0, 2);
    sprite->AddSteps(1, 1, 2, 0, 0, 20);
    sprite->PlaySequence(endless, &Completed);
    RunUntil(platform.clock.now + 500);
    EXPECT_EQ(gCompleted, 0);

    int once = sprite->StartBuildSequence(1, 2);
    sprite->AddSteps(3, 1, 2, 0, 0, 20);
    sprite->PlaySequence(once, &Completed);
    // The callback is stored on the sequence itself (see Sequences[once]->Callback below), so
    // queueing the same sequence again overwrites the one given to PlaySequence.
    sprite->QueueSequence(once, &OtherCompleted);  // replaces the callback of the run in progress
    RunUntil(platform.clock.now + 200);
    EXPECT_EQ(gCompleted, 0);
    EXPECT_EQ(gOtherCompleted, 2);  // the run in progress and the queued repeat
}

// Before any sequence has played, StopSequences goes back to frame 0 even though the frame was 2
// both before and after Reset. Once a sequence has played, StopSequences keeps that sequence's
// frame.
TEST_F(SpriteTest, StopSequencesRestoresTheFrameOnlyBeforeAnySequencePlayed)
{
    sprite->SetFrame(2);
    sprite->Reset();
    sprite->CurrentCast = 2;  // a frame changed after the reset
    sprite->StopSequences();
    EXPECT_EQ(sprite->CurrentCast, 0);

    int seq = sprite->StartBuildSequence(0, 1);
    sprite->AddSteps(3, 1, 1, 0, 0, 50);
    sprite->PlaySequence(seq, nullptr);
    sprite->StopSequences();
    EXPECT_EQ(sprite->CurrentCast, 3);
    // Only one sequence has been built here, so index 7 names none and PlaySequence refuses it.
    EXPECT_FALSE(sprite->PlaySequence(7, nullptr));
}

// These record the order in which the callbacks ran and the frame shown when each ran.
std::vector<std::string> gDone;
std::vector<int> gCastAtDone;
void FirstDone(TScene*, TGraphicSprite* s)
{
    gDone.push_back("first");
    gCastAtDone.push_back(s->CurrentCast);
}
void SecondDone(TScene*, TGraphicSprite* s)
{
    gDone.push_back("second");
    gCastAtDone.push_back(s->CurrentCast);
}

// AnimateAt drives the sprite alone at exact times, so step boundaries can be tested to the
// millisecond without the slack of scene frames.
TEST_F(SpriteTest, AQueuedSequenceStartsWhenTheOneAheadCompletes)
{
    gDone.clear();
    gCastAtDone.clear();
    int first = sprite->StartBuildSequence(1, 2);
    sprite->AddSteps(1, 1, 2, 0, 0, 100);
    int second = sprite->StartBuildSequence(1, 1);
    sprite->AddSteps(3, 1, 1, 0, 0, 50);
    const uint32_t t = platform.clock.now;
    EXPECT_TRUE(sprite->PlaySequence(first, &FirstDone));
    // QueueSequence returns false both when the request waits and when it is refused. QueueLength
    // counts the playing sequence as well as the waiting ones.
    EXPECT_FALSE(sprite->QueueSequence(second, &SecondDone));  // waits behind the first
    EXPECT_EQ(sprite->QueueLength, 2);
    EXPECT_EQ(sprite->CurrentCast, 1);
    AnimateAt(t + 100);
    EXPECT_EQ(sprite->CurrentCast, 2);
    // At t + 200 the first sequence's second 100 ms step ends. The second sequence's frame 3 is
    // already showing when FirstDone reads CurrentCast.
    AnimateAt(t + 200);
    // The second has started by the time the first one's callback runs.
    EXPECT_EQ(gDone, (std::vector<std::string>{"first"}));
    EXPECT_EQ(gCastAtDone, (std::vector<int>{3}));
    AnimateAt(t + 249);
    EXPECT_EQ(gDone.size(), 1u);
    // The second sequence's single 50 ms step began at t + 200. It is still running at t + 249 and
    // completes at exactly t + 250, so a step ends once the time reaches its end, not only after
    // the time has passed it.
    AnimateAt(t + 250);
    EXPECT_EQ(gDone, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(sprite->QueueLength, 0);
    EXPECT_EQ(sprite->CurrentCast, 3);
}

// The playing endless sequence plus 11 waiting requests make 12. After that, the queue refuses any
// request without touching the queue length, the stored callback or the frame on show.
TEST_F(SpriteTest, TheQueueHoldsTwelveAndARefusedRequestChangesNothing)
{
    int endless = sprite->StartBuildSequence(0, 1);
    sprite->AddSteps(1, 1, 1, 0, 0, 100);
    int once = sprite->StartBuildSequence(1, 1);
    sprite->AddSteps(2, 1, 1, 0, 0, 100);
    EXPECT_TRUE(sprite->PlaySequence(endless, nullptr));
    for (int i = 1; i < 12; ++i) EXPECT_FALSE(sprite->QueueSequence(once, &FirstDone));
    EXPECT_EQ(sprite->QueueLength, 12);
    EXPECT_FALSE(sprite->QueueSequence(once, &SecondDone));
    // Only sequences 0 and 1 were built in this test.
    EXPECT_FALSE(sprite->QueueSequence(2, &SecondDone));  // no such sequence
    EXPECT_EQ(sprite->QueueLength, 12);
    EXPECT_EQ(sprite->Sequences[once]->Callback, &FirstDone);
    EXPECT_EQ(sprite->CurrentCast, 1);
}

// Frame numbers wrap within 0..255 in both directions (254, 255, 0 and 1, 0, 255). The offsets
// 255, 253 and 246 read back as -1, -3 and -10. The case with a repeat of 2 and a count of 2 gives
// 5, 4, 5, 4: the repeat runs the whole range again rather than holding each frame.
TEST_F(SpriteTest, StepsCountTheirFramesUpOrDownInEightBits)
{
    struct Case {
        bool backward;
        int first, repeat, count, dx, dy;
        std::vector<int> frames;
        int stepDx, stepDy;
    };
    const Case cases[] = {
        {false, 19, 1, 5, 0, 0, {19, 20, 21, 22, 23}, 0, 0},
        {false, 11, 5, 1, 255, 253, {11, 11, 11, 11, 11}, -1, -3},
        {false, 254, 1, 3, 1, 2, {254, 255, 0}, 1, 2},
        {true, 22, 1, 4, 0, 0, {22, 21, 20, 19}, 0, 0},
        {true, 1, 1, 3, 246, 0, {1, 0, 255}, -10, 0},
        {true, 5, 2, 2, 0, 1, {5, 4, 5, 4}, 0, 1},
    };
    for (const Case& c : cases) {
        // The sequence is sized to exactly repeat * count steps, which is the number that AddSteps
        // or AddStepsBackward writes into it.
        int seq = sprite->StartBuildSequence(1, c.repeat * c.count);
        bool added = c.backward ? sprite->AddStepsBackward(c.first, c.repeat, c.count, c.dx, c.dy, 200)
                                : sprite->AddSteps(c.first, c.repeat, c.count, c.dx, c.dy, 200);
        EXPECT_TRUE(added);
        const SpriteSequence& sequence = *sprite->Sequences[seq];
        std::vector<int> frames;
        for (int i = 0; i < sequence.StepCount; ++i) {
            frames.push_back(sequence.Steps[i].frame);
            EXPECT_EQ(sequence.Steps[i].dx, c.stepDx);
            EXPECT_EQ(sequence.Steps[i].dy, c.stepDy);
            EXPECT_EQ(sequence.Steps[i].duration, 200);
        }
        EXPECT_EQ(frames, c.frames) << "first " << c.first << (c.backward ? " backward" : "");
    }
}

// Counting down from frame 4 over five 100 ms steps shows each frame down to 0, one per boundary.
TEST_F(SpriteTest, ABackwardSequenceShowsItsFramesCountingDown)
{
    int seq = sprite->StartBuildSequence(1, 5);
    sprite->AddStepsBackward(4, 1, 5, 0, 0, 100);
    const uint32_t t = platform.clock.now;
    sprite->PlaySequence(seq, nullptr);
    std::vector<int> shown{sprite->CurrentCast};
    for (uint32_t at = t + 100; at <= t + 400; at += 100) {
        AnimateAt(at);
        shown.push_back(sprite->CurrentCast);
    }
    EXPECT_EQ(shown, (std::vector<int>{4, 3, 2, 1, 0}));
}

// StartCycle(100, 1, 3) shows 1 at once. Unlike a sequence step, a cycle step is due only after
// its time has passed: at t + 100 the frame is still 1, and each later step comes 1 ms after a
// boundary. From 3 the frame wraps back to 1.
TEST_F(SpriteTest, CyclingStepsThroughItsRangeAndCatchesUpOneStepPerTick)
{
    const uint32_t t = platform.clock.now;
    sprite->StartCycle(100, 1, 3);
    EXPECT_TRUE(sprite->Cycling);
    EXPECT_EQ(sprite->CurrentCast, 1);
    AnimateAt(t + 100);  // due only once the time is past
    EXPECT_EQ(sprite->CurrentCast, 1);
    std::vector<int> shown;
    for (uint32_t at : {t + 101, t + 201, t + 301, t + 401}) {
        AnimateAt(at);
        shown.push_back(sprite->CurrentCast);
    }
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 1, 2}));
    // After a stall the cycle keeps its period: one step per tick until it has caught up.
    AnimateAt(t + 1401);
    EXPECT_EQ(sprite->CurrentCast, 3);
    AnimateAt(t + 1401);
    EXPECT_EQ(sprite->CurrentCast, 1);
    EXPECT_EQ(sprite->NextCycleTime, static_cast<int32_t>(t + 700));
    // Cleared, it stops on the frame it shows.
    sprite->Cycling = false;
    AnimateAt(t + 2000);
    EXPECT_EQ(sprite->CurrentCast, 1);

    // CycleAllFrames runs over all five fixture frames from frame 0, with the clock at t + 2000.
    // The first step is therefore due after t + 2050, and 4 wraps to 0.
    sprite->CycleAllFrames(50);
    EXPECT_EQ(sprite->CurrentCast, 0);
    shown.clear();
    for (uint32_t at = t + 2051; at <= t + 2301; at += 50) {
        AnimateAt(at);
        shown.push_back(sprite->CurrentCast);
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 0, 1}));
}

// The cycle runs every 50 ms and the motion moves 3 px every 50 ms. While the sequence plays, both
// stay due but neither runs.
TEST_F(SpriteTest, ASequencePausesCyclingAndMotionWhichThenCatchUpOneStepPerTick)
{
    const uint32_t t = platform.clock.now;
    sprite->StartCycle(50, 0, 5);
    sprite->StartMotionNoGravity(3, 0, 50, false, false);
    int seq = sprite->StartBuildSequence(1, 2);
    sprite->AddSteps(3, 1, 2, 0, 0, 100);
    sprite->PlaySequence(seq, nullptr);
    AnimateAt(t + 60);  // cycle and motion are due, the sequence's next step is not
    EXPECT_EQ(sprite->CurrentCast, 3);
    EXPECT_EQ(sprite->Position, (TPoint{100, 100}));
    AnimateAt(t + 100);
    EXPECT_EQ(sprite->CurrentCast, 4);
    AnimateAt(t + 200);  // the sequence completes; nothing else runs in that tick
    EXPECT_EQ(sprite->QueueLength, 0);
    EXPECT_EQ(sprite->CurrentCast, 4);
    EXPECT_EQ(sprite->Position, (TPoint{100, 100}));
    // Each call makes up for one missed cycle step and one missed motion step only, so the two
    // calls at the same time give frames 0 and 1 and x values 103 and 106.
    AnimateAt(t + 201);
    EXPECT_EQ(sprite->CurrentCast, 0);  // 4 + 1 comes round to the first
    EXPECT_EQ(sprite->Position, (TPoint{103, 100}));
    AnimateAt(t + 201);
    EXPECT_EQ(sprite->CurrentCast, 1);
    EXPECT_EQ(sprite->Position, (TPoint{106, 100}));
}

// The fixture builds no sequences, so 24 calls fill every sequence slot and the 25th ends in a
// fatal error with this message.
TEST_F(SpriteTest, TheTwentyFifthSequenceIsFatal)
{
    for (int i = 0; i < 24; ++i) sprite->StartBuildSequence(1, 1);
    EXPECT_FATAL(sprite->StartBuildSequence(1, 1), "StartBuildSequence: Too many sequences.");
}

std::vector<int> gFired;
void Slot0(TScene*, TGraphicSprite*) { gFired.push_back(0); }
void Slot2(TScene*, TGraphicSprite*) { gFired.push_back(2); }

// Hiding does not stop timers. Slot 2 is set before slot 0, yet 0 fires first: firing follows slot
// order. Slot 4 is outside the slots and is ignored, which is why Slot0 is recorded only once.
TEST_F(SpriteTest, TimersFireInSlotOrderEvenWhenHidden)
{
    gFired.clear();
    sprite->Hide();
    sprite->SetTimer(2, 10, &Slot2);
    sprite->SetTimer(0, 10, &Slot0);
    sprite->SetTimer(4, 10, &Slot0);  // no such slot
    RunUntil(platform.clock.now + 40);
    EXPECT_EQ(gFired, (std::vector<int>{0, 2}));
}

int gRearmed = 0;
// Re-arms its own slot with no delay on every call, to show that the re-armed timer waits for the
// next FireTimers call.
void Rearm(TScene*, TGraphicSprite* s)
{
    ++gRearmed;
    s->SetTimer(1, 0, &Rearm);  // due again at once
}
void ClearSlot2(TScene*, TGraphicSprite* s)
{
    gFired.push_back(0);
    s->ClearTimer(2);
}

TEST_F(SpriteTest, ClearedTimersStayQuietAndATimerMayReArmItself)
{
    gFired.clear();
    gRearmed = 0;
    // Deadlines below are given relative to this tick time. A timer set with a delay of 10 is due
    // at now + 10.
    const int32_t now = TickDeadline(0);
    sprite->SetTimer(0, 10, &Slot0);
    sprite->SetTimer(2, 10, &Slot2);
    sprite->ClearTimer(0);
    sprite->ClearTimer(4);  // no such slot
    // FireTimers returns whether any timer fired. Slot 0 was cleared, so only slot 2 runs.
    EXPECT_TRUE(sprite->FireTimers(now + 10));
    EXPECT_EQ(gFired, (std::vector<int>{2}));
    EXPECT_FALSE(sprite->FireTimers(now + 20));  // a timer that fired is off

    // A callback may clear a later slot that is due in the same tick.
    gFired.clear();
    sprite->SetTimer(0, 10, &ClearSlot2);
    sprite->SetTimer(2, 10, &Slot2);
    // Slot 0's callback clears slot 2 before slot 2's turn comes, so slot 2 does not fire and its
    // deadline reads 0, the mark of an idle slot.
    sprite->FireTimers(now + 10);
    EXPECT_EQ(gFired, (std::vector<int>{0}));
    EXPECT_EQ(sprite->TimerDeadlines[2], 0);

    // Armed again inside its own callback, even with no delay, it fires once
    // per tick instead of over and over.
    sprite->SetTimer(1, 0, &Rearm);
    // Each FireTimers call runs the re-armed timer once even though its new deadline is already
    // due, and the slot stays armed afterwards.
    EXPECT_TRUE(sprite->FireTimers(now));
    EXPECT_EQ(gRearmed, 1);
    EXPECT_TRUE(sprite->FireTimers(now));
    EXPECT_EQ(gRearmed, 2);
    EXPECT_NE(sprite->TimerDeadlines[1], 0);
}

// The rock spans x 115..125. The wide picture spans 80..120 and overlaps it on 115..120. The
// hollow picture is opaque only for its first 30 columns, 80..110, so it misses the rock.
// HitTestFrame neither switches the frame nor marks an update area.
TEST_F(SpriteTest, HitTestFrameAsksWithAnotherPictureWithoutShowingIt)
{
    TGraphicSprite* rock = AddSprite(scene, "Rock", SolidCast("rock", 10, 10, kBlue), 120, 100);
    int wide = sprite->AddCastObject(SolidCast("wide", 40, 10, kRed));  // reaches from 80 to 120
    auto leftPart = [](int x, int) { return x < 30 ? kRed : kWhite; };
    int hollow = sprite->AddCastObject(MakeCast("hollow", 40, 10, leftPart, kMaskTransparent));
    EXPECT_FALSE(sprite->HitTest(rock));
    stage->UpdateAreaCount = 0;
    EXPECT_TRUE(sprite->HitTestFrame(rock, wide));
    EXPECT_EQ(sprite->CurrentCast, 0);
    EXPECT_EQ(stage->UpdateAreaCount, 0);
    // Its rectangle reaches the rock, but only transparent pixels do.
    EXPECT_FALSE(sprite->HitTestFrame(rock, hollow));
    sprite->SetFrame(wide);  // shown, the wide picture touches the rock
    EXPECT_TRUE(sprite->HitTest(rock));
}

// Progress rises 1000 per 14 ms frame up to 8000. After that, each step adds a third of what
// remains (2000 / 3 -> 666, 1334 / 3 -> 444 and so on). Once a third would fall below 100, the
// step is 100, and the last step is clipped at 10000.
TEST_F(SpriteTest, GlideSlowsDownAndNotifiesOnce)
{
    gCompleted = 0;
    std::vector<int> progress;
    sprite->StartGlide(0, 0, 10000, 0, 10, 75, &Completed, 90);
    int notifiedAt = -1;
    for (int i = 0; i < 30 && sprite->Gliding; ++i) {
        Advance(14);
        Step();
        progress.push_back(sprite->GlideProgress);
        if (gCompleted == 1 && notifiedAt < 0) notifiedAt = sprite->GlideProgress;
    }
    EXPECT_EQ(progress, (std::vector<int>{1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 8666, 9110, 9406, 9603,
                                          9734, 9834, 9934, 10000}));
    // 9110 is the first progress value at or past 9000 of the 10000; 8666 fell short. Completed
    // runs on that step and never again.
    EXPECT_EQ(notifiedAt, 9110);
    EXPECT_EQ(gCompleted, 1);
    EXPECT_EQ(sprite->Position, (TPoint{10000, 0}));
}


// 400 of gravity is gathered per step, and the vertical speed changes by one pixel per 1000
// gathered. The total crosses 1000, 2000 and 3000 on steps 3, 5 and 8 (1200, 2000, 3200), which is
// where the move changes.
TEST_F(SpriteTest, GravityBendsTheVerticalSpeed)
{
    sprite->MoveTo(300, 400);
    sprite->StartMotion(5, -10, 30, false, false, 400);
    auto moves = PhysicsSteps(8);
    std::vector<int> vertical;
    for (const TPoint& m : moves) {
        EXPECT_EQ(m.X, 5);
        vertical.push_back(m.Y);
    }
    EXPECT_EQ(vertical, (std::vector<int>{-10, -10, -9, -9, -8, -8, -8, -7}));
}

// 300 of friction is gathered per step, and each further 1000 takes one pixel off on the following
// step. After four steps 1200 has been gathered, so the fifth step moves 3. The later drops follow
// 2100 (after seven steps), 3000 (after ten) and 4200 (after fourteen). The speed then stays at 0
// rather than turning.
TEST_F(SpriteTest, FrictionSlowsTheHorizontalSpeedToZero)
{
    sprite->MoveTo(100, 300);
    sprite->StartMotionNoGravity(4, 0, 30, false, false);
    sprite->Friction = 300;
    auto moves = PhysicsSteps(16);
    std::vector<int> horizontal;
    for (const TPoint& m : moves) horizontal.push_back(m.X);
    EXPECT_EQ(horizontal, (std::vector<int>{4, 4, 4, 4, 3, 3, 3, 2, 2, 2, 1, 1, 1, 1, 0, 0}));
}

// 3000 of gravity per step would soon pass 14 pixels a step. The cap holds every move at or below
// 14, and the speed has reached it by the twentieth step.
TEST_F(SpriteTest, FallSpeedIsCapped)
{
    sprite->MoveTo(100, 0);
    sprite->StartMotion(0, 0, 10, false, false, 3000);
    sprite->MaxFallSpeed = 14;
    auto moves = PhysicsSteps(20);
    for (const TPoint& m : moves) EXPECT_LE(m.Y, 14);
    EXPECT_EQ(moves.back().Y, 14);
}

int gBounds = 0;
void CountBounds(TScene*, TGraphicSprite*) { ++gBounds; }

// Starting at x 390 and moving 20 per 10 ms, the sprite is clamped at 399 just inside the right
// bound of 400. It stays there for the rest of the 100 ms but counts one visit. Moving left for 20
// ms takes it off the edge, so coming back counts a second visit.
TEST_F(SpriteTest, BoundsCallbackOncePerVisitToTheEdge)
{
    gBounds = 0;
    sprite->MoveTo(390, 100);
    sprite->BoundsRect = TRect{0, 0, 400, 600};
    sprite->StartMotionNoGravity(20, 0, 10, false, false);
    sprite->BoundsCallback = &CountBounds;
    RunUntil(platform.clock.now + 100);  // held at the right edge
    EXPECT_EQ(gBounds, 1);
    EXPECT_EQ(sprite->Position.X, 399);
    sprite->Velocity.X = -50;
    RunUntil(platform.clock.now + 20);
    sprite->Velocity.X = 50;
    RunUntil(platform.clock.now + 30);
    EXPECT_EQ(gBounds, 2);
}

TEST_F(SpriteTest, SeparateFromPushesOutOfTheOther)
{
    TGraphicSprite* other = AddSprite(scene, "Rock", SolidCast("rock", 10, 10, kBlue), 100, 100);
    ASSERT_TRUE(sprite->HitTest(other));
    TPoint move, step;
    sprite->SeparateFrom(other, move, step);
    // With no offset between the two, the push goes along x by the full 10-pixel width.
    EXPECT_EQ(step, (TPoint{1000, 0}));
    EXPECT_EQ(move, (TPoint{10, 0}));
    EXPECT_FALSE(sprite->HitTest(other));
}

// a's opaque half spans 295..300 and b's spans 301..306, so they do not touch. Moving b to 303
// makes its opaque half 298..303, which overlaps a's. Later, c spans 304..314 and d spans
// 295..305, and the clip rect starting at x 305 removes the only shared column of c.
TEST_F(SpriteTest, HitTestLooksAtOpaquePixelsOnly)
{
    auto leftHalf = [](int x, int) { return x < 5 ? kRed : kWhite; };
    TGraphicSprite* a = AddSprite(scene, "A", MakeCast("left", 10, 10, leftHalf, kMaskTransparent), 300, 300);
    TGraphicSprite* b = AddSprite(scene, "B", MakeCast("left2", 10, 10, leftHalf, kMaskTransparent), 306, 300);
    // The opaque halves are 10 wide in all, 6 apart: only transparent pixels overlap.
    EXPECT_FALSE(a->HitTest(b));
    b->MoveTo(303, 300);
    EXPECT_TRUE(a->HitTest(b));
    TGraphicSprite* c = AddSprite(scene, "C", SolidCast("plain", 10, 10, kBlue), 309, 300);
    TGraphicSprite* d = AddSprite(scene, "D", SolidCast("plain2", 10, 10, kBlue), 300, 300);
    EXPECT_TRUE(c->HitTest(d));
    c->SetClipRect(305, 0, 800, 600);  // the clipped part cannot be hit
    EXPECT_FALSE(c->HitTest(d));
}

// The move to x 2000 shifts the linked sprite by the same 1900, from 10 to 1910. Off the stage,
// neither that move nor the two Hide calls mark an update area, and MoveTo returns false. The move
// back onto the stage marks one area and returns true. Setting the frame that is already shown
// marks nothing.
TEST_F(SpriteTest, MovesMarkOnlyWhatIsOnTheStage)
{
    TGraphicSprite* linked = AddSprite(scene, "Shadow", SolidCast("shadow", 4, 4, kBlack), 10, 10);
    sprite->LinkedSprite = linked;
    stage->UpdateAreaCount = 0;
    EXPECT_FALSE(sprite->MoveTo(2000, 100));
    EXPECT_EQ(linked->Position, (TPoint{1910, 10}));
    stage->UpdateAreaCount = 0;
    sprite->Hide();
    sprite->Hide();
    EXPECT_EQ(stage->UpdateAreaCount, 0);
    sprite->LinkedSprite = nullptr;
    EXPECT_TRUE(sprite->MoveTo(100, 100));
    EXPECT_EQ(stage->UpdateAreaCount, 1);
    stage->UpdateAreaCount = 0;
    sprite->SetFrame(sprite->CurrentCast);
    EXPECT_EQ(stage->UpdateAreaCount, 0);
}

// The offset is measured from the fixture position (100, 100): 120 - 100 = 20 and 130 - 100 = 30.
// The mask mode reaches every frame, as frames[3] shows. A second call leaves the first offset in
// place.
TEST_F(SpriteTest, ApplyParmsKeepsTheFirstOffset)
{
    sprite->ApplyParms(120, 130, false, kMaskMatte);
    EXPECT_EQ(sprite->ParmsOffset, (TPoint{20, 30}));
    EXPECT_EQ(sprite->Home, (TPoint{120, 130}));
    EXPECT_FALSE(sprite->Visible);
    EXPECT_EQ(frames[3]->Mode, kMaskMatte);
    sprite->ApplyParms(500, 500, true, kMaskNone);
    EXPECT_EQ(sprite->ParmsOffset, (TPoint{20, 30}));
}

TEST_F(SpriteTest, GroupsSelectByCaseSensitivePattern)
{
    for (int i = 1; i < 10; ++i) {
        char name[8] = "Frog0";
        name[5] = char('0' + i);
        AddSprite(scene, name, frames[0], 0, 0);
    }
    for (int i = 0; i < 10; ++i) {
        char name[12] = "FrogIcon0";
        name[9] = char('0' + i);
        AddSprite(scene, name, frames[0], 0, 0);
    }
    AddSprite(scene, "frog10", frames[0], 0, 0);
    TSpriteGroup frogs("FrogGroup", scene, "Frog??");
    ASSERT_EQ(frogs.Count, 10);
    EXPECT_EQ(frogs.Members[0], sprite);
    for (int i = 0; i < frogs.Count; ++i) EXPECT_EQ(std::string(frogs.Members[i]->Name).substr(0, 4), "Frog");
    EXPECT_EQ(TSpriteGroup("Icons", scene, "FrogIcon??").Count, 10);
    EXPECT_EQ(TSpriteGroup("None", scene, "Toad??").Count, 0);
    // Add accepts the same sprite again. Ten members plus 38 fill the group to 48, and the 49th
    // Add is fatal.
    for (int i = 0; i < 38; ++i) frogs.Add(sprite);
    EXPECT_FATAL(frogs.Add(sprite), "Too many sprites in group FrogGroup");
}

// Records which scene a callback was handed.
TScene* gSceneSeen = nullptr;
void RecordScene(TScene* scene, TGraphicSprite*) { gSceneSeen = scene; }

// Animate run for a scene other than the current one: the glide callback gets
// the scene that runs Animate, every other callback the stage's current scene.
TEST_F(SpriteTest, AnimateCallbacksGetTheCurrentSceneButTheGlideGetsItsCaller)
{
    struct Case {
        const char* what;
        void (*start)(TGraphicSprite*);
        bool getsCaller;
    };
    const Case cases[] = {
        {"moved",
         [](TGraphicSprite* s) {
             s->StartMotionNoGravity(3, 0, 10, false, false);
             s->MovedCallback = &RecordScene;
         },
         false},
        {"bounds",
         [](TGraphicSprite* s) {
             s->BoundsRect = TRect{0, 0, 101, 600};  // x = 100 is in the right edge band
             s->StartMotionNoGravity(3, 0, 10, false, false);
             s->BoundsCallback = &RecordScene;
         },
         false},
        {"sequence",
         [](TGraphicSprite* s) {
             int seq = s->StartBuildSequence(1, 1);
             s->AddSteps(1, 1, 1, 0, 0, 10);
             s->PlaySequence(seq, &RecordScene);
         },
         false},
        {"glide", [](TGraphicSprite* s) { s->StartGlide(100, 100, 200, 100, 1, 100, &RecordScene, 0); }, true},
    };
    // Each case's sprite lives in the Caller scene, not the fixture's current scene. Animate is
    // called on it directly after 20 ms, so every kind of callback is due in that one call.
    TScene* caller = MakeScene("Caller");
    for (const Case& c : cases) {
        TGraphicSprite* s = AddSprite(caller, c.what, frames[0], 100, 100);
        s->AddCastObject(frames[1]);
        gSceneSeen = nullptr;
        c.start(s);
        Advance(20);
        s->Animate(caller, TickDeadline(0));
        EXPECT_EQ(gSceneSeen, c.getsCaller ? caller : scene) << c.what;
    }
}

class LayoutShiftTest : public EngineTest {};

// On a 640 x 480 stage the shifts are 0, 80 or 160 in x and 0, 60 or 120 in y. A centred axis
// moves by the middle amount, a right or bottom anchor by the largest, and a left or top anchor
// not at all. Home moves along with Position.
TEST_F(LayoutShiftTest, SmallScreenMovesSpritesBackByTheExcess)
{
    MakeStage(640, 480);
    TScene* scene = MakeScene("Game");
    TGraphicCast* cast = SolidCast("c", 4, 4, kRed);
    struct Case {
        LayoutVariant variant;
        TPoint moved;
    };
    for (const Case& c : {Case{LayoutVariant::Centre, {320, 240}}, Case{LayoutVariant::BottomCentre, {320, 180}},
                          Case{LayoutVariant::RightMiddle, {240, 240}}, Case{LayoutVariant::LeftMiddle, {400, 240}},
                          Case{LayoutVariant::BottomLeft, {400, 180}}, Case{LayoutVariant::TopRight, {240, 300}}}) {
        TGraphicSprite* s = AddSprite(scene, "S", cast, 400, 300);
        s->LayoutShift(c.variant);
        EXPECT_EQ(s->Position, c.moved);
        EXPECT_EQ(s->Home, c.moved);
    }
    // Without KeepsPosition, each call shifts again: two centre shifts of (80, 60) take (400, 300)
    // to (240, 180). A sprite that keeps its position shifts only on the first call.
    TGraphicSprite* free = AddSprite(scene, "Free", cast, 400, 300);
    free->LayoutShift(LayoutVariant::Centre);
    free->LayoutShift(LayoutVariant::Centre);
    EXPECT_EQ(free->Position, (TPoint{240, 180}));
    TGraphicSprite* kept = AddSprite(scene, "Kept", cast, 400, 300);
    kept->KeepsPosition = true;
    kept->LayoutShift(LayoutVariant::Centre);
    kept->LayoutShift(LayoutVariant::Centre);
    EXPECT_EQ(kept->Position, (TPoint{320, 240}));
}

// On a 1024 x 768 stage there is no excess, so the sprite stays where it is.
TEST_F(LayoutShiftTest, NoExcessNoShift)
{
    MakeStage(1024, 768);
    TScene* scene = MakeScene("Game");
    TGraphicSprite* s = AddSprite(scene, "S", SolidCast("c", 4, 4, kRed), 400, 300);
    s->LayoutShift(LayoutVariant::Centre);
    EXPECT_EQ(s->Position, (TPoint{400, 300}));
}

}  // namespace

// Stepped physics: bouncing, the velocity operations, the moved callback, a
// linked sprite, and the push out of a collision.
#include "tests/engine/SpriteFixture.h"

namespace {

std::vector<int> Horizontal(const std::vector<TPoint>& moves)
{
    std::vector<int> xs;
    for (const TPoint& m : moves) xs.push_back(m.X);
    return xs;
}

TEST_F(SpriteTest, BouncingTurnsTheSpeedWhenThePictureReachesTheBounds)
{
    sprite->BoundsRect = TRect{0, 0, 400, 600};
    sprite->MoveTo(380, 100);
    sprite->StartMotionNoGravity(10, 0, 10, true, false);
    // 390; 400 clamped to 399, where the picture's right edge (404) is past
    // the bounds: the speed turns; 389; 379.
    EXPECT_EQ(Horizontal(PhysicsSteps(4)), (std::vector<int>{10, 9, -10, -10}));
    EXPECT_EQ(sprite->Velocity.X, -10);
    // On the left the picture's left edge reaching 0 turns it back.
    sprite->MoveTo(15, 100);
    EXPECT_EQ(Horizontal(PhysicsSteps(2)), (std::vector<int>{-10, 10}));
    EXPECT_EQ(sprite->Position.X, 15);
}

TEST_F(SpriteTest, PredictPositionIsWhereTheNextStepGoes)
{
    sprite->MoveTo(300, 400);
    sprite->StartMotion(5, -10, 30, false, false, 400);
    std::vector<int> vertical;
    for (int i = 0; i < 8; ++i) {
        TPoint predicted = sprite->PredictPosition();
        EXPECT_EQ(sprite->GetVelocity().X, 5);
        vertical.push_back(sprite->GetVelocity().Y);
        PhysicsSteps(1);
        EXPECT_EQ(sprite->Position, predicted) << "step " << i;
    }
    // The vertical speed grows by one pixel every 2.5 steps.
    EXPECT_EQ(vertical, (std::vector<int>{-10, -10, -9, -9, -8, -8, -8, -7}));

    // Friction shows in the prediction but not in the velocity.
    sprite->StartMotionNoGravity(4, 0, 30, false, false);
    sprite->Friction = 300;
    PhysicsSteps(4);  // 1200 taken off so far
    EXPECT_EQ(sprite->GetVelocity(), (TPoint{4, 0}));
    EXPECT_EQ(sprite->PredictPosition(), (TPoint{sprite->Position.X + 3, sprite->Position.Y}));
}

TEST_F(SpriteTest, AddVelocityFoldsGravityAndFrictionIntoTheNewSpeed)
{
    sprite->MoveTo(300, 300);
    sprite->StartMotion(5, -10, 30, false, false, 400);
    PhysicsSteps(3);  // 1600 of gravity gathered: -9 so far
    sprite->AddVelocity(-15, 4, 20, false, false, 0);
    EXPECT_TRUE(sprite->Moving);
    EXPECT_EQ(sprite->Velocity, (TPoint{-10, -5}));
    EXPECT_EQ(sprite->FallAccumulator, 0);
    EXPECT_EQ(sprite->MotionInterval, 20);
    EXPECT_EQ(PhysicsSteps(2), (std::vector<TPoint>{{-10, -5}, {-10, -5}}));

    // The friction taken so far comes off the speed, toward 0 from either side.
    for (int vx : {4, -4}) {
        sprite->StartMotionNoGravity(vx, 0, 30, false, false);
        sprite->Friction = 300;
        PhysicsSteps(4);
        sprite->AddVelocity(0, 0, 30, false, false, 0);
        EXPECT_EQ(sprite->Velocity.X, vx > 0 ? 3 : -3);
        EXPECT_EQ(sprite->Friction, 0);
        EXPECT_EQ(sprite->FrictionAccumulator, 0);
    }
}

TEST_F(SpriteTest, StopMotionHoldsTheSpriteWhereItIs)
{
    sprite->StartMotion(3, 2, 10, false, false, 500);
    sprite->Friction = 100;
    PhysicsSteps(2);
    sprite->StopMotion();
    EXPECT_FALSE(sprite->Moving);
    EXPECT_EQ(sprite->Velocity, (TPoint{0, 0}));
    EXPECT_EQ(sprite->GetVelocity(), (TPoint{0, 0}));
    EXPECT_EQ(sprite->Gravity, 0);
    EXPECT_EQ(sprite->FallAccumulator, 0);
    EXPECT_EQ(sprite->Friction, 0);
    EXPECT_EQ(sprite->FrictionAccumulator, 0);
    TPoint at = sprite->Position;
    RunUntil(platform.clock.now + 200);
    EXPECT_EQ(sprite->Position, at);
}

int gMoved = 0;
void CountMoved(TScene*, TGraphicSprite*) { ++gMoved; }

TEST_F(SpriteTest, TheMovedCallbackRunsOnlyForStepsThatMovedTheSprite)
{
    gMoved = 0;
    sprite->BoundsRect = TRect{0, 0, 400, 600};
    sprite->MoveTo(394, 100);
    sprite->StartMotionNoGravity(3, 0, 10, false, false);
    sprite->MovedCallback = &CountMoved;
    PhysicsSteps(5);  // 397, 399 (clamped), then held at 399
    EXPECT_EQ(gMoved, 2);
    sprite->StartMotionNoGravity(0, 0, 10, false, false);
    sprite->MovedCallback = &CountMoved;
    PhysicsSteps(3);
    EXPECT_EQ(gMoved, 2);
}

TEST_F(SpriteTest, ALinkedSpriteFollowsEachPhysicsStepByTheSameMove)
{
    TGraphicSprite* shadow = AddSprite(scene, "Shadow", SolidCast("shadow", 4, 4, kBlack), 50, 60);
    sprite->LinkedSprite = shadow;
    sprite->BoundsRect = TRect{0, 0, 400, 600};
    sprite->MoveTo(390, 100);  // the shadow comes along: (340, 60)
    sprite->StartMotionNoGravity(6, -4, 10, false, false);
    PhysicsSteps(3);  // x 396, 399 (clamped), 399; y 96, 92, 88
    EXPECT_EQ(sprite->Position, (TPoint{399, 88}));
    EXPECT_EQ(shadow->Position, (TPoint{349, 48}));
}

// Two 10 x 10 pictures centred on their positions; this sprite sits at (100, 100).
TEST_F(SpriteTest, SeparateFromPushesAlongTheMajorAxisWithAProportionalSideStep)
{
    struct Case {
        const char* what;
        TPoint other;
        TPoint step;
        TPoint move;
    };
    const Case cases[] = {
        // (3, -4) pixels from the other: y leads, x follows by 3/4.
        {"Below", {97, 104}, {750, -1000}, {4, -6}},
        // (-7, -2): x leads, y follows by 2/7, truncated.
        {"Right", {107, 102}, {-1000, -285}, {-3, 0}},
        // (-3, 3): a tie goes to y; both components are whole pixels.
        {"Diagonal", {103, 97}, {-1000, 1000}, {-7, 7}},
    };
    for (const Case& c : cases) {
        sprite->MoveTo(100, 100);
        TGraphicSprite* other = AddSprite(scene, c.what, SolidCast(c.what, 10, 10, kBlue), c.other.X, c.other.Y);
        ASSERT_TRUE(sprite->HitTest(other)) << c.what;
        TPoint move, step;
        EXPECT_TRUE(sprite->SeparateFrom(other, move, step));
        EXPECT_EQ(step, c.step) << c.what;
        EXPECT_EQ(move, c.move) << c.what;
        EXPECT_EQ(sprite->Position, (TPoint{100 + c.move.X, 100 + c.move.Y})) << c.what;
        EXPECT_FALSE(sprite->HitTest(other)) << c.what;
        other->MoveTo(-1000, -1000);  // out of the way of the next case
    }
}

}  // namespace

/*
 * Moves a sprite over time in two ways: a glide that eases from one point to another on a 0 to
 * 10000 progress scale, and a physics motion with velocity, gravity, friction, bounds and bounce.
 * Animate runs GlideStepTick and PhysicsStep when NextMotionTime passes, and the Start methods set
 * the state those steps read. Vertical fall and horizontal friction build up in accumulators
 * counted in thousandths of a pixel, and AddVelocity folds them into Velocity before restarting.
 * SeparateFrom pushes one sprite off another in whole-pixel steps until HitTest clears.
 */
#include <algorithm>
#include <cstdlib>

#include "casts/GraphicCast.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

void TGraphicSprite::StartGlide(int fromX, int fromY, int toX, int toY, int steps, int slowPercent,
                                SpriteCallback callback, int notifyPercent)
{
    GlideFrom = TPoint{fromX, fromY};
    GlideTo = TPoint{toX, toY};
    GlideProgress = 0;
    // A glide of no steps arrives at once.
    GlideStep = steps > 0 ? 10000 / steps : 10000;
    // Percentages become points on the 10000 scale: slowPercent 50 gives 5000, and from there on
    // each tick shortens the step.
    GlideSlowPoint = slowPercent * 100;
    GlideNotifyPoint = notifyPercent * 100;
    GlideCallback = callback;
    MotionInterval = 1;
    // Both times start now, so the first glide step is due as soon as Animate sees now past this
    // deadline.
    LastMotionTime = NextMotionTime = TickDeadline(0);
    Gliding = true;
    MoveTo(fromX, fromY);
}

void TGraphicSprite::GlideStepTick(TScene* scene, int32_t now)
{
    // Example: steps 4 gives GlideStep 2500, so progress goes 2500, 5000 and so on, capped at
    // 10000 so the last step lands exactly on GlideTo.
    GlideProgress = std::min(GlideProgress + GlideStep, 10000);
    // Past the slow point the step shrinks to two thirds each tick, with a floor of 100: 2500,
    // 1666, 1110, 740. The floor keeps the glide finishing in a bounded number of ticks.
    if (GlideProgress >= GlideSlowPoint) GlideStep = std::max(GlideStep * 2 / 3, 100);
    if (GlideProgress >= GlideNotifyPoint && GlideCallback) {
        // The callback is cleared before it is called, so it fires once per glide and can set a
        // new GlideCallback, for example by starting another glide, without that being wiped. It
        // runs before this tick's move and gets the scene passed in.
        SpriteCallback callback = GlideCallback;
        GlideCallback = nullptr;
        callback(scene, this);
    }
    TPoint target;
    if (GlideProgress >= 10000) {
        Gliding = false;
        target = GlideTo;
    } else {
        // Interpolates from GlideFrom toward GlideTo in 64 bits so a distance times 10000 cannot
        // overflow: from X 100 to 300 at progress 2500 gives 100 - (-200 * 2500 / 10000) = 150.
        target.X = GlideFrom.X - static_cast<int32_t>(int64_t(GlideFrom.X - GlideTo.X) * GlideProgress / 10000);
        target.Y = GlideFrom.Y - static_cast<int32_t>(int64_t(GlideFrom.Y - GlideTo.Y) * GlideProgress / 10000);
    }
    LastMotionTime = now;
    // The next deadline is advanced from the previous deadline, not from now.
    NextMotionTime = NextTickDeadline(NextMotionTime, MotionInterval);
    MoveTo(target.X, target.Y);
}

void TGraphicSprite::StartMotion(int vx, int vy, int interval, bool bounceX, bool bounceY, int gravity)
{
    Moving = true;
    // Clears MovedCallback and both edge latches, so a caller that wants a moved callback must set
    // it after this call. FallAccumulator starts at one tick of gravity and friction starts off.
    MovedCallback = nullptr;
    EdgeX = EdgeY = false;
    MotionInterval = interval;
    LastMotionTime = TickDeadline(0);
    NextMotionTime = TickDeadline(interval);
    BounceX = bounceX;
    BounceY = bounceY;
    Velocity = TPoint{vx, vy};
    Gravity = gravity;
    FallAccumulator = gravity;
    Friction = FrictionAccumulator = 0;
}

void TGraphicSprite::StartMotionNoGravity(int vx, int vy, int interval, bool bounceX, bool bounceY)
{
    StartMotion(vx, vy, interval, bounceX, bounceY, 0);
}

namespace {

int HorizontalStep(int vx, int frictionAccumulator)
{
    // Friction pulls the step toward zero by whole pixels of accumulated friction but never past
    // zero: vx 5 with 2500 gives 3, vx -5 gives -3, and vx 2 with 4000 gives 0.
    return vx > 0 ? std::max(vx - frictionAccumulator / 1000, 0) : std::min(vx + frictionAccumulator / 1000, 0);
}

}  // namespace

void TGraphicSprite::AddVelocity(int dvx, int dvy, int interval, bool bounceX, bool bounceY, int gravity)
{
    // StartMotion resets both accumulators, so the fall built up so far goes into the new vertical
    // speed and the friction loss into the horizontal one: Velocity.Y 2 with 3500 gives 5.
    int vy = Velocity.Y + FallAccumulator / 1000;
    FallAccumulator = 0;
    int vx = HorizontalStep(Velocity.X, FrictionAccumulator);
    FrictionAccumulator = 0;
    StartMotion(vx + dvx, vy + dvy, interval, bounceX, bounceY, gravity);
}

void TGraphicSprite::StopMotion()
{
    Moving = false;
    Velocity = TPoint{0, 0};
    Gravity = FallAccumulator = Friction = FrictionAccumulator = 0;
}

// The vertical speed includes the fall so far; the horizontal one is the stored Velocity.X without
// any friction loss.
TPoint TGraphicSprite::GetVelocity() const { return TPoint{Velocity.X, Velocity.Y + FallAccumulator / 1000}; }

TPoint TGraphicSprite::PredictPosition() const
{
    // Gives where the next PhysicsStep puts Position before clamping, since that step also uses
    // the accumulators before this tick's Gravity and Friction are added.
    return TPoint{Position.X + HorizontalStep(Velocity.X, FrictionAccumulator),
                  Position.Y + Velocity.Y + FallAccumulator / 1000};
}

void TGraphicSprite::PhysicsStep(TScene*, int32_t now)
{
    // The moved and bounds callbacks, like every sprite callback but the
    // glide's, get the stage's current scene.
    TScene* current = Stage->CurrentScene;
    // Marks the area before the move so the old place is redrawn; the MarkUpdate near the end
    // marks the new place.
    MarkUpdate();
    // Re-arms each edge latch once Position is back inside on that axis, so BoundsCallback fires
    // once for each departure.
    if (InsideX(BoundsRect, Position)) EdgeX = false;
    if (InsideY(BoundsRect, Position)) EdgeY = false;

    int stepX = HorizontalStep(Velocity.X, FrictionAccumulator);
    FrictionAccumulator += Friction;
    // The step uses the fall as it was before this tick's Gravity is added, so new gravity takes
    // effect on the next step.
    int stepY = Velocity.Y + FallAccumulator / 1000;
    FallAccumulator += Gravity;
    // Caps the combined vertical speed at MaxFallSpeed by trimming the accumulator: Velocity.Y 0,
    // MaxFallSpeed 8 and accumulator 9200 give 8000.
    if (Velocity.Y + FallAccumulator / 1000 > MaxFallSpeed) FallAccumulator = (MaxFallSpeed - Velocity.Y) * 1000;

    TPoint old = Position;
    Position.X += stepX;
    Position.Y += stepY;
    // Position is written directly rather than through MoveBy, so the linked sprite is moved below
    // by the clamped delta.
    ClampPointToRect(BoundsRect, Position);
    if (!(Position == old) && MovedCallback) MovedCallback(current, this);

    TGraphicCast* cast = Current();
    if (cast) {
        TRect r = cast->Bounds;
        // Bounce tests the whole picture, clipped only by ClipRect, against BoundsRect. Only the
        // sign of Velocity changes, not the accumulated fall, and the right or bottom edge wins
        // when both sides touch.
        CastToPointerRect(cast, r);
        if (BounceX) {
            if (r.Right >= BoundsRect.Right)
                Velocity.X = -std::abs(Velocity.X);
            else if (r.Left <= BoundsRect.Left)
                Velocity.X = std::abs(Velocity.X);
        }
        if (BounceY) {
            if (r.Bottom >= BoundsRect.Bottom)
                Velocity.Y = -std::abs(Velocity.Y);
            else if (r.Top <= BoundsRect.Top)
                Velocity.Y = std::abs(Velocity.Y);
        }
    }

    // Each axis can call BoundsCallback once in the same step.
    if (!EdgeX && !InsideX(BoundsRect, Position) && BoundsCallback) {
        EdgeX = true;
        BoundsCallback(current, this);
    }
    if (!EdgeY && !InsideY(BoundsRect, Position) && BoundsCallback) {
        EdgeY = true;
        BoundsCallback(current, this);
    }
    MarkUpdate();
    if (LinkedSprite) LinkedSprite->MoveBy(Position.X - old.X, Position.Y - old.Y);

    LastMotionTime = now;
    NextMotionTime = NextTickDeadline(NextMotionTime, MotionInterval);
}

bool TGraphicSprite::SeparateFrom(TGraphicSprite* other, TPoint& move, TPoint& step)
{
    // Direction from the other sprite to this one, in thousandths of a pixel; when the positions
    // coincide the push goes right.
    step = TPoint{(Position.X - other->Position.X) * 1000, (Position.Y - other->Position.Y) * 1000};
    if (step.X == 0 && step.Y == 0) step = TPoint{1000, 0};
    // Scales the step so its larger component is one pixel: this at (110,105) and other at
    // (100,100) give (10000,5000), m 10 and step (1000,500), so the tries are (111,105),
    // (112,106), (113,106).
    int major = std::abs(step.X) > std::abs(step.Y) ? step.X : step.Y;
    int m = std::abs(major / 1000);
    // A difference below one pixel on the major axis cannot be scaled up to
    // one pixel by an integer; it already is the smallest step.
    if (m == 0) m = 1;
    step = TPoint{step.X / m, step.Y / m};

    TPoint saved = Position;
    TPoint total{0, 0};
    // Pushed far enough the sprite leaves the stage or its clip, where nothing
    // collides; the bound only guards against a picture larger than that.
    for (int guard = 0; guard < 100000; ++guard) {
        total.X += step.X;
        total.Y += step.Y;
        Position = TPoint{saved.X + total.X / 1000, saved.Y + total.Y / 1000};
        if (!HitTest(other)) break;
    }
    // Restores the start and applies the found offset through MoveBy, so both places are marked
    // for redraw and the linked sprite follows. The result is MoveBy's on-stage flag, and step
    // returns the per-try step in thousandths.
    Position = saved;
    move = TPoint{total.X / 1000, total.Y / 1000};
    return MoveBy(move.X, move.Y);
}

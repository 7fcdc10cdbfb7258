/*
 * Declares the sprite records and the per-sprite state that the motion, sequence, timer and
 * drawing code reads and writes directly as public fields. TGraphicSprite carries fixed-size
 * arrays for frames, sequences, the play queue and timers, bounded by the constants here; going
 * past a bound is refused or stops with FatalError. Glide progress uses a 0 to 10000 scale, and
 * gravity and friction use thousandths of a pixel. TButtonSprite adds hover, click and flash state
 * on top.
 */
#pragma once
// Sprites: movable pictures on the stage. TSprite <- TGraphicSprite <-
// TButtonSprite, told apart by Kind rather than virtual calls.
#include <cstdint>

#include "graphics/Geometry.h"
#include "stage/Scene.h"

class TStage;
class TScene;
class TGraphicSprite;
struct TGraphicCast;

using SpriteCallback = void (*)(TScene* scene, TGraphicSprite* sprite);

// Name buffers hold this many characters plus the terminator.
constexpr int kMaxSpriteName = 24;
constexpr int kMaxSpriteCasts = 50;
// StartBuildSequence stops with FatalError past kMaxSequences; QueueSequence refuses entries past
// kSequenceQueueLength.
constexpr int kMaxSequences = 24;
constexpr int kSequenceQueueLength = 12;
constexpr int kSpriteTimers = 4;

// ComposeArea skips kBaseSprite entries.
enum SpriteKind : uint8_t { kBaseSprite = 0, kGraphicSprite = 1, kButtonSprite = 3 };

struct SequenceStep {
    // dx and dy are relative moves from -128 to 127 pixels, applied when the step shows; duration
    // is added to the step deadline.
    int8_t dx;
    int8_t dy;
    uint8_t frame;
    uint16_t duration;
};

struct SpriteSequence {
    // Loops 0 repeats forever. Steps holds Capacity entries, of which StepCount are filled, and
    // each QueueSequence of this sequence sets Callback.
    int32_t Loops = 0;
    int32_t StepCount = 0;
    int32_t Capacity = 0;
    SpriteCallback Callback = nullptr;
    SequenceStep* Steps = nullptr;
};

class TSprite {
public:
    TSprite() = default;
    bool Visible = true;
    int32_t SceneIndex = 0;
    char Name[kMaxSpriteName + 1] = {};
    uint8_t Kind = kBaseSprite;
};

class TGraphicSprite : public TSprite {
public:
    TGraphicSprite() = default;
    // Copying is disabled; sequences, casts and the linked sprite are held by pointer.
    TGraphicSprite(const TGraphicSprite&) = delete;
    TGraphicSprite& operator=(const TGraphicSprite&) = delete;

    // Construction and state.
    void Init(TStage* stage, const char* name, int x = 0, int y = 0);
    void Reset();

    // Casts and frames.
    int AddCastObject(TGraphicCast* cast);
    int AddCastObject(TGraphicCast* cast, int x, int y);
    int AddCast(const char* name);
    int AddCast(const char* name, int x, int y);
    void SetFrame(int index);
    bool SetText(const char* text);
    // Returns null only when no cast has been added.
    TGraphicCast* Current() const { return CastCount > 0 ? Casts[CurrentCast] : nullptr; }

    // Position.
    bool MoveBy(int dx, int dy);
    bool MoveTo(int x, int y);
    void SetHome(int x, int y);
    bool ReturnHome();
    void ApplyParms(int x, int y, bool visible, int maskMode);
    void SetClipRect(int left, int top, int right, int bottom);

    // Visibility and redrawing.
    void Show();
    void Hide();
    bool MarkUpdate();

    // Rectangle mappings (each replaces rect).
    bool CastToStage(const TGraphicCast* cast, TRect& rect) const;
    bool CastToPointerRect(const TGraphicCast* cast, TRect& rect) const;
    bool GetStageRect(TRect& rect) const;
    bool StageToCast(const TGraphicCast* cast, TRect& rect) const;

    // Hit tests.
    bool HitTest(TGraphicSprite* other);
    bool HitTestFrame(TGraphicSprite* other, int castIndex);

    // Layout shift for screens smaller than the designed client area.
    void LayoutShift(LayoutVariant variant);

    // Frame sequences, cycling and timers.
    int StartBuildSequence(int loops, int capacity);
    bool AddSteps(int firstFrame, int repeat, int frameCount, int dx, int dy, int duration);
    bool AddStepsBackward(int firstFrame, int repeat, int frameCount, int dx, int dy, int duration);
    bool PlaySequence(int index, SpriteCallback callback);
    bool QueueSequence(int index, SpriteCallback callback);
    void StopSequences();
    void StartCycle(int interval, int firstCast, int castCount);
    void CycleAllFrames(int interval);
    void SetTimer(int slot, int delay, SpriteCallback callback);
    bool TimerDue(int slot, int32_t now) const;
    void ClearTimer(int slot);
    void ClearTimers();
    bool FireTimers(int32_t now);
    bool Animate(TScene* scene, int32_t now);

    // Motion.
    void StartGlide(int fromX, int fromY, int toX, int toY, int steps, int slowPercent, SpriteCallback callback,
                    int notifyPercent);
    void StartMotion(int vx, int vy, int interval, bool bounceX, bool bounceY, int gravity);
    void StartMotionNoGravity(int vx, int vy, int interval, bool bounceX, bool bounceY);
    void AddVelocity(int dvx, int dvy, int interval, bool bounceX, bool bounceY, int gravity);
    void StopMotion();
    TPoint GetVelocity() const;
    TPoint PredictPosition() const;
    bool SeparateFrom(TGraphicSprite* other, TPoint& move, TPoint& step);

    // Pointer input for clickable graphic sprites.
    void HandleClickInput(TStage* stage, int32_t now, bool& pressUnclaimed, bool& releaseUnclaimed);

    // Fields, in the order the design lists them.
    int32_t CurrentCast = 0;
    int32_t LastMotionTime = 0;
    // Shared by glide and physics steps; each step advances it by MotionInterval from its old
    // value.
    int32_t NextMotionTime = 0;
    int32_t NextCycleTime = 0;
    // Number of queued sequence indices; SequenceQueue[0] is the one playing.
    int32_t QueueLength = 0;
    // 0 marks an idle slot.
    int32_t TimerDeadlines[kSpriteTimers] = {};
    int32_t StepIndex = 0;
    int32_t LoopCount = 0;
    int32_t NextStepTime = 0;
    int32_t RestoreFrame = 0;  // -1: none
    bool Gliding = false;
    TPoint GlideFrom;
    TPoint GlideTo;
    // Runs from 0 to 10000; GlideSlowPoint and GlideNotifyPoint use the same scale.
    int32_t GlideProgress = 0;
    int32_t GlideStep = 0;
    int32_t GlideSlowPoint = 0;
    int32_t GlideNotifyPoint = 0;
    SpriteCallback GlideCallback = nullptr;
    SpriteCallback MovedCallback = nullptr;
    // Moved by the same delta whenever this sprite moves through MoveBy or a physics step.
    TGraphicSprite* LinkedSprite = nullptr;
    // ClipRect limits drawing and hit tests; BoundsRect clamps Position in physics steps and is
    // the wall for bounce and bounds callbacks.
    TRect ClipRect;
    TRect BoundsRect;
    // Stays kUnset until the first ApplyParms.
    TPoint ParmsOffset{kUnset, kUnset};
    // Pixels per motion step. The effective vertical speed adds FallAccumulator / 1000 and is
    // capped at MaxFallSpeed.
    TPoint Velocity;
    int32_t MaxFallSpeed = kUnset;
    // Gravity and Friction are added each step to their accumulators, in thousandths of a pixel.
    int32_t Gravity = 0;
    int32_t FallAccumulator = 0;
    int32_t Friction = 0;
    int32_t FrictionAccumulator = 0;
    bool BounceX = false;
    bool BounceY = false;
    // Set when BoundsCallback has fired for an axis and cleared when Position is inside on that
    // axis again.
    bool EdgeX = false;
    bool EdgeY = false;
    SpriteCallback TimerCallbacks[kSpriteTimers] = {};
    int32_t SequenceCount = 0;
    SpriteSequence* Sequences[kMaxSequences] = {};
    int32_t SequenceQueue[kSequenceQueueLength] = {};
    // Position that Reset and ReturnHome go back to.
    TPoint Home;
    bool Enabled = true;
    SpriteCallback ClickCallback = nullptr;
    SpriteCallback BoundsCallback = nullptr;
    TPoint Position;
    int32_t UserState = 0;
    TStage* Stage = nullptr;
    // Skipped by ApplyToScene and shifted at most once by LayoutShift.
    bool KeepsPosition = false;
    bool LayoutShifted = false;
    bool Cycling = false;
    bool Moving = false;
    bool Clickable = false;
    // Interval that NextTickDeadline adds between motion steps; StartGlide sets it to 1.
    int32_t MotionInterval = 0;
    int32_t CycleInterval = 0;
    int32_t CycleFirstCast = 0;
    int32_t CycleCastCount = 0;
    // Frames in use in Casts; Current reads Casts[CurrentCast] only when this is positive.
    int32_t CastCount = 0;
    TGraphicCast* Casts[kMaxSpriteCasts] = {};

protected:
    // Called from QueueSequence, SequenceStepTick and Animate as deadlines pass.
    void StartSequenceAtHead();
    void SequenceStepTick(TScene* scene, int32_t now);
    void CycleStep(int32_t now);
    void PhysicsStep(TScene* scene, int32_t now);
    void GlideStepTick(TScene* scene, int32_t now);
};

// A sound choice of a button: index into the sound manager's table (-1 the
// default, -2 none) and the priority to play it with.
struct ButtonSound {
    int32_t Index = -1;
    int32_t Priority = 0;
};

class TButtonSprite : public TGraphicSprite {
public:
    void InitButton(TStage* stage, const char* name, const char* normalCastName, const char* highlightCastName, int x,
                    int y);
    void ResetButton();
    void StartFlash(int burst, int delay, int onInterval, int pause);
    void SetHoverSound(const char* soundName, int priority);
    void SetFlashSound(const char* soundName, int priority);
    void PlayHoverSound();
    void PlayClickSound();
    void HandleButtonInput(TStage* stage, int32_t now, bool& pressUnclaimed, bool& releaseUnclaimed);

    // Fields added, in order. A button's click callback is the ClickCallback
    // it shares with every graphic sprite, so code that found the button as a
    // TGraphicSprite sets the one the button calls.
    SpriteCallback EnterCallback = nullptr;
    SpriteCallback LeaveCallback = nullptr;
    ButtonSound HoverSound;
    ButtonSound ClickSound;
    ButtonSound FlashSound;
    bool Flashing = false;
    int32_t FlashOnInterval = 0;
    int32_t FlashPause = 0;
    int32_t FlashBurst = 0;
    int32_t FlashCount = 0;
    int32_t FlashPhase = 0;
    int32_t FlashNextTime = 0;
    int32_t Hovered = 0;

private:
    void ShowLook();
};

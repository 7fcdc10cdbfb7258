#include "stage/Stage.h"

#include "casts/CastMgr.h"
#include "graphics/Fonts.h"
#include "base/Diagnostics.h"
#include "base/Random.h"
#include "base/Threads.h"
#include "sound/SoundMgr.h"
#include "stage/Scene.h"
#include "web/WebTrack.h"

namespace {
TStage* gEngineStage = nullptr;
void (*gStepStartHook)() = nullptr;
}  // namespace

TStage* EngineStage() { return gEngineStage; }

void SetEngineStage(TStage* stage) { gEngineStage = stage; }

TStage::TStage(IWindow* window, int depth, TColor backgroundColor, bool fullScreen, void (*exitCallback)(),
               TWebTrack* webRequest)
{
    InitDibBitmap(Surface);
    LogCheckpoint("Beginning of Stage Creation");

    CreateStageFonts();

    Window = window;
    Window->SetColor(backgroundColor);
    SetEngineStage(this);

    // The random sequence is logged so a run's dice can be told from its log.
    for (int i = 0; i < 20; ++i) DebugLog("%d ", Random(20));
    DebugLog("\n\n");

    WebRequest = webRequest;
    FullScreen = fullScreen;
    BackgroundColor = backgroundColor;
    Depth = depth;
    SceneCount = 0;
    Palette = nullptr;
    CurrentScene = nullptr;

    SoundMgr = new TSoundMgr();
    CastMgr = new TCastMgr(this);

    ExitCallback = exitCallback;
    PressSeen = false;
    PendingScene = nullptr;
    PendingReturnScene = nullptr;

    LoadingContextOpen = true;

    PointerPosition = TPoint{-1, -1};
    PressPosition = TPoint{-1, -1};
    ReleasePosition = TPoint{-1, -1};

    // The form passes pointer events to the engine stage from now on.

    StageRect = TRect{0, 0, Window->ClientWidth(), Window->ClientHeight()};
    Origin = TPoint{0, 0};

    CreateSharedBitmapHeader(depth);

    if (FullScreen) {
        HideTaskbar();
        FitToScreen();
    }

    UpdateAreaCount = 0;

    AnimationThread = new TMyThread(true, &AnimateStage);
    AnimationThread->Resume();
}

TStage::~TStage()
{
    if (FullScreen) ShowTaskbar();
    DeleteAllFonts();
    // Engine code that is given no stage must not reach a deleted one.
    if (EngineStage() == this) SetEngineStage(nullptr);
}

TRect TStage::StageToWindow(const TRect& r) const
{
    return TRect{r.Left + Origin.X, r.Top + Origin.Y, r.Right + Origin.X, r.Bottom + Origin.Y};
}

TRect TStage::WindowToStage(const TRect& r) const
{
    return TRect{r.Left - Origin.X, r.Top - Origin.Y, r.Right - Origin.X, r.Bottom - Origin.Y};
}

TPoint TStage::WindowToStage(const TPoint& p) const { return TPoint{p.X - Origin.X, p.Y - Origin.Y}; }

void TStage::FitToScreen()
{
    ScreenInfo screen = ThePlatform().app->Screen();
    int x = (screen.width - Window->ClientWidth()) / 2;
    int y = (screen.height - Window->ClientHeight()) / 2;
    Origin = TPoint{x < 0 ? 0 : x, y < 0 ? 0 : y};
    Window->SetBounds(0, 0, screen.width, screen.height);
    Window->BringToFront();
}

void TStage::Animate()
{
    SoundMgr->PollSound();
    if (PendingScene) SwitchScene();
    if (WebRequest) WebRequest->Poll();
    if (SceneCount > 0 && CurrentScene) {
        CurrentScene->Tick();
        RedrawUpdateAreas();
    }
}

int32_t TStage::NextStepDue(int32_t now) const
{
    int32_t due = now + kIdleStepIntervalMs;
    auto sooner = [&due](int32_t tick) {
        if (TickDiff(tick, due) < 0) due = tick;
    };
    if (PendingScene || UpdateAreaCount > 0) sooner(now);
    int32_t sound = 0;
    if (SoundMgr && SoundMgr->NextDue(now, &sound)) sooner(sound);
    if (WebRequest && WebRequest->Busy()) sooner(now + kWebPollIntervalMs);
    if (SceneCount > 0 && CurrentScene) sooner(CurrentScene->NextFrameDue());
    return due;
}

void AnimateStage()
{
    // Nothing may run after a fatal error, not even a step queued before it.
    if (FatalErrorRaised()) return;
    TStage* stage = EngineStage();
    if (!stage) return;
    if (gStepStartHook) gStepStartHook();
    int32_t now = TickDeadline(0);
    // The loop sleeps until a step is due, so the gap since the last step
    // says nothing; the time since this one fell due does. A backlog's
    // catch-up steps fell due before the last step, which ran them as soon
    // as it could: they are not late again.
    int32_t since = LastStepTime;
    if (StepDueTime && TickDiff(*StepDueTime, since) > 0) since = *StepDueTime;
    if (stage->CurrentScene && TickDiff(now, since) >= stage->CurrentScene->FrameInterval)
        DebugLog("Animate Stage called at %d (%d)\n", now, TickDiff(now, since));
    LastStepTime = now;
    stage->Animate();
    NextStepDueTime = stage->NextStepDue(TickDeadline(0));
}

void SetStepStartHook(void (*hook)()) { gStepStartHook = hook; }

void TStage::Exit()
{
    ShowTaskbar();
    if (ExitCallback) ExitCallback();
}

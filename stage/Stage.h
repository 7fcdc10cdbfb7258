#pragma once
// The stage: the one object everything is shown on. It owns the composition
// surface, the update areas, the scene registry, the recorded mouse state and
// the sound and cast managers, and it knows where it sits inside the window.
#include <cstdint>

#include "graphics/DibBitmap.h"
#include "graphics/Geometry.h"
#include "platform/Platform.h"

class TScene;
class TSoundMgr;
class TCastMgr;
class TWebTrack;
class TMyThread;
class TForm1;
struct TGraphicCast;

constexpr int kMaxUpdateAreas = 40;
constexpr int kMaxScenes = 20;
// Steps with no scene frame to run: how often the web request is looked at,
// and how long a step may wait at most when nothing at all is due.
constexpr int32_t kWebPollIntervalMs = 5;
constexpr int32_t kIdleStepIntervalMs = 100;

class TStage {
public:
    TStage(IWindow* window, int depth, TColor backgroundColor, bool fullScreen, void (*exitCallback)(),
           TWebTrack* webRequest);
    ~TStage();
    TStage(const TStage&) = delete;
    TStage& operator=(const TStage&) = delete;

    // Coordinate mapping between the stage and the window.
    TRect StageToWindow(const TRect& r) const;
    TRect WindowToStage(const TRect& r) const;
    TPoint WindowToStage(const TPoint& p) const;
    void FitToScreen();

    // One animation step.
    void Animate();
    // The tick at which a step next has work, from a step or event at `now`:
    // `now` itself for a scene switch, a redraw or a finished sound, else the
    // soonest of the current scene's next frame, a silent sound's end, the
    // web request's next look and kIdleStepIntervalMs from now.
    int32_t NextStepDue(int32_t now) const;

    // Update areas and composition.
    void AddUpdateArea(const TRect& r);
    void InvalidateStage();
    void RedrawUpdateAreas();
    void ComposeArea(const TRect& area);
    void EraseArea(const TRect& area);
    void DrawCast(const TRect& destination, TGraphicCast* cast, const TRect& source);

    // Scene registry and switching.
    void AddScene(TScene* scene);
    int FindScene(const char* name) const;
    TScene* StartScene(const char* name);
    TScene* CallScene(const char* name);
    void GotoScene(TScene* scene);
    void SetNextScene(TScene* scene, TScene* returnScene);
    void SwitchScene();
    TScene* Activate(const char* firstSceneName);
    void Exit();

    // Input.
    void KeyDown(void* sender, uint16_t& key, TShiftState shift);
    void KeyUp(void* sender, uint16_t& key, TShiftState shift);
    void MouseMove(void* sender, TShiftState shift, int x, int y);
    void MouseDown(void* sender, TMouseButton button, TShiftState shift, int x, int y);
    void MouseUp(void* sender, TMouseButton button, TShiftState shift, int x, int y);

    // Fields, in the order the design lists them.
    TWebTrack* WebRequest = nullptr;
    int32_t UpdateAreaCount = 0;
    bool FullScreen = false;
    TColor BackgroundColor = 0;
    TRect UpdateAreas[kMaxUpdateAreas];
    bool SurfaceChanged = false;
    void (*ExitCallback)() = nullptr;
    TScene* PendingScene = nullptr;
    TScene* PendingReturnScene = nullptr;
    DibBitmap Surface{};
    // Kept open from construction until activation so that start-up's hundreds
    // of bitmap creations share one context.
    bool LoadingContextOpen = false;
    // The stage palette; null until the first cast that carries one is loaded.
    PaletteHandle Palette = nullptr;
    IWindow* Window = nullptr;
    TRect StageRect;
    TPoint Origin;
    bool PressSeen = false;
    int32_t SceneCount = 0;
    TScene* CurrentScene = nullptr;
    TScene* Scenes[kMaxScenes] = {};
    int32_t Depth = 8;
    TPoint PointerPosition{-1, -1};
    TPoint PressPosition{-1, -1};
    TPoint ReleasePosition{-1, -1};
    TSoundMgr* SoundMgr = nullptr;
    TCastMgr* CastMgr = nullptr;
    TMyThread* AnimationThread = nullptr;
};

// The engine stage: engine code that is given no stage uses this one.
TStage* EngineStage();
void SetEngineStage(TStage* stage);

// The copy of a part of a bitmap to the window, through the stage palette.
bool CopyToWindow(const TRect& area, const DibBitmap& bitmap, const TRect& source);

// The game's step loop with nothing to do: the real SDL platform, the real
// message loop and stage, and one empty scene that runs its frames until
// the window is closed. idle_cpu.sh measures it like the game itself, for as
// long as the game cannot idle on its own.
#include "platform/sdl/SdlPlatform.h"
#include "resources/PackedResources.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

namespace {

IWindow* gWindow = nullptr;

void Quit()
{
    gWindow->Close();
    ThePlatform().app->Terminate();
}

// The window manager's close request, as the game's form handles it.
struct Events : IWindowEvents {
    void KeyDown(uint16_t&, TShiftState) override {}
    void KeyUp(uint16_t&, TShiftState) override {}
    void MouseMove(TShiftState, int, int) override {}
    void MouseDown(TMouseButton, TShiftState, int, int) override {}
    void MouseUp(TMouseButton, TShiftState, int, int) override {}
    void Paint() override
    {
        if (EngineStage()) EngineStage()->InvalidateStage();
    }
    void CloseRequested() override { Quit(); }
};

}  // namespace

int main()
{
    SdlPlatform platform;
    if (!platform.Start()) return 1;
    IApplication* app = ThePlatform().app;
    gWindow = app->CreateMainWindow("Lily Heave", 800, 600, clGray);
    Events events;
    gWindow->SetEventHandler(&events);
    ThePackedResources = new TPackedResources("PackedFile");
    auto* stage = new TStage(gWindow, 8, clBlack, true, &Quit, nullptr);
    auto* scene = new TScene("Idle", 30, nullptr, nullptr);
    stage->AddScene(scene);
    scene->Stage = stage;
    stage->Activate("Idle");
    gWindow->Show();
    app->Run();
    return 0;
}

// The game's step loop with nothing to do: the real SDL platform, the real
// message loop and stage, and one empty scene that runs its frames until
// the window is closed. It is what any frame of the game costs before the
// frame does anything: bench/run.sh measures it beside the game, at the
// game's frame rate and with the sound device open and silent, as the game
// has it between its sounds. On the way out it prints how late its frames
// ran after their due ticks, measured as the game's are.
//
// usage: lily_idle_steps [FRAMES_A_SECOND] [--sound] [--seconds N]
//   30 frames a second, no sound and no end but the window's close by default.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Threads.h"
#include "graphics/Geometry.h"
#include "platform/sdl/SdlPlatform.h"
#include "resources/PackedResources.h"
#include "stage/Scene.h"
#include "stage/Stage.h"
#include "tools/replay/Replay.h"

namespace {

IWindow* gWindow = nullptr;
TScene* gScene = nullptr;
std::vector<int32_t> gLateness;
int32_t gEndTick = 0;  // when the run ends by itself; 0 for never
int32_t gCountFrom = 0;  // the frames of the start-up's first second are not counted

void Quit();

// At the start of a step: a frame is due when the scene's next one is, and
// is as late as the step's tick is past that.
void NoteLateness()
{
    if (!gScene) return;
    if (gEndTick != 0 && TickReached(TickDeadline(0), gEndTick)) {
        gEndTick = 0;
        Quit();
        return;
    }
    const int32_t now = TickDeadline(0);
    const int32_t late = TickDiff(now, gScene->NextFrameDue());
    if (late >= 0 && TickReached(now, gCountFrom)) gLateness.push_back(late);
}

// The sound device opened as the game opens it for its waves (8 bits,
// 11025 a second, one channel), and given nothing to play.
bool OpenSilentSound()
{
    WaveFormat format;
    format.formatTag = WAVE_FORMAT_PCM;
    format.channels = 1;
    format.samplesPerSec = 11025;
    format.bitsPerSample = 8;
    format.blockAlign = 1;
    format.avgBytesPerSec = 11025;
    uintptr_t handle = 0;
    return ThePlatform().waveOut->Open(format, nullptr, nullptr, &handle) == 0;
}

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

int main(int argc, char** argv)
{
    int framesPerSecond = 30;
    bool sound = false;
    int seconds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sound") == 0) {
            sound = true;
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            seconds = std::atoi(argv[++i]);
        } else if (std::atoi(argv[i]) > 0 && std::atoi(argv[i]) <= 250) {
            framesPerSecond = std::atoi(argv[i]);
        } else {
            std::fprintf(stderr, "usage: lily_idle_steps [FRAMES_A_SECOND (1-250)] [--sound] [--seconds N]\n");
            return 2;
        }
    }
    SdlPlatform platform;
    if (!platform.Start()) return 1;
    if (sound && !OpenSilentSound()) {
        std::fprintf(stderr, "lily_idle_steps: no sound device could be opened\n");
        return 1;
    }
    IApplication* app = ThePlatform().app;
    gWindow = app->CreateMainWindow("Lily Heave", 800, 600, clGray);
    Events events;
    gWindow->SetEventHandler(&events);
    ThePackedResources = new TPackedResources("PackedFile");
    auto* stage = new TStage(gWindow, 8, clBlack, true, &Quit, nullptr);
    auto* scene = new TScene("Idle", framesPerSecond, nullptr, nullptr);
    stage->AddScene(scene);
    scene->Stage = stage;
    stage->Activate("Idle");
    gScene = scene;
    gCountFrom = TickDeadline(1000);
    if (seconds > 0) gEndTick = TickDeadline(seconds * 1000);
    SetStepStartHook(&NoteLateness);
    gWindow->Show();
    app->Run();
    std::printf("%s\n", LatenessLine(gLateness).c_str());
    return 0;
}

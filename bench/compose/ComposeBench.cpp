// Prints what one animation step costs in composition and presentation: a
// typical step with a few moving sprites over the pond, and a full-stage redraw.
#include <chrono>
#include <cstdio>

#include "casts/CastMgr.h"
#include "casts/GraphicCast.h"
#include "platform/headless/Headless.h"
#include "resources/PackedResources.h"
#include "base/Threads.h"
#include "sprites/Sprite.h"
#include "stage/Scene.h"
#include "stage/Stage.h"

namespace {

// Mean cost of one iteration: the wall time since `start` divided by `count`, in microseconds.
double MicrosecondsPer(int count, const std::chrono::steady_clock::time_point& start)
{
    auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::micro>(elapsed).count() / count;
}

}  // namespace

int main(int argc, char** argv)
{
    // 2000 steps unless the first argument gives a count.
    int steps = argc > 1 ? std::atoi(argv[1]) : 2000;
    HeadlessPlatform platform;
    platform.app.screen = ScreenInfo{1024, 768, 24};
    IWindow* window = platform.app.CreateMainWindow("Lily Heave", 800, 600, clGray);
    ThePackedResources = new TPackedResources("PackedFile");
    auto* stage = new TStage(window, 8, clBlack, true, nullptr, nullptr);
    stage->CastMgr->LoadAllGraphicCasts();
    stage->Activate(nullptr);

    // 67 frames a second, so the 15 ms the clock advances per step makes each step's frame due.
    auto* scene = new TScene("Bench", 67, nullptr, nullptr);
    stage->AddScene(scene);
    scene->Stage = stage;
    for (int i = 0; i < 20; ++i) scene->NewGraphicSprite("Sky", "SkyGradient.bmp", 20 + 40 * i, 300);
    scene->NewGraphicSprite("Water", "Water.bmp", 400, 564);
    scene->NewGraphicSprite("Target", "Target.bmp", 649, 558);
    const char* movers[] = {"Frog Spin (A).bmp", "Bird1.bmp", "Bird2.bmp", "FishSwim1.bmp", "Cloud2.bmp"};
    TGraphicSprite* moving[5];
    for (int i = 0; i < 5; ++i) {
        moving[i] = scene->NewGraphicSprite("Mover", movers[i], 100 + 120 * i, 150 + 60 * i);
        moving[i]->Casts[0]->SetMaskMode(2);
    }
    stage->GotoScene(scene);
    // One step before timing starts, so the scene's first full composition is left out of the
    // typical step.
    AnimateStage();

    auto start = std::chrono::steady_clock::now();
    for (int s = 0; s < steps; ++s) {
        // The horizontal direction flips every 50 steps (steps 0–49 move +3, 50–99 move −3), so
        // the movers sweep back and forth over the same 150 pixels. Odd and even movers drift
        // vertically in opposite directions.
        for (int i = 0; i < 5; ++i) moving[i]->MoveBy((s / 50) % 2 ? -3 : 3, i % 2 ? 1 : -1);
        platform.clock.Advance(15);
        AnimateStage();
    }
    double typical = MicrosecondsPer(steps, start);

    // A tenth as many full redraws as steps, at least one: 2000 steps give 200.
    int redraws = steps / 10 > 0 ? steps / 10 : 1;
    start = std::chrono::steady_clock::now();
    for (int s = 0; s < redraws; ++s) {
        // Marking the whole stage dirty makes the following redraw cover all 800 x 600 pixels.
        stage->InvalidateStage();
        stage->RedrawUpdateAreas();
    }
    double full = MicrosecondsPer(redraws, start);

    std::printf("typical step (5 moving sprites over sky, water, target): %.1f us\n", typical);
    std::printf("full-stage redraw (800 x 600): %.1f us\n", full);
    return 0;
}

// Measures what a copy to the window costs on the SDL platform, for each way
// of presenting (window surface or streaming texture). The program paces
// itself like the game: the message loop runs its steps when they are due,
// and a step copies one area of an 8-bit stage through the palette 67 times a
// second (a 15 ms frame).
//
// usage: lily_copy_bench <surface|texture> <none|small|stage> <seconds> [scale|fit]
//   none   no copies: the cost of the loop alone, waking for every frame
//   small  a 100 x 100 area that moves across the stage, as in a play step
//   stage  the whole 800 x 600 stage, as in a full redraw
//   scale  each stage pixel shown as scale x scale screen pixels (default 1;
//          the screen must hold the enlarged stage)
//   fit    the stage as large as the screen holds, area-weighted
// Prints one line: the copies made, the mean wall time of one copy and the
// CPU time it took, and this process's CPU seconds per wall second.
// (bench/idle/copy_bench.sh adds the X server's share.)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/sdl/Scaling.h"
#include "platform/sdl/SdlPlatform.h"

namespace {

constexpr int kStageW = 800, kStageH = 600;
constexpr uint32_t kFrameMs = 15;

IApplication* gApp = nullptr;
IWindow* gWindow = nullptr;
int gArea = 0;  // side of the copied square; 0 = none, -1 = the whole stage
uint32_t gSeconds = 0, gStart = 0, gNextFrame = 0;
int gOriginX = 0, gOriginY = 0;
long gCopies = 0;
double gCopySeconds = 0, gCopyCpuSeconds = 0;
std::vector<uint8_t> gStage(kStageW* kStageH);
PaletteColor gPalette[256];

// The calling thread's CPU time: what a copy costs this process, apart from
// the time it waits for the X server on a busy machine.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void Step()
{
    uint32_t now = ThePlatform().clock->TickCount();
    if (now - gStart >= gSeconds * 1000) {
        gApp->Terminate();
        return;
    }
    if (now < gNextFrame) return;
    gNextFrame += kFrameMs;
    if (gArea == 0) return;
    PixelBlock stage{gStage.data(), kStageW, kStageW, kStageH, 8};
    int x = 0, y = 0, w = kStageW, h = kStageH;
    if (gArea > 0) {
        w = h = gArea;
        x = static_cast<int>(gCopies * 7 % (kStageW - w));
        y = static_cast<int>(gCopies * 5 % (kStageH - h));
    }
    auto before = std::chrono::steady_clock::now();
    const double cpuBefore = ThreadCpuSeconds();
    gWindow->CopyToWindow(gOriginX + x, gOriginY + y, w, h, stage, x, y, gPalette);
    gCopyCpuSeconds += ThreadCpuSeconds() - cpuBefore;
    gCopySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    ++gCopies;
}

// Due again at the next frame.
uint32_t LoopStep(void*, uint32_t)
{
    Step();
    return gNextFrame;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: lily_copy_bench <surface|texture> <none|small|stage> <seconds> [scale|fit]\n");
        return 2;
    }
    SdlPlatformOptions options;
    options.present = std::strcmp(argv[1], "texture") == 0 ? SdlPresentMode::StreamingTexture
                                                            : SdlPresentMode::WindowSurface;
    gArea = std::strcmp(argv[2], "small") == 0 ? 100 : std::strcmp(argv[2], "stage") == 0 ? -1 : 0;
    gSeconds = static_cast<uint32_t>(std::atoi(argv[3]));
    const bool fit = argc == 5 && std::strcmp(argv[4], "fit") == 0;
    options.scale = fit ? kScaleFit : argc == 5 ? std::atoi(argv[4]) : 1;
    if (!fit && (options.scale < 1 || options.scale > kMaxAutoScale)) {
        std::fprintf(stderr, "lily_copy_bench: scale must be 1 to %d, or fit\n", kMaxAutoScale);
        return 2;
    }

    SdlPlatform platform(options);
    if (!platform.Start()) return 1;
    for (int i = 0; i < 256; ++i) gPalette[i] = PaletteColor{uint8_t(i), uint8_t(i * 3), uint8_t(255 - i)};
    for (int i = 0; i < kStageW * kStageH; ++i) gStage[i] = uint8_t(i * 31 / 7);

    gApp = ThePlatform().app;
    ScreenInfo screen = gApp->Screen();
    if (screen.width < kStageW || screen.height < kStageH) {
        std::fprintf(stderr, "lily_copy_bench: the screen holds only %d x %d stage pixels at scale %d\n", screen.width,
                     screen.height, options.scale);
        return 1;
    }
    gWindow = gApp->CreateMainWindow("Lily Heave", kStageW, kStageH, clBlack);
    if (!fit) {
        // A client of the whole logical screen, the stage in its middle.
        gOriginX = (screen.width - kStageW) / 2 > 0 ? (screen.width - kStageW) / 2 : 0;
        gOriginY = (screen.height - kStageH) / 2 > 0 ? (screen.height - kStageH) / 2 : 0;
        gWindow->SetBounds(0, 0, screen.width, screen.height);
    }
    // At fit the client is the stage, as in the game, and the platform
    // enlarges it to the screen.
    gWindow->Show();

    gStart = gNextFrame = ThePlatform().clock->TickCount();
    std::clock_t cpuBefore = std::clock();
    auto wallBefore = std::chrono::steady_clock::now();
    gApp->StartSteps(&LoopStep, nullptr);
    gApp->Run();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    double cpu = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;

    std::printf("%-8s %-6s scale %-3s  copies %6ld  per copy %8.1f us (CPU %7.1f us)  process CPU %.3f s/s\n",
                argv[1], argv[2], fit ? "fit" : std::to_string(options.scale).c_str(), gCopies,
                gCopies ? gCopySeconds * 1e6 / gCopies : 0.0, gCopies ? gCopyCpuSeconds * 1e6 / gCopies : 0.0,
                cpu / wall);
    return 0;
}

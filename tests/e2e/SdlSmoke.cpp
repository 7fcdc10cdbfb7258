// A small program that drives the SDL platform the way the game does, for the
// end-to-end tests: it opens the window, copies known pixel blocks, reports
// every input event, plays and stops sounds, and ends on a close request.
//
// Everything it observes goes, one line per event, to the file named by its
// first argument; the test harness reads that file. Further arguments:
//   message-box  show a message box once ready, then end
//   window       the window mode instead of full screen
//   scale=N      the platform's scale (default: the automatic whole factor,
//                so every client pixel is a block the patterns can be read in)
//   controller   once ready, plug in a virtual game controller, press its
//                buttons one by one and pull it out again
//   overload     every step costs more than the time to the next one, so
//                steps come one after another without a sleep between them;
//                each step draws a block of its own colour and says "step N",
//                and a step that finds the file "<status file>.hold" waits
//                until "<status file>.release" exists ("hold begins" and
//                "hold ends"), as a step held up by the machine would. With
//                controller, the pad is plugged in during the overload and
//                each button is pressed by a step, which says so
#include <SDL.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sdl/Scaling.h"
#include "platform/sdl/SdlPlatform.h"
#include "tests/support/VirtualPad.h"

namespace {

FILE* gStatus = nullptr;

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(gStatus, format, args);
    va_end(args);
    std::fputc('\n', gStatus);
    std::fflush(gStatus);
}

// The test pattern; tests/e2e/patterns.py computes the same colours.
//  - an 8-bit block of 256 x 64 whose pixel (x, y) is palette index (x + y) % 256,
//    stored top-down, copied whole to stage (10, 10);
//  - a 24-bit block of 64 x 64, stored bottom-up, whose pixel (x, y) is
//    red 4x, green 4y, blue 200, copied from its (16, 8) with size 40 x 48
//    to stage (300, 20);
//  - the 8-bit block copied again so that it runs past the window's right
//    edge, to show clipping: its (0, 0) lands at window (width - 100, 200).
constexpr int kStageW = 800, kStageH = 600;
constexpr int kBlockW = 256, kBlockH = 64;
constexpr int kBgrW = 64, kBgrH = 64;

PaletteColor gPalette[256];
std::vector<uint8_t> gIndexed(kBlockW* kBlockH);
std::vector<uint8_t> gBgr(kBgrW* kBgrH * 3);

void MakePatterns()
{
    for (int i = 0; i < 256; ++i)
        gPalette[i] = PaletteColor{uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 255)};
    for (int y = 0; y < kBlockH; ++y)
        for (int x = 0; x < kBlockW; ++x) gIndexed[y * kBlockW + x] = uint8_t((x + y) % 256);
    for (int y = 0; y < kBgrH; ++y) {
        // Bottom-up: row y of the picture is stored at line (height - 1 - y).
        uint8_t* line = &gBgr[(kBgrH - 1 - y) * kBgrW * 3];
        for (int x = 0; x < kBgrW; ++x) {
            line[x * 3 + 0] = 200;
            line[x * 3 + 1] = uint8_t(4 * y);
            line[x * 3 + 2] = uint8_t(4 * x);
        }
    }
}

IApplication* gApp = nullptr;
IWindow* gWindow = nullptr;
int gOriginX = 0, gOriginY = 0;
std::atomic<int> gSoundsDone{0};
bool gRepaint = true;

void DrawPatterns()
{
    PixelBlock indexed{gIndexed.data(), kBlockW, kBlockW, kBlockH, 8};
    PixelBlock bgr{&gBgr[(kBgrH - 1) * kBgrW * 3], -ptrdiff_t(kBgrW * 3), kBgrW, kBgrH, 24};
    bool ok = gWindow->CopyToWindow(gOriginX + 10, gOriginY + 10, kBlockW, kBlockH, indexed, 0, 0, gPalette);
    ok = gWindow->CopyToWindow(gOriginX + 300, gOriginY + 20, 40, 48, bgr, 16, 8, nullptr) && ok;
    ok = gWindow->CopyToWindow(gWindow->ClientWidth() - 100, 200, kBlockW, kBlockH, indexed, 0, 0, gPalette) && ok;
    // Nothing of this one is inside the window: it must report failure.
    bool outside = gWindow->CopyToWindow(gWindow->ClientWidth() + 5, 0, 10, 10, indexed, 0, 0, gPalette);
    Say("drawn %d %d", ok ? 1 : 0, outside ? 1 : 0);
}

// The sound script: silence, a short buffer played to its end, a long buffer
// stopped early by Reset, silence again, and only then Close. Times in ms since the first step.
enum class Sound { Idle, Opened, PlayingShort, WaitAfterShort, PlayingLong, AfterReset, Finished };
Sound gSound = Sound::Idle;
uint32_t gSoundStart = 0, gSoundMark = 0;
uintptr_t gWave = 0;
std::vector<uint8_t> gShort, gLong;
WaveFormat gFormat{WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};

void SoundDone(void*) { gSoundsDone.fetch_add(1); }

void StepSound(uint32_t now)
{
    IWaveOut* wave = ThePlatform().waveOut;
    switch (gSound) {
        case Sound::Idle:
            if (!wave->DevicePresent()) {
                Say("audio absent");
                gSound = Sound::Finished;
                break;
            }
            Say("audio query %d", wave->QueryFormat(gFormat));
            Say("audio open %d", wave->Open(gFormat, &SoundDone, nullptr, &gWave));
            gSoundStart = now;
            gSound = Sound::Opened;
            break;
        case Sound::Opened:
            if (now - gSoundStart < 300) break;
            Say("audio write short %d", wave->Write(gWave, gShort.data(), uint32_t(gShort.size())));
            gSoundMark = now;
            gSound = Sound::PlayingShort;
            break;
        case Sound::PlayingShort:
            if (gSoundsDone.load() == 0) {
                if (now - gSoundMark > 5000) {
                    Say("audio short never done");
                    gSound = Sound::Finished;
                }
                break;
            }
            Say("audio done short after %u", now - gSoundMark);
            gSoundMark = now;
            gSound = Sound::WaitAfterShort;
            break;
        case Sound::WaitAfterShort:
            if (now - gSoundMark < 300) break;
            Say("audio write long %d", wave->Write(gWave, gLong.data(), uint32_t(gLong.size())));
            gSoundMark = now;
            gSound = Sound::PlayingLong;
            break;
        case Sound::PlayingLong:
            if (now - gSoundMark < 250) break;
            wave->Reset(gWave);
            Say("audio reset long after %u", now - gSoundMark);
            gSound = Sound::AfterReset;
            break;
        case Sound::AfterReset:
            // Stay open a good while, so that a Reset that did not stop the
            // output would show in the recording.
            if (now - gSoundMark < 1750) break;
            wave->Close(gWave);
            Say("audio closed long after %u", now - gSoundMark);
            gSoundMark = now;
            gSound = Sound::Finished;
            break;
        case Sound::Finished:
            if (gSoundMark && now - gSoundMark >= 300) {
                Say("audio finished, done count %d", gSoundsDone.load());
                gSoundMark = 0;
            }
            break;
    }
}

// The controller script: after plugging in, one step every kPadStepMs.
struct PadStep {
    SDL_GameControllerButton button;
    bool down;
};
constexpr PadStep kPadSteps[] = {
    {SDL_CONTROLLER_BUTTON_A, true},          {SDL_CONTROLLER_BUTTON_A, false},
    {SDL_CONTROLLER_BUTTON_B, true},          {SDL_CONTROLLER_BUTTON_B, false},
    {SDL_CONTROLLER_BUTTON_START, true},      {SDL_CONTROLLER_BUTTON_START, false},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, true},  {SDL_CONTROLLER_BUTTON_DPAD_LEFT, false},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false},
    {SDL_CONTROLLER_BUTTON_X, true},          {SDL_CONTROLLER_BUTTON_X, false},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true}, {SDL_CONTROLLER_BUTTON_A, true},
    {SDL_CONTROLLER_BUTTON_A, false},         {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true},  // still held when the pad is pulled out
};
constexpr uint32_t kPadStepMs = 60;
bool gController = false;
int gPadIndex = -1, gPadStep = -1;
SDL_Joystick* gPad = nullptr;
uint32_t gPadNext = 0;

void StepController(uint32_t now)
{
    if (gPadStep >= int(std::size(kPadSteps)) + 1 || now < gPadNext) return;
    gPadNext = now + kPadStepMs;
    if (gPadStep < 0) {
        gPadIndex = AttachVirtualPad("smoke pad");
        gPad = gPadIndex >= 0 ? SDL_JoystickOpen(gPadIndex) : nullptr;
        Say("pad attached %d", gPad ? 1 : 0);
        // The platform opens it when the loop sees it arrive; give it time.
        gPadNext = now + 300;
        gPadStep = 0;
        if (!gPad) gPadStep = int(std::size(kPadSteps)) + 1;
        return;
    }
    if (gPadStep < int(std::size(kPadSteps))) {
        const PadStep& step = kPadSteps[gPadStep++];
        SDL_JoystickSetVirtualButton(gPad, step.button, step.down ? 1 : 0);
        return;
    }
    SDL_JoystickClose(gPad);
    SDL_JoystickDetachVirtual(gPadIndex);
    gPadStep++;
    Say("pad detached");
}

bool gReady = false;
bool gOverload = false;  // steps that cost more than their interval
bool gMessageBox = false;  // show a message box once ready, then end
constexpr const char* kBoxCaption = "Offical Application Error";

void Step()
{
    uint32_t now = ThePlatform().clock->TickCount();
    if (gRepaint) {
        gRepaint = false;
        DrawPatterns();
        if (!gReady) {
            gReady = true;
            Say("ready");
            if (gMessageBox) {
                // Modal, inside a step, as a fatal error shows it.
                Say("message box %d", gApp->ShowMessageBox(kBoxCaption, "Could not find resource Test.bmp") ? 1 : 0);
                gApp->Terminate();
                return;
            }
        }
    }
    if (!gMessageBox) StepSound(now);
    if (gController && gReady && !gOverload) StepController(now);
}

// The overload script. Steps are due every kOverloadIntervalMs and each
// costs kOverloadCostMs of the main thread's time.
constexpr uint32_t kOverloadIntervalMs = 15;
constexpr auto kOverloadCost = std::chrono::milliseconds(40);
std::string gStatusPath;
int gStepCount = 0;
// The pad during the overload: plugged in at step kOverloadPadStep, then a
// button pressed or let go every kOverloadPadEvery steps.
constexpr int kOverloadPadStep = 10, kOverloadPadEvery = 3;
int gOverloadPad = 0;

bool FileExists(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0;
}

// A block at stage (600, 400) in a colour of the step's own, so that a
// screenshot shows which step's picture reached the screen.
void DrawStepBlock()
{
    static uint8_t block[32 * 32];
    std::memset(block, (gStepCount * 37) & 255, sizeof block);
    PixelBlock pixels{block, 32, 32, 32, 8};
    gWindow->CopyToWindow(gOriginX + 600, gOriginY + 400, 32, 32, pixels, 0, 0, gPalette);
}

void OverloadPad()
{
    if (gStepCount < kOverloadPadStep || gOverloadPad > int(std::size(kPadSteps))) return;
    if (gStepCount == kOverloadPadStep) {
        gPadIndex = AttachVirtualPad("overload pad");
        gPad = gPadIndex >= 0 ? SDL_JoystickOpen(gPadIndex) : nullptr;
        Say("pad attached %d", gPad ? 1 : 0);
        if (!gPad) gOverloadPad = int(std::size(kPadSteps)) + 1;
        return;
    }
    // The platform opens the controller when it sees it arrive: give it
    // a few steps before the first press.
    if ((gStepCount - kOverloadPadStep) % kOverloadPadEvery != 0 || gStepCount < kOverloadPadStep + 6) return;
    if (gOverloadPad == int(std::size(kPadSteps))) {
        SDL_JoystickClose(gPad);
        SDL_JoystickDetachVirtual(gPadIndex);
        ++gOverloadPad;
        Say("pad detached");
        return;
    }
    const PadStep& step = kPadSteps[gOverloadPad++];
    SDL_JoystickSetVirtualButton(gPad, step.button, step.down ? 1 : 0);
    Say("pad button %d %s", int(step.button), step.down ? "down" : "up");
}

void OverloadStep()
{
    const auto begun = std::chrono::steady_clock::now();
    ++gStepCount;
    Say("step %d", gStepCount);
    DrawStepBlock();
    if (gController) OverloadPad();
    if (FileExists(gStatusPath + ".hold") && !FileExists(gStatusPath + ".release")) {
        Say("hold begins");
        // Bounded, so a test that died cannot leave the program stuck.
        while (!FileExists(gStatusPath + ".release") && std::chrono::steady_clock::now() - begun < std::chrono::seconds(20))
            SDL_Delay(1);
        Say("hold ends");
    }
    while (std::chrono::steady_clock::now() - begun < kOverloadCost) {
        // Busy, as a frame that costs too much is.
    }
}

uint32_t LoopStep(void*, uint32_t now)
{
    Step();
    if (!gOverload || !gReady || gMessageBox) return now + 1;
    OverloadStep();
    return now + kOverloadIntervalMs;
}

class Events final : public IWindowEvents {
public:
    void KeyDown(uint16_t& key, TShiftState shift) override { Say("keydown %u %u", key, shift); }
    void KeyUp(uint16_t& key, TShiftState shift) override { Say("keyup %u %u", key, shift); }
    void MouseMove(TShiftState shift, int x, int y) override { Say("mousemove %u %d %d", shift, x, y); }
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override
    {
        Say("mousedown %d %u %d %d", int(button), shift, x, y);
    }
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override
    {
        Say("mouseup %d %u %d %d", int(button), shift, x, y);
    }
    void Paint() override
    {
        Say("paint");
        gRepaint = true;
    }
    void CloseRequested() override
    {
        Say("close");
        gWindow->Close();
        gApp->Terminate();
    }
};

}  // namespace

int main(int argc, char** argv)
{
    SdlPlatformOptions options;
    options.scale = kScaleAuto;
    bool usage = argc < 2;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "message-box") == 0)
            gMessageBox = true;
        else if (std::strcmp(argv[i], "window") == 0)
            options.fullScreen = false;
        else if (std::strcmp(argv[i], "controller") == 0)
            gController = true;
        else if (std::strcmp(argv[i], "overload") == 0)
            gOverload = true;
        else if (std::sscanf(argv[i], "scale=%d", &options.scale) != 1)
            usage = true;
    }
    if (usage) {
        std::fprintf(stderr, "usage: lily_sdl_smoke <status file> [message-box] [window] [scale=N] [controller] [overload]\n");
        return 2;
    }
    gStatusPath = argv[1];
    gStatus = std::fopen(argv[1], "w");
    if (!gStatus) {
        std::perror(argv[1]);
        return 2;
    }
    SdlPlatform platform(options);
    if (!platform.Start()) {
        Say("start failed");
        // The box must answer (false) rather than hang when there is no display.
        Say("message box %d", platform.App().ShowMessageBox(kBoxCaption, "There is no display.") ? 1 : 0);
        return 1;
    }
    MakePatterns();
    gShort.resize(2205);
    for (size_t i = 0; i < gShort.size(); ++i) gShort[i] = uint8_t(0x10 + i % 0x60);
    gLong.assign(11025 * 5, 0xC0);

    gApp = ThePlatform().app;
    gApp->SetTitle("Lilyfling");
    Events events;
    gWindow = gApp->CreateMainWindow("Lily Heave", kStageW, kStageH, clGray);
    gWindow->SetEventHandler(&events);
    ScreenInfo screen = gApp->Screen();
    Say("screen %d %d %d", screen.width, screen.height, screen.bitsPerPixel);
    // As the game fits itself: a smaller screen shrinks the stage, then the
    // window grows to cover the screen around the stage.
    if (screen.width < kStageW || screen.height < kStageH) gWindow->SetClientSize(screen.width, screen.height);
    gOriginX = (screen.width - gWindow->ClientWidth()) / 2;
    gOriginY = (screen.height - gWindow->ClientHeight()) / 2;
    if (gOriginX < 0) gOriginX = 0;
    if (gOriginY < 0) gOriginY = 0;
    gWindow->SetBounds(0, 0, screen.width, screen.height);
    gWindow->BringToFront();
    Say("client %d %d origin %d %d", gWindow->ClientWidth(), gWindow->ClientHeight(), gOriginX, gOriginY);

    if (!gApp->StartSteps(&LoopStep, nullptr)) {
        Say("steps failed");
        return 1;
    }
    gWindow->Show();
    gApp->Run();
    Say("loop ended");
    return 0;
}

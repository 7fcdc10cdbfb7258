#pragma once
// The application object on SDL2: the SDL event loop is the message loop,
// and it runs the animation steps when they are due.
#include <SDL.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/Platform.h"
#include "platform/sdl/SdlControllers.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/SdlWindow.h"

struct _XDisplay;  // Xlib's Display

// Milliseconds on the monotonic clock, counted from when the clock was made.
// The loop knows from it to the nanosecond when a tick begins, so a step due
// at a tick runs at that tick, not up to a millisecond after it.
class SdlClock final : public IClock {
public:
    SdlClock();
    uint32_t TickCount() override;
    // Nanoseconds from now until `tick` begins; 0 once it has.
    int64_t NanosecondsUntil(uint32_t tick) const;

private:
    int64_t origin_ = 0;  // the monotonic clock's nanoseconds at tick kFirstTick
};

class SdlApplication final : public IApplication {
public:
    SdlApplication(const SdlPlatformOptions& options, SdlClock& clock);
    ~SdlApplication() override;
    SdlApplication(const SdlApplication&) = delete;
    SdlApplication& operator=(const SdlApplication&) = delete;

    // Called on the main thread once SDL's video is up.
    bool Start(std::string* error);
    // Closes the window and the controllers.
    void Shutdown();

    void SetTitle(const char* title) override;
    // The screen the main window is fitted to, in client pixels: the display
    // (for the window mode its usable area) divided by the scale and, once the
    // main window exists, no larger than the client it was made with. The
    // window centres its client on the display by itself, so the program sees
    // the same screen in full screen and in the window, and Alt+Enter needs
    // nothing from it.
    ScreenInfo Screen() override;
    IWindow* CreateMainWindow(const char* caption, int clientWidth, int clientHeight, TColor color) override;
    void Run() override;
    void Terminate() override;
    bool ShowMessageBox(const char* caption, const char* text) override;
    bool StartSteps(StepFunction step, void* arg) override;
    void WakeStep() override;

private:
    void Dispatch(const SDL_Event& event);
    // The X connection's descriptor once the window is up; -1 elsewhere.
    int InputFd();
    // Takes the input that is waiting, without waiting for any: SDL reads
    // the X connection when it has something (or the controllers, or off X
    // whatever there is), and every event SDL holds is handled.
    void TakeInput();
    // Runs the step when it is due or was woken for; true when it ran.
    bool RunStepIfDue();
    // Sends the X server the requests made since the last time (what a
    // step drew among them), without waiting for it.
    void SendRequests();
    // Sleeps until the next step is due, the X connection has input or
    // something wakes the loop.
    void Sleep();
    // SDL reads the X connection and the controllers.
    void Pump();
    // Ends the loop's sleep; from any thread.
    void Wake();
    // Takes every wake written so far.
    void TakeWakes();
    // The part of the display a window of the starting mode may cover.
    PixelSize DisplayArea() const;

    SdlPlatformOptions options_;
    SdlClock& clock_;
    std::unique_ptr<SdlWindow> window_;
    SdlControllers controllers_;
    bool controllersTried_ = false;
    std::atomic<bool> terminated_{false};
    SDL_threadID mainThread_ = 0;
    uint32_t repaintEvent_ = 0;  // the window asks to be presented and painted
    // Written by WakeStep and Terminate from any thread to end the loop's
    // sleep; the loop polls it beside the X connection.
    int wakeFd_ = -1;
    StepFunction step_ = nullptr;
    void* stepArg_ = nullptr;
    uint32_t stepDue_ = 0;
    uint32_t lastPump_ = 0;  // SDL's tick of the last pump
    // Set by WakeStep from any thread (the sound device's among them).
    std::atomic<bool> stepWoken_{false};
    static constexpr int kInputFdUnknown = -2;
    int inputFd_ = kInputFdUnknown;
    struct _XDisplay* display_ = nullptr;  // the X connection, once InputFd found one
    unsigned long flushedBefore_ = 0;      // the first request not yet flushed by the loop
    bool pumpsForInput_ = false;           // input is read only by pumping: a controller, or off X
    bool inputSeen_ = false;               // the last sleep ended with the X connection readable
};

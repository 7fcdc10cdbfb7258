#pragma once
// The headless platform: the same seam as the game's, for tests and tools.
// A virtual millisecond clock, a window that keeps what was copied to it,
// scripted input and a wave-out device that records what it was asked to play.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

class VirtualClock final : public IClock {
public:
    uint32_t TickCount() override { return now; }
    void Advance(uint32_t ms) { now += ms; }
    uint32_t now = 1000;  // not 0: a due time of 0 means "not set"
};

// One CopyToWindow call as the window saw it.
struct RecordedCopy {
    int x, y, width, height;
};

class HeadlessWindow final : public IWindow {
public:
    void SetEventHandler(IWindowEvents* handler) override { events = handler; }
    int ClientWidth() const override { return width; }
    int ClientHeight() const override { return height; }
    void SetClientSize(int w, int h) override;
    void SetBounds(int l, int t, int w, int h) override;
    void SetColor(TColor c) override { color = c; }
    void BringToFront() override { ++broughtToFront; }
    void Show() override { shown = true; }
    void Close() override { closed = true; }
    bool CopyToWindow(int dstX, int dstY, int w, int h, const PixelBlock& source, int srcX, int srcY,
                      const PaletteColor* palette) override;

    // Colour of a client pixel (0x00RRGGBB) as last copied; the window colour elsewhere.
    uint32_t PixelAt(int x, int y) const;

    // Scripted input, delivered to the event handler at once.
    void PressKey(uint16_t key, TShiftState shift = 0);
    void ReleaseKey(uint16_t key, TShiftState shift = 0);
    void MoveMouse(int x, int y);
    void Click(int x, int y);  // press and release at one point

    IWindowEvents* events = nullptr;
    int left = 0, top = 0, width = 0, height = 0;
    TColor color = 0;
    bool shown = false, closed = false;
    int broughtToFront = 0;
    std::vector<RecordedCopy> copies;
    std::vector<uint32_t> frame;  // width x height, 0x00RRGGBB; resized with the window
    std::vector<bool> painted;    // whether a copy ever reached the pixel
};

// One Write call: the bytes the device was given.
struct RecordedPlay {
    WaveFormat format;
    std::vector<uint8_t> data;
    bool reset = false;  // stopped before its end
};

class RecordingWaveOut final : public IWaveOut {
public:
    bool DevicePresent() override { return present; }
    int QueryFormat(const WaveFormat& format) override;
    int Open(const WaveFormat& format, void (*done)(void*), void* context, uintptr_t* handle) override;
    int Write(uintptr_t handle, const uint8_t* data, uint32_t size) override;
    void Reset(uintptr_t handle) override;
    void Close(uintptr_t handle) override;

    // What the audio thread would do at the end of the buffer.
    void FinishPlaying();

    bool present = true;
    bool acceptFormats = true;
    bool open = false;
    bool playing = false;
    WaveFormat openFormat;
    std::vector<RecordedPlay> plays;
    std::vector<std::string> calls;  // "open", "write", "reset", "close" in order

private:
    void (*done_)(void*) = nullptr;
    void* context_ = nullptr;
};

class HeadlessApplication final : public IApplication {
public:
    void SetTitle(const char* t) override { title = t; }
    ScreenInfo Screen() override { return screen; }
    IWindow* CreateMainWindow(const char* caption, int clientWidth, int clientHeight, TColor color) override;
    // Tests drive the steps themselves, so there is no loop to run.
    void Run() override { ran = true; }
    void Terminate() override { terminated = true; }
    bool ShowMessageBox(const char* caption, const char* text) override;
    // No step runs by itself: tests call the step directly. A test may have
    // the start fail.
    bool StartSteps(StepFunction step, void* arg) override
    {
        if (failStepsStart) return false;
        ++stepsStarted;
        stepFunction = step;
        stepArg = arg;
        return true;
    }
    void WakeStep() override { ++stepWakes; }

    ScreenInfo screen{1024, 768, 24};
    std::string title, caption;
    HeadlessWindow window;
    bool ran = false, terminated = false;
    int stepsStarted = 0;
    StepFunction stepFunction = nullptr;  // what the game's loop would call
    void* stepArg = nullptr;
    int stepWakes = 0;
    bool failStepsStart = false;
    std::vector<std::string> messageBoxes;  // "caption|text"
};

// Owns one of each and installs them as the platform; restores the previous
// platform when it goes away.
class HeadlessPlatform {
public:
    HeadlessPlatform();
    ~HeadlessPlatform();
    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

    VirtualClock clock;
    HeadlessApplication app;
    RecordingWaveOut waveOut;

private:
    Platform previous_;
};

#pragma once
// The seam between the engine and the machine it runs on.
//
// Everything the engine needs from the desktop (window, input, clock, the
// loop that runs the animation steps, message box, audio device) is reached through the small interfaces
// below. The game installs the SDL implementation (platform/sdl); tests install
// the headless one (platform/headless). Engine code never includes SDL.
#include <cstddef>
#include <cstdint>

// Windows virtual-key codes, the key numbers the game logic speaks.
enum : uint16_t {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    // '0'..'9' are 48..57 and 'A'..'Z' are 65..90, as in ASCII.
};

// The VCL shift-state set, as bit flags.
using TShiftState = uint16_t;
enum : uint16_t {
    ssShift = 1 << 0,
    ssAlt = 1 << 1,
    ssCtrl = 1 << 2,
    ssLeft = 1 << 3,
    ssRight = 1 << 4,
    ssMiddle = 1 << 5,
    ssDouble = 1 << 6,
};

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// VCL colour (0x00BBGGRR).
using TColor = uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;

// What the main window reports; the shell's form implements it.
class IWindowEvents {
public:
    virtual ~IWindowEvents() = default;
    virtual void KeyDown(uint16_t& key, TShiftState shift) = 0;
    virtual void KeyUp(uint16_t& key, TShiftState shift) = 0;
    // Pointer events carry window client coordinates.
    virtual void MouseMove(TShiftState shift, int x, int y) = 0;
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y) = 0;
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y) = 0;
    // The window's contents were lost (exposed) and must be drawn again.
    virtual void Paint() = 0;
    // The window manager asked the window to close.
    virtual void CloseRequested() = 0;
};

// One colour of a 256-entry palette.
struct PaletteColor {
    uint8_t r, g, b;
};

// A block of pixels in memory: `rows` points at the top row, `stride` is the
// signed byte distance to the next row down (negative for bottom-up images).
struct PixelBlock {
    const uint8_t* rows = nullptr;
    ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 8;  // 8 (palette indices) or 24 (blue, green, red)
};

// The main window, one per program. Sizes and positions are in client
// pixels, the program's own; a platform may show each of them enlarged.
class IWindow {
public:
    virtual ~IWindow() = default;
    virtual void SetEventHandler(IWindowEvents* events) = 0;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    virtual void SetClientSize(int width, int height) = 0;
    // Places the client area over a rectangle of the screen Screen() reports.
    virtual void SetBounds(int left, int top, int width, int height) = 0;
    // Colour of everything the stage does not cover.
    virtual void SetColor(TColor color) = 0;
    virtual void BringToFront() = 0;
    virtual void Show() = 0;
    virtual void Close() = 0;
    // Copies width x height pixels from (srcX, srcY) of `source` to the client
    // point (dstX, dstY); 8-bit sources go through `palette` (256 entries, may be
    // null only for 24-bit sources). Only that rectangle reaches the screen.
    // Returns false when nothing could be copied.
    virtual bool CopyToWindow(int dstX, int dstY, int width, int height, const PixelBlock& source, int srcX,
                              int srcY, const PaletteColor* palette) = 0;
};

struct ScreenInfo {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

// The application object: message loop, screen, main window, message box and
// the timer of the animation steps.
class IApplication {
public:
    virtual ~IApplication() = default;
    virtual void SetTitle(const char* title) = 0;
    // Size of the primary screen the main window is fitted to, in client
    // pixels, and its colour depth in bits per pixel.
    virtual ScreenInfo Screen() = 0;
    // Creates the (hidden) main window; the application owns it.
    virtual IWindow* CreateMainWindow(const char* caption, int clientWidth, int clientHeight, TColor color) = 0;
    // Runs the message loop until Terminate; returns afterwards.
    virtual void Run() = 0;
    virtual void Terminate() = 0;
    // Modal box with one OK button. Returns false when no box could be shown.
    virtual bool ShowMessageBox(const char* caption, const char* text) = 0;
    // The animation steps: the message loop calls `step(arg, now)` on the
    // main thread as soon as it runs, and then again whenever the tick the
    // last call returned has come or WakeStep was called in between; `now` is
    // the tick count the loop woke at for it. Input that came before a step
    // is handled before it, and what a step drew reaches the screen without
    // waiting for a later one. Returns false when the steps cannot be run.
    using StepFunction = uint32_t (*)(void* arg, uint32_t now);
    virtual bool StartSteps(StepFunction step, void* arg) = 0;
    // From any thread: something the next step must see has happened (input
    // arrived, a sound ended), so the step runs now rather than when due.
    virtual void WakeStep() = 0;
};

// Milliseconds from an arbitrary start, monotonic.
class IClock {
public:
    virtual ~IClock() = default;
    virtual uint32_t TickCount() = 0;
};

// The wave-out format record (WAVEFORMATEX).
struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
};

constexpr uint16_t WAVE_FORMAT_PCM = 1;

// One output device playing one buffer at a time, unmixed.
class IWaveOut {
public:
    virtual ~IWaveOut() = default;
    // True when an output device exists.
    virtual bool DevicePresent() = 0;
    // 0 when the format can be played, non-zero otherwise.
    virtual int QueryFormat(const WaveFormat& format) = 0;
    // Opens the device for `format`. `done(context)` is called on the audio
    // thread once a written buffer has been played to its end. Returns 0 and
    // a non-zero handle on success.
    virtual int Open(const WaveFormat& format, void (*done)(void* context), void* context, uintptr_t* handle) = 0;
    // Starts playing `size` bytes from `data`, which stay valid until Reset/Close.
    virtual int Write(uintptr_t handle, const uint8_t* data, uint32_t size) = 0;
    // Stops output at once and drops the buffer.
    virtual void Reset(uintptr_t handle) = 0;
    virtual void Close(uintptr_t handle) = 0;
};

struct Platform {
    IApplication* app = nullptr;
    IClock* clock = nullptr;
    IWaveOut* waveOut = nullptr;
};

// The installed platform. The game installs the SDL one in main(); tests
// install the headless one.
Platform& ThePlatform();
void InstallPlatform(const Platform& platform);

// Memory statistics of the machine (for the memory report).
struct MemoryStatus {
    uint64_t totalPhysical = 0;
    uint64_t availablePhysical = 0;
    uint32_t loadPercent = 0;
};
bool QueryMemoryStatus(MemoryStatus* out);

// SIGTERM and SIGINT end the process at once, whatever it is doing (a modal
// box included), with the exit code set by SetTerminationExitCode: 0 until a
// fatal error is being reported, then 1. For the game's platform.
void EndProcessOnTerminationSignals();
void SetTerminationExitCode(int code);

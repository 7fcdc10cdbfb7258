#pragma once
// The game's platform on SDL2: one window, full screen or not, that shows the
// client area enlarged; the SDL event loop as the message
// loop, with game controllers read as keys; SDL's millisecond clock and an
// SDL audio device as the wave-out device. SDL itself stays out of this header.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Platform.h"

// How copies reach the screen. The window surface is the game's choice (cheap
// under X shared memory); the streaming texture exists so the two can be
// measured against each other.
enum class SdlPresentMode { WindowSurface, StreamingTexture };

struct SdlPlatformOptions {
    SdlPresentMode present = SdlPresentMode::WindowSurface;
    // Borderless over the whole display, or a decorated window of the client
    // size times the scale. Alt+Enter switches between the two at any time.
    bool fullScreen = true;
    // How the client is enlarged (platform/sdl/Scaling.h): 0 (kScaleFit) as
    // large as the window holds with its shape kept; -1 (kScaleAuto) the
    // largest whole factor (up to kMaxAutoScale) at which it fits the display,
    // or for the window mode the display's usable area; a whole number, which
    // gives way to the largest that fits when it does not.
    int scale = 0;
    // The name window managers and desktop entries know the window by (its
    // WM_CLASS; StartupWMClass in the desktop entry); null leaves SDL's
    // choice, the executable's name.
    const char* windowClass = nullptr;
    // The window's icon as X11's _NET_WM_ICON takes it, in little-endian
    // 32-bit numbers: for each size its width, its height and its 0xAARRGGBB
    // pixels row by row. Null for none.
    const uint8_t* icon = nullptr;
    size_t iconSize = 0;
};

class SdlPlatform {
public:
    explicit SdlPlatform(const SdlPlatformOptions& options = {});
    ~SdlPlatform();
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    // Starts SDL's video and, when possible, its audio, and installs this
    // platform (ThePlatform()). Returns false when there is no usable display;
    // the reason is then in Error() and has been written to standard error.
    // A missing sound device is not a failure: the wave-out reports no device.
    bool Start();
    const char* Error() const { return error_.c_str(); }

    IApplication& App();
    IClock& Clock();
    IWaveOut& WaveOut();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    std::string error_;
    std::string windowClass_;
    bool started_ = false;
};

#include "platform/sdl/SdlPlatform.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/sdl/SdlApplication.h"
#include "platform/sdl/SdlWaveOut.h"
#include "platform/sdl/SdlWindow.h"

struct SdlPlatform::Parts {
    explicit Parts(const SdlPlatformOptions& options) : app(options, clock) {}
    SdlClock clock;
    SdlApplication app;
    SdlWaveOut waveOut;
};

namespace {

// True when the user asked for `driver` through SDL_VIDEODRIVER (which may
// list several drivers separated by commas).
bool DriverRequested(const char* driver)
{
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    if (!wanted) return false;
    size_t length = std::strlen(driver);
    for (const char* at = wanted; *at;) {
        const char* end = std::strchr(at, ',');
        size_t size = end ? static_cast<size_t>(end - at) : std::strlen(at);
        if (size == length && strncasecmp(at, driver, length) == 0) return true;
        if (!end) break;
        at = end + 1;
    }
    return false;
}

// libwayland says on standard error that XDG_RUNTIME_DIR is not set each
// time SDL looks for a Wayland display without it, and that line would come
// before the game's own about the display. Without that folder (or an
// absolute WAYLAND_DISPLAY) there is no Wayland display to find, so SDL is
// given its other drivers, in its own order, and looks for none.
void SkipUnreachableWayland()
{
    if (std::getenv("SDL_VIDEODRIVER")) return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((runtime && *runtime) || (wayland && wayland[0] == '/')) return;
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (!name || strcasecmp(name, "wayland") == 0) continue;
        if (!drivers.empty()) drivers += ',';
        drivers += name;
    }
    if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

}  // namespace

SdlPlatform::SdlPlatform(const SdlPlatformOptions& options) : parts_(new Parts(options))
{
    if (options.windowClass) windowClass_ = options.windowClass;
    SetWindowIcon(options.icon, options.iconSize);
}

SdlPlatform::~SdlPlatform()
{
    if (!started_) return;
    // The sound device first: its thread may wake the loop until it stops.
    parts_->waveOut.Stop();
    parts_->app.Shutdown();
    SDL_Quit();
}

bool SdlPlatform::Start()
{
    if (started_) return true;
    // Copies go through X shared memory into the window: far cheaper than an
    // accelerated surface on a software renderer (see bench/idle).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Closing the window is the program's decision (CloseRequested), not SDL's.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // SDL would turn SIGTERM and SIGINT into a quit event, which nothing reads
    // during start-up or while a message box is up: the program's own handlers
    // end it at once instead.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    EndProcessOnTerminationSignals();
    // The click that activates the window also counts, as on Windows.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The browser taking the focus must not minimise the game.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The window's class, whatever the executable is called.
    if (!windowClass_.empty()) SDL_SetHint(SDL_HINT_APP_NAME, windowClass_.c_str());

    SkipUnreachableWayland();

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error_ = std::string("Could not open the display: ") + SDL_GetError();
    } else {
        // With no DISPLAY, SDL quietly falls back to an off-screen driver and
        // succeeds; a game nobody can see is a failure unless it was asked for.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || ((!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) &&
                        !DriverRequested(driver))) {
            error_ = "No display found: DISPLAY is not set or names no reachable X server.";
            SDL_Quit();
        } else if (!parts_->app.Start(&error_)) {
            SDL_Quit();
        }
    }
    if (!error_.empty()) {
        std::fprintf(stderr, "%s\n", error_.c_str());
        return false;
    }
    // No text input method: the game reads keys, not text.
    SDL_StopTextInput();
    // Without sound the game still runs: the wave-out then reports no device.
    parts_->waveOut.Start();
    started_ = true;
    InstallPlatform(Platform{&parts_->app, &parts_->clock, &parts_->waveOut});
    return true;
}

IApplication& SdlPlatform::App() { return parts_->app; }
IClock& SdlPlatform::Clock() { return parts_->clock; }
IWaveOut& SdlPlatform::WaveOut() { return parts_->waveOut; }

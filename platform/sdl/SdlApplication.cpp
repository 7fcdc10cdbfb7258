#include "platform/sdl/SdlApplication.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstdio>
#include <cstring>

// The message loop and the animation steps.
//
// The loop runs the steps itself, on the main thread: each step names the
// tick the next one is due, and the loop sleeps until then in one poll() on
// the X connection and an eventfd, which the sound device writes with its
// report that a sound ended. A frame therefore costs one wake, and input
// wakes the loop at once. The loop does not sleep inside SDL_WaitEvent: the
// sound device would then have to wake it through the X server (an SDL user
// event costs a round trip).
//
// Input is handled between steps in the order it came, and what a step drew
// leaves for the X server at the end of that step, whether the loop then
// sleeps or not: after a hitch (a page fault, a busy machine, a slow X
// server) steps come one after another without a sleep between them, and a
// key pressed during the hitch must act on the state the player saw.
// Before each step the loop therefore looks at the X connection without
// waiting, and lets SDL read it only when it has something: a look costs a
// system call, a read by SDL far more.
//
// A controller's buttons and sticks reach SDL only when it pumps, and off X
// there is no connection to look at: then the loop pumps before every step
// and wakes at least every kLongestPumpMs to pump, which on a scene running
// its frames changes nothing, since a step is due sooner.

namespace {
// How long input may wait unread when the loop cannot sleep on the X
// connection (a controller attached, or not on X): about one frame.
constexpr int32_t kLongestPumpMs = 15;
// The longest sleep, and the longest time between two pumps however busy the
// loop is: SDL looks for controllers plugged in when it pumps.
constexpr int32_t kLongestSleepMs = 250;
constexpr int64_t kNanosecondsPerMs = 1000000;
}  // namespace

namespace {

// Offset so that no tick is ever 0, which the engine reads as "not set".
constexpr int64_t kFirstTick = 1000;

int64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

SdlClock::SdlClock() : origin_(MonotonicNanoseconds()) {}

uint32_t SdlClock::TickCount()
{
    return static_cast<uint32_t>(kFirstTick + (MonotonicNanoseconds() - origin_) / kNanosecondsPerMs);
}

int64_t SdlClock::NanosecondsUntil(uint32_t tick) const
{
    const int64_t elapsed = MonotonicNanoseconds() - origin_;
    const uint32_t now = static_cast<uint32_t>(kFirstTick + elapsed / kNanosecondsPerMs);
    const int32_t ahead = static_cast<int32_t>(tick - now);
    if (ahead <= 0) return 0;
    // The start of tick `now` plus the whole ticks to go.
    return (elapsed / kNanosecondsPerMs + ahead) * kNanosecondsPerMs - elapsed;
}

SdlApplication::SdlApplication(const SdlPlatformOptions& options, SdlClock& clock) : options_(options), clock_(clock) {}

SdlApplication::~SdlApplication() { Shutdown(); }

bool SdlApplication::Start(std::string* error)
{
    mainThread_ = SDL_ThreadID();
    repaintEvent_ = SDL_RegisterEvents(1);
    if (repaintEvent_ == static_cast<uint32_t>(-1)) {
        *error = "SDL has no user events left";
        return false;
    }
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        *error = std::string("Could not create the message loop's wake-up: ") + std::strerror(errno);
        return false;
    }
    return true;
}

void SdlApplication::Shutdown()
{
    controllers_.Stop();
    window_.reset();
    if (wakeFd_ >= 0) close(wakeFd_);
    wakeFd_ = -1;
}

void SdlApplication::SetTitle(const char* title)
{
    // SDL names the program to the sound server (and to later windows) by it.
    SDL_SetHint(SDL_HINT_APP_NAME, title);
}

PixelSize SdlApplication::DisplayArea() const
{
    int display = window_ && window_->Handle() ? std::max(0, SDL_GetWindowDisplayIndex(window_->Handle())) : 0;
    SDL_Rect area{};
    // A window must leave room for panels and docks; full screen covers them.
    int got = options_.fullScreen ? SDL_GetDisplayBounds(display, &area) : SDL_GetDisplayUsableBounds(display, &area);
    if (got != 0) {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(display, &mode) != 0) return PixelSize{};
        return PixelSize{mode.w, mode.h};
    }
    return PixelSize{area.w, area.h};
}

ScreenInfo SdlApplication::Screen()
{
    ScreenInfo info;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return info;
    // A palette (PseudoColor) display reports format UNKNOWN, so 0 bits.
    info.bitsPerPixel = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    PixelSize area = DisplayArea();
    PixelSize screen = window_ ? LogicalScreen(area, window_->Scale(), window_->DesignedClient())
                               : LogicalScreen(area, options_.scale, area);
    info.width = screen.width;
    info.height = screen.height;
    return info;
}

IWindow* SdlApplication::CreateMainWindow(const char* caption, int clientWidth, int clientHeight, TColor color)
{
    // The object exists even when SDL could not make the window, so the
    // start-up can go on to its display check; it then copies nothing.
    if (!window_) {
        std::string note;
        int scale = ResolveScale(options_.scale, DisplayArea(), PixelSize{clientWidth, clientHeight}, &note);
        if (!note.empty()) std::fprintf(stderr, "lilyfling: %s\n", note.c_str());
        window_ = std::make_unique<SdlWindow>(caption, clientWidth, clientHeight, color, options_.present,
                                              options_.fullScreen, scale, repaintEvent_);
    }
    return window_.get();
}

void SdlApplication::Run()
{
    if (wakeFd_ < 0) return;  // never started
    while (!terminated_.load()) {
        TakeInput();
        if (terminated_.load()) break;
        if (RunStepIfDue()) {
            SendRequests();
            // Looking for controllers takes a while on a desktop with many
            // input devices: it waits until the first step has run. A
            // controller plugged in before then still arrives.
            if (!controllersTried_) {
                controllersTried_ = true;
                controllers_.Start();
            }
            continue;
        }
        Sleep();
    }
}

void SdlApplication::TakeInput()
{
    const int xfd = InputFd();
    // Refreshed every round, so a controller plugged in while steps come
    // one after another is read from then on.
    pumpsForInput_ = xfd < 0 || SDL_NumJoysticks() > 0;
    bool pump = pumpsForInput_ || inputSeen_ || static_cast<int32_t>(SDL_GetTicks() - lastPump_) >= kLongestSleepMs;
    // Events that Xlib has already read off the connection (while flushing,
    // or with an answer) are not on it any more.
    if (!pump && display_ && XQLength(display_) > 0) pump = true;
    if (!pump && xfd >= 0) {
        pollfd look{xfd, POLLIN, 0};
        pump = poll(&look, 1, 0) > 0;
    }
    inputSeen_ = false;
    if (pump) Pump();
    SDL_Event event;
    while (!terminated_.load() && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        Dispatch(event);
}

bool SdlApplication::RunStepIfDue()
{
    if (!step_) return false;
    const uint32_t now = clock_.TickCount();
    if (!stepWoken_.exchange(false) && static_cast<int32_t>(stepDue_ - now) > 0) return false;
    stepDue_ = step_(stepArg_, now);
    return true;
}

int SdlApplication::InputFd()
{
    if (inputFd_ == kInputFdUnknown && window_ && window_->Handle()) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        const bool x11 = SDL_GetWindowWMInfo(window_->Handle(), &info) && info.subsystem == SDL_SYSWM_X11;
        display_ = x11 ? info.info.x11.display : nullptr;
        inputFd_ = x11 ? XConnectionNumber(display_) : -1;
    }
    return inputFd_;
}

void SdlApplication::SendRequests()
{
    // The window puts its rectangles without flushing each one; when no
    // request was made since the last flush there is nothing to send.
    if (display_ && NextRequest(display_) != flushedBefore_) {
        XFlush(display_);
        flushedBefore_ = NextRequest(display_);
    }
}

void SdlApplication::Sleep()
{
    // Requests made outside a step (SDL answering an event) go too.
    SendRequests();
    // Events Xlib read while flushing would not wake poll().
    if (display_ && XQLength(display_) > 0) return;
    // To the nanosecond the step's tick begins.
    int64_t timeout = kLongestSleepMs * kNanosecondsPerMs;
    if (step_) timeout = std::min(timeout, clock_.NanosecondsUntil(stepDue_));
    if (timeout <= 0 || stepWoken_.load() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    // A controller's buttons and sticks are read only when SDL pumps.
    const int xfd = pumpsForInput_ ? -1 : InputFd();
    if (xfd < 0) timeout = std::min(timeout, kLongestPumpMs * kNanosecondsPerMs);
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {xfd, POLLIN, 0}};
    const timespec wait{static_cast<time_t>(timeout / 1000000000), static_cast<long>(timeout % 1000000000)};
    const int ready = ppoll(fds, xfd >= 0 ? 2 : 1, &wait, nullptr);
    if (ready < 0 && errno != EINTR) SDL_Delay(1);  // never spin on a broken poll()
    if (ready > 0 && fds[0].revents != 0) TakeWakes();
    // The next round pumps without looking again.
    inputSeen_ = xfd >= 0 && ready > 0 && fds[1].revents != 0;
}

void SdlApplication::TakeWakes()
{
    uint64_t posts = 0;
    if (read(wakeFd_, &posts, sizeof posts) < 0) {
        // Taken already: nothing written since the last read.
    }
}

void SdlApplication::Pump()
{
    SDL_PumpEvents();
    lastPump_ = SDL_GetTicks();
}

void SdlApplication::Terminate()
{
    terminated_.store(true);
    Wake();
}

void SdlApplication::Dispatch(const SDL_Event& event)
{
    if (event.type == repaintEvent_) {
        if (window_) window_->HandleRepaint();
    } else if (event.type == SDL_QUIT) {
        // Signals no longer come this way (the platform ends the process on
        // them), but a quit event from elsewhere is the same polite request
        // as the window's close button, which arrives as a window event.
        if (window_ && window_->Events()) window_->Events()->CloseRequested();
    } else if (!controllers_.HandleEvent(event, window_ ? window_->Events() : nullptr) && window_) {
        window_->HandleEvent(event);
    }
    // A key may have started a switch, a press waits for the next frame and
    // a repaint for the next redraw: the step runs now, not when due.
    stepWoken_.store(true);
}

bool SdlApplication::StartSteps(StepFunction step, void* arg)
{
    if (!step || step_) return false;
    step_ = step;
    stepArg_ = arg;
    // The first step runs as soon as the loop does.
    stepDue_ = clock_.TickCount();
    return true;
}

void SdlApplication::WakeStep()
{
    stepWoken_.store(true);
    // From another thread (the sound device's), the loop may be asleep.
    if (SDL_ThreadID() != mainThread_) Wake();
}

void SdlApplication::Wake()
{
    const uint64_t one = 1;
    if (wakeFd_ >= 0 && write(wakeFd_, &one, sizeof one) < 0) {
        // Full (never, at 2^64 - 2 wakes) or closed: the loop is awake or gone.
    }
}

bool SdlApplication::ShowMessageBox(const char* caption, const char* text)
{
    // Works before SDL is started too; with no display it fails and the
    // caller falls back to standard error.
    SDL_Window* parent = window_ && window_->Shown() ? window_->Handle() : nullptr;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, parent) == 0;
}

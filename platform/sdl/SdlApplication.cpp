#include "platform/sdl/SdlApplication.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

// The message loop, and how a worker's Synchronize reaches it.
//
// The loop does not sleep inside SDL_WaitEvent: a worker would then have to
// wake it through the X server (an SDL user event costs a round trip), and the
// game asks for a step about a thousand times a second. Instead the loop
// sleeps on a semaphore of its own, which a worker posts, and pumps SDL's
// events whenever a few milliseconds have passed. On X with no controller
// attached it need not look that often: it sleeps in poll() on the X
// connection and an eventfd that a worker writes with its post, and wakes
// when either has something.
//
// A worker puts its request (on its own stack) at the end of the pending
// list, posts the loop's semaphore and waits on its own thread's semaphore.
// The loop takes one request at a time off the list, runs it and posts the
// worker. When the loop ends or Terminate is called, the list is closed:
// every request still in it is posted with "not run", and later calls return
// false at once. A request is posted only by whoever takes it off the list,
// so exactly once.

namespace {
// How long input may wait in the X connection while nothing else happens.
constexpr uint32_t kPumpIntervalMs = 4;
// The longest sleep in poll(): SDL looks for controllers plugged in when it
// pumps, and steps wake the loop far more often than this anyway.
constexpr int kLongestPollMs = 250;
}  // namespace

struct SdlApplication::SyncRequest {
    void (*fn)();
    SDL_sem* done;
    bool ran;
    SyncRequest* next;
};

struct SdlApplication::SyncState {
    SDL_mutex* mutex = nullptr;
    SDL_sem* wake = nullptr;  // posted whenever the loop has something to do
    int wakeFd = -1;          // written with each post, for the loop's poll()

    void Wake()
    {
        SDL_SemPost(wake);
        const uint64_t one = 1;
        if (wakeFd >= 0 && write(wakeFd, &one, sizeof one) < 0) {
            // Full (never, at 2^64 - 1) or closed: the semaphore still holds the post.
        }
    }
    bool closed = false;
    SyncRequest* first = nullptr;
    SyncRequest** last = &first;

    // The callers hold the mutex.
    void Append(SyncRequest* request)
    {
        request->next = nullptr;
        *last = request;
        last = &request->next;
    }
    SyncRequest* Take()
    {
        SyncRequest* request = first;
        if (request) {
            first = request->next;
            if (!first) last = &first;
        }
        return request;
    }
};

uint32_t SdlClock::TickCount()
{
    // Offset so that no tick is ever 0, which the engine reads as "not set".
    return static_cast<uint32_t>(SDL_GetTicks64() + 1000);
}

SdlApplication::SdlApplication(const SdlPlatformOptions& options, IClock& clock) : options_(options), clock_(clock) {}

SdlApplication::~SdlApplication() { Shutdown(); }

bool SdlApplication::Start(std::string* error)
{
    mainThread_ = SDL_ThreadID();
    repaintEvent_ = SDL_RegisterEvents(1);
    if (repaintEvent_ == static_cast<uint32_t>(-1)) {
        *error = "SDL has no user events left";
        return false;
    }
    sync_ = new SyncState;
    sync_->mutex = SDL_CreateMutex();
    sync_->wake = SDL_CreateSemaphore(0);
    sync_->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    stepWake_ = SDL_CreateSemaphore(0);
    if (!sync_->mutex || !sync_->wake || !stepWake_) {
        *error = std::string("Could not create the thread hand-off: ") + SDL_GetError();
        return false;
    }
    return true;
}

void SdlApplication::Shutdown()
{
    CloseSync();
    controllers_.Stop();
    window_.reset();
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
    if (!sync_ || !sync_->wake) return;  // never started
    uint32_t nextPump = SDL_GetTicks();
    while (!terminated_.load()) {
        // One request per round, so a busy worker cannot starve the input.
        bool ranRequest = RunOneRequest();
        uint32_t now = SDL_GetTicks();
        if (static_cast<int32_t>(now - nextPump) >= 0) {
            SDL_PumpEvents();
            nextPump = now + kPumpIntervalMs;
        }
        SDL_Event event;
        while (!terminated_.load() && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
            Dispatch(event);
        // Looking for controllers takes a while on a desktop with many input
        // devices: it waits until the first step has put the first frame on
        // the screen. A controller plugged in before then still arrives.
        if (ranRequest && !controllersTried_) {
            controllersTried_ = true;
            controllers_.Start();
        }
        if (ranRequest || terminated_.load()) continue;
        if (SleepUntilInput()) {
            nextPump = SDL_GetTicks();
            continue;
        }
        int32_t wait = static_cast<int32_t>(nextPump - SDL_GetTicks());
        if (wait > 0) SDL_SemWaitTimeout(sync_->wake, static_cast<uint32_t>(wait));
    }
    CloseSync();
}

int SdlApplication::InputFd()
{
    if (inputFd_ == kInputFdUnknown && window_ && window_->Handle()) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        inputFd_ = SDL_GetWindowWMInfo(window_->Handle(), &info) && info.subsystem == SDL_SYSWM_X11
                       ? XConnectionNumber(info.info.x11.display)
                       : -1;
    }
    return inputFd_;
}

bool SdlApplication::SleepUntilInput()
{
    // A controller's buttons and sticks are read only when SDL pumps.
    const int xfd = InputFd();
    if (xfd < 0 || sync_->wakeFd < 0 || SDL_NumJoysticks() > 0) return false;
    // What Xlib has already read off the connection would not wake poll().
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
    pollfd fds[2] = {{xfd, POLLIN, 0}, {sync_->wakeFd, POLLIN, 0}};
    if (poll(fds, 2, kLongestPollMs) < 0 && errno != EINTR) return false;
    uint64_t posts = 0;
    if (read(sync_->wakeFd, &posts, sizeof posts) < 0) {
        // Nothing written since the last read: the X connection woke us.
    }
    // The posts that came with the writes are taken here; the requests
    // themselves wait in the list for the next round.
    while (SDL_SemTryWait(sync_->wake) == 0) {
    }
    return true;
}

void SdlApplication::Terminate()
{
    terminated_.store(true);
    CloseSync();
    if (sync_ && sync_->wake) sync_->Wake();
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
    // a repaint for the next redraw: the step thread must not sleep on.
    WakeStep();
}

bool SdlApplication::RunOneRequest()
{
    SDL_LockMutex(sync_->mutex);
    SyncRequest* request = sync_->Take();
    SDL_UnlockMutex(sync_->mutex);
    if (!request) return false;
    request->fn();
    request->ran = true;
    SDL_SemPost(request->done);  // the worker may free the request from here on
    return true;
}

void SdlApplication::CloseSync()
{
    if (!sync_ || !sync_->mutex) return;
    SDL_LockMutex(sync_->mutex);
    sync_->closed = true;
    while (SyncRequest* request = sync_->Take()) {
        request->ran = false;
        SDL_SemPost(request->done);
    }
    SDL_UnlockMutex(sync_->mutex);
}

bool SdlApplication::Synchronize(void (*fn)())
{
    if (!sync_ || !sync_->mutex) return false;
    if (SDL_ThreadID() == mainThread_) {
        // Already on the main thread: waiting for itself would never end.
        if (terminated_.load()) return false;
        fn();
        return true;
    }
    // One semaphore per worker thread, made on its first request and kept.
    static thread_local SDL_sem* done = SDL_CreateSemaphore(0);
    if (!done) return false;
    SyncRequest request{fn, done, false, nullptr};
    SDL_LockMutex(sync_->mutex);
    if (sync_->closed) {
        SDL_UnlockMutex(sync_->mutex);
        return false;
    }
    sync_->Append(&request);
    SDL_UnlockMutex(sync_->mutex);
    sync_->Wake();
    SDL_SemWait(done);
    return request.ran;
}

void SdlApplication::WaitForTickAfter(uint32_t tick)
{
    // SDL_Delay(1) sleeps a little over a millisecond, so one round nearly
    // always suffices; the bound keeps the promise of "about a millisecond".
    for (int round = 0; round < 2 && clock_.TickCount() == tick; ++round) SDL_Delay(1);
}

uint32_t SdlApplication::WaitForStep(uint32_t due)
{
    for (;;) {
        uint32_t now = clock_.TickCount();
        int32_t wait = static_cast<int32_t>(due - now);
        if (wait <= 0 || !stepWake_) return now;
        if (SDL_SemWaitTimeout(stepWake_, static_cast<uint32_t>(wait)) == 0) {
            // Several wakes since the last sleep call for one step, not one each.
            while (SDL_SemTryWait(stepWake_) == 0) {
            }
            return clock_.TickCount();
        }
    }
}

void SdlApplication::WakeStep()
{
    if (stepWake_) SDL_SemPost(stepWake_);
}

bool SdlApplication::ShowMessageBox(const char* caption, const char* text)
{
    // Works before SDL is started too; with no display it fails and the
    // caller falls back to standard error.
    SDL_Window* parent = window_ && window_->Shown() ? window_->Handle() : nullptr;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, parent) == 0;
}

namespace {

struct ThreadStart {
    void (*body)(void*);
    void* arg;
};

int ThreadMain(void* data)
{
    ThreadStart start = *static_cast<ThreadStart*>(data);
    delete static_cast<ThreadStart*>(data);
    start.body(start.arg);
    return 0;
}

}  // namespace

bool SdlApplication::StartThread(void (*body)(void*), void* arg)
{
    auto* start = new ThreadStart{body, arg};
    SDL_Thread* thread = SDL_CreateThread(&ThreadMain, "lily-worker", start);
    if (!thread) {
        delete start;
        return false;
    }
    // Never joined: the game's step thread runs until the process ends.
    SDL_DetachThread(thread);
    return true;
}

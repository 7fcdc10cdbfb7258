#include "platform/sdl/SdlApplication.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstdio>

// The message loop, the animation steps, and how a worker's Synchronize
// reaches the loop.
//
// The loop runs the steps itself, on the main thread: each step names the
// tick the next one is due, and the loop sleeps until then in one poll() on
// the X connection and an eventfd, which a worker writes with its post and
// the sound device with its report that a sound ended. A frame therefore
// costs one wake; input and a worker's request wake the loop at once. The
// loop does not sleep inside SDL_WaitEvent: a worker would then have to wake
// it through the X server (an SDL user event costs a round trip).
//
// A controller's buttons and sticks reach SDL only when it pumps, and off X
// there is no connection to poll: then the loop also wakes at least every
// kLongestPumpMs to pump, which on a scene running its frames changes
// nothing, since a step is due sooner.
//
// A worker puts its request (on its own stack) at the end of the pending
// list, wakes the loop and waits on its own thread's semaphore. The loop
// takes one request at a time off the list, runs it and posts the worker.
// When the loop ends or Terminate is called, the list is closed: every
// request still in it is posted with "not run", and later calls return
// false at once. A request is posted only by whoever takes it off the list,
// so exactly once.

namespace {
// How long input may wait unread when the loop cannot sleep on the X
// connection (a controller attached, or not on X): about one frame.
constexpr int32_t kLongestPumpMs = 15;
// The longest sleep: SDL looks for controllers plugged in when it pumps, and
// steps wake the loop far more often than this anyway.
constexpr int32_t kLongestSleepMs = 250;
constexpr int64_t kNanosecondsPerMs = 1000000;
}  // namespace

struct SdlApplication::SyncRequest {
    void (*fn)();
    SDL_sem* done;
    bool ran;
    SyncRequest* next;
};

struct SdlApplication::SyncState {
    SDL_mutex* mutex = nullptr;
    // Written whenever the loop has something to do, for its poll(); where
    // no eventfd could be made, the semaphore is posted instead.
    int wakeFd = -1;
    SDL_sem* wake = nullptr;

    void Wake()
    {
        const uint64_t one = 1;
        if (wakeFd < 0 || write(wakeFd, &one, sizeof one) < 0) SDL_SemPost(wake);
    }
    // Takes every wake made so far; `written` when the eventfd has some.
    void TakeWakes(bool written)
    {
        uint64_t posts = 0;
        if (written && read(wakeFd, &posts, sizeof posts) < 0) {
            // Taken already: nothing written since the last read.
        }
        if (wakeFd < 0) {
            while (SDL_SemTryWait(wake) == 0) {
            }
        }
    }
    bool closed = false;
    SyncRequest* first = nullptr;
    SyncRequest** last = &first;
    // How many requests the list holds, for a look without the mutex.
    std::atomic<int> waiting{0};

    // The callers hold the mutex.
    void Append(SyncRequest* request)
    {
        request->next = nullptr;
        *last = request;
        last = &request->next;
        ++waiting;
    }
    SyncRequest* Take()
    {
        SyncRequest* request = first;
        if (request) {
            first = request->next;
            if (!first) last = &first;
            --waiting;
        }
        return request;
    }
};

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
    sync_ = new SyncState;
    sync_->mutex = SDL_CreateMutex();
    sync_->wake = SDL_CreateSemaphore(0);
    sync_->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (!sync_->mutex || !sync_->wake) {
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
    while (!terminated_.load()) {
        // One request per round, so a busy worker cannot starve the input;
        // and since the loop then never sleeps, where it pumps, it pumps
        // here now and then. So it does where it reads input only by
        // pumping (a controller, or off X) and steps come one after another
        // without a sleep (after a stall): a controller's presses between
        // two steps are then seen between them, in the order they came.
        bool worked = RunOneRequest();
        if ((worked || pumpsForInput_) && static_cast<int32_t>(SDL_GetTicks() - lastPump_) >= kLongestPumpMs)
            Pump();
        SDL_Event event;
        while (!terminated_.load() && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
            Dispatch(event);
        if (!terminated_.load() && RunStepIfDue()) worked = true;
        // Looking for controllers takes a while on a desktop with many input
        // devices: it waits until the first step (or a worker's request) has
        // run. A controller plugged in before then still arrives.
        if (worked && !controllersTried_) {
            controllersTried_ = true;
            controllers_.Start();
        }
        if (worked || terminated_.load()) continue;
        Sleep();
    }
    CloseSync();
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

void SdlApplication::Sleep()
{
    int xfd = InputFd();
    // What the last step drew goes to the X server now: the window puts its
    // rectangles without flushing each one. Events that Xlib has already
    // read off the connection would not wake poll(), so the loop pumps for
    // them first; only a flush or an answer to a request reads the
    // connection, so when no request was made since the last look there is
    // nothing to look for.
    bool requested = false;
    if (display_ && NextRequest(display_) != flushedBefore_) {
        XFlush(display_);
        flushedBefore_ = NextRequest(display_);
        requested = true;
    }
    // SDL's own round of looking (for a controller plugged in) is due every
    // kLongestSleepMs; after the sleep, the loop pumps when the connection
    // has input.
    if (!display_ || (requested && XEventsQueued(display_, QueuedAfterReading) > 0) ||
        static_cast<int32_t>(SDL_GetTicks() - lastPump_) >= kLongestSleepMs)
        Pump();
    // Measured after the pump, which may take a while, so the step is not
    // late by it: to the nanosecond the step's tick begins.
    int64_t timeout = kLongestSleepMs * kNanosecondsPerMs;
    if (step_) timeout = std::min(timeout, clock_.NanosecondsUntil(stepDue_));
    if (timeout <= 0 || stepWoken_.load() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    // A controller's buttons and sticks are read only when SDL pumps.
    if (xfd >= 0 && SDL_NumJoysticks() > 0) xfd = -1;
    pumpsForInput_ = xfd < 0;
    if (xfd < 0) timeout = std::min(timeout, kLongestPumpMs * kNanosecondsPerMs);
    bool input = xfd < 0;
    bool written = false;
    if (sync_->wakeFd >= 0) {
        pollfd fds[2] = {{sync_->wakeFd, POLLIN, 0}, {xfd, POLLIN, 0}};
        const timespec wait{static_cast<time_t>(timeout / 1000000000), static_cast<long>(timeout % 1000000000)};
        const int ready = ppoll(fds, xfd >= 0 ? 2 : 1, &wait, nullptr);
        if (ready < 0 && errno != EINTR) SDL_Delay(1);  // never spin on a broken poll()
        written = ready > 0 && fds[0].revents != 0;
        input = input || (ready > 0 && fds[1].revents != 0);
    } else {
        // No eventfd: a worker's post wakes the loop, the X connection cannot.
        const int64_t ms = (timeout + kNanosecondsPerMs - 1) / kNanosecondsPerMs;
        SDL_SemWaitTimeout(sync_->wake, static_cast<uint32_t>(std::min<int64_t>(ms, kLongestPumpMs)));
        input = true;
    }
    // The wakes are taken here; the requests themselves wait in the list,
    // and a sound's end in stepWoken_, for the next round.
    sync_->TakeWakes(written);
    if (input) Pump();
}

void SdlApplication::Pump()
{
    SDL_PumpEvents();
    lastPump_ = SDL_GetTicks();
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
    // a repaint for the next redraw: the step runs now, not when due.
    stepWoken_.store(true);
}

bool SdlApplication::RunOneRequest()
{
    if (sync_->waiting.load() == 0) return false;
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
    if (sync_ && SDL_ThreadID() != mainThread_) sync_->Wake();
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
    // Never joined: a worker runs until it ends by itself or the process does.
    SDL_DetachThread(thread);
    return true;
}

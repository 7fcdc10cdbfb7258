#include "platform/sdl/SdlApplication.h"

// How a worker's Synchronize reaches the main thread.
//
// The worker puts a request (on its own stack) into the pending list and
// pushes an SDL user event that points at it, then waits on its thread's
// semaphore. The main thread, on that event, takes the request out of the list,
// runs the function and posts the semaphore. When the loop ends or Terminate
// is called, the list is closed: every request still in it is posted with
// "not run", and later calls return false at once. A request is posted by
// whoever takes it out of the list, so it is posted exactly once, and an event
// whose request is no longer listed is ignored.

struct SdlApplication::SyncRequest {
    void (*fn)();
    SDL_sem* done;
    bool ran;
    SyncRequest* next;
};

struct SdlApplication::SyncState {
    SDL_mutex* mutex = nullptr;
    bool closed = false;
    SyncRequest* pending = nullptr;

    // Caller holds the mutex.
    bool Remove(SyncRequest* request)
    {
        for (SyncRequest** link = &pending; *link; link = &(*link)->next) {
            if (*link == request) {
                *link = request->next;
                return true;
            }
        }
        return false;
    }
};

uint32_t SdlClock::TickCount()
{
    // Offset so that no tick is ever 0, which the engine reads as "not set".
    return static_cast<uint32_t>(SDL_GetTicks64() + 1000);
}

SdlApplication::SdlApplication(SdlPresentMode mode, IClock& clock) : mode_(mode), clock_(clock) {}

SdlApplication::~SdlApplication() { Shutdown(); }

bool SdlApplication::Start(std::string* error)
{
    mainThread_ = SDL_ThreadID();
    uint32_t first = SDL_RegisterEvents(3);
    if (first == static_cast<uint32_t>(-1)) {
        *error = "SDL has no user events left";
        return false;
    }
    syncEvent_ = first;
    wakeEvent_ = first + 1;
    repaintEvent_ = first + 2;
    sync_ = new SyncState;
    sync_->mutex = SDL_CreateMutex();
    if (!sync_->mutex) {
        *error = std::string("Could not create a mutex: ") + SDL_GetError();
        return false;
    }
    return true;
}

void SdlApplication::Shutdown()
{
    CloseSync();
    window_.reset();
}

void SdlApplication::SetTitle(const char* title)
{
    // SDL names the program to the sound server (and to later windows) by it.
    SDL_SetHint(SDL_HINT_APP_NAME, title);
}

ScreenInfo SdlApplication::Screen()
{
    ScreenInfo info;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return info;
    info.width = mode.w;
    info.height = mode.h;
    // A palette (PseudoColor) display reports format UNKNOWN, so 0 bits.
    info.bitsPerPixel = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    return info;
}

IWindow* SdlApplication::CreateMainWindow(const char* caption, int clientWidth, int clientHeight, TColor color)
{
    // The object exists even when SDL could not make the window, so the
    // start-up can go on to its display check; it then copies nothing.
    if (!window_) window_ = std::make_unique<SdlWindow>(caption, clientWidth, clientHeight, color, mode_, repaintEvent_);
    return window_.get();
}

void SdlApplication::Run()
{
    SDL_Event event;
    while (!terminated_.load()) {
        if (!SDL_WaitEvent(&event)) break;
        Dispatch(event);
    }
    CloseSync();
}

void SdlApplication::Terminate()
{
    terminated_.store(true);
    CloseSync();
    SDL_Event wake{};
    wake.type = wakeEvent_;
    SDL_PushEvent(&wake);
}

void SdlApplication::Dispatch(const SDL_Event& event)
{
    if (event.type == syncEvent_) {
        RunRequest(static_cast<SyncRequest*>(event.user.data1));
    } else if (event.type == repaintEvent_) {
        if (window_) window_->HandleRepaint();
    } else if (event.type == SDL_QUIT) {
        // SDL sends this on SIGINT and SIGTERM (the window's own close
        // button arrives as a window event): the same polite request.
        if (window_ && window_->Events()) window_->Events()->CloseRequested();
    } else if (window_) {
        window_->HandleEvent(event);
    }
}

void SdlApplication::RunRequest(SyncRequest* request)
{
    SDL_LockMutex(sync_->mutex);
    bool listed = sync_->Remove(request);
    SDL_UnlockMutex(sync_->mutex);
    if (!listed) return;
    request->fn();
    request->ran = true;
    SDL_SemPost(request->done);  // the worker may free the request from here on
}

void SdlApplication::CloseSync()
{
    if (!sync_ || !sync_->mutex) return;
    SDL_LockMutex(sync_->mutex);
    sync_->closed = true;
    while (SyncRequest* request = sync_->pending) {
        sync_->pending = request->next;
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
    request.next = sync_->pending;
    sync_->pending = &request;
    SDL_Event event{};
    event.type = syncEvent_;
    event.user.data1 = &request;
    // Pushed under the lock so that no request enters the queue after the
    // list has been closed.
    if (SDL_PushEvent(&event) != 1) {
        sync_->Remove(&request);
        SDL_UnlockMutex(sync_->mutex);
        return false;
    }
    SDL_UnlockMutex(sync_->mutex);
    SDL_SemWait(done);
    return request.ran;
}

void SdlApplication::WaitForTickAfter(uint32_t tick)
{
    // SDL_Delay(1) sleeps a little over a millisecond, so one round nearly
    // always suffices; the bound keeps the promise of "about a millisecond".
    for (int round = 0; round < 2 && clock_.TickCount() == tick; ++round) SDL_Delay(1);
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

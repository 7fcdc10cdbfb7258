#include "platform/sdl/SdlWindow.h"

#include <algorithm>
#include <vector>

#include "platform/sdl/SdlBlit.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/X11Present.h"

#include <SDL_syswm.h>

namespace {

// Marks the window as full screen, or no longer, the way the window manager
// reads it: for a window not mapped yet, the _NET_WM_STATE property holding
// _NET_WM_STATE_FULLSCREEN, read when the window is mapped; for a mapped one,
// a request to the window manager. SDL's own request, made once the window is
// shown, waits up to 100 ms for the window to move and change size, which a
// window that already covers the screen never does. False when the window is
// not an X11 one.
bool SetFullScreenState(SDL_Window* window, bool on, bool mapped)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    if (mapped) {
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = info.info.x11.window;
        request.xclient.message_type = state;
        request.xclient.format = 32;
        request.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
        request.xclient.data.l[1] = static_cast<long>(fullScreen);
        request.xclient.data.l[3] = 1;  // from an application
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask,
                   &request);
    } else if (on) {
        XChangeProperty(display, info.info.x11.window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&fullScreen), 1);
    } else {
        XDeleteProperty(display, info.info.x11.window, state);
    }
    XFlush(display);
    return true;
}

// Whether a window manager runs that takes requests for full screen
// (EWMH: the root names its check window, which names itself, and lists
// _NET_WM_STATE_FULLSCREEN among what it supports). Such a manager keeps a
// window's place, size and maximised state while it covers the screen, and
// gives them back when it no longer does.
bool WindowManagerTakesFullScreen(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    Window root = DefaultRootWindow(display);
    auto windowProperty = [display](Window of, Atom name, Window* out) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = XGetWindowProperty(display, of, name, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                        &data) == Success &&
                     type == XA_WINDOW && format == 32 && count == 1;
        if (found) *out = static_cast<Window>(reinterpret_cast<unsigned long*>(data)[0]);
        if (data) XFree(data);
        return found;
    };
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Window manager = None, itself = None;
    if (!windowProperty(root, check, &manager)) return false;
    // A manager that has ended may have left the root's property behind,
    // naming a window that is gone: asking that window is an X error, which
    // must not reach SDL's handler.
    XSync(display, False);
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    bool alive = windowProperty(manager, check, &itself) && itself == manager;
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!alive) return false;

    Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    bool takes = false;
    for (long offset = 0; !takes;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, root, supported, offset, 256, False, XA_ATOM, &type, &format, &count, &after,
                               &data) != Success ||
            type != XA_ATOM || format != 32) {
            if (data) XFree(data);
            break;
        }
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count && !takes; ++i) takes = atoms[i] == fullScreen;
        XFree(data);
        if (after == 0) break;
        offset += long(count);
    }
    return takes;
}

const uint8_t* gIcon = nullptr;
size_t gIconSize = 0;

uint32_t ReadLittleEndian(const uint8_t* at) { return uint32_t(at[0]) | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24; }

// Shrinks one axis of a copy so that it stays inside [0, limit) on both the
// source and the destination side.
bool ClipAxis(long long& dst, long long& src, long long& size, long long srcLimit, long long dstLimit)
{
    if (src < 0) { dst -= src; size += src; src = 0; }
    if (dst < 0) { src -= dst; size += dst; dst = 0; }
    size = std::min({size, srcLimit - src, dstLimit - dst});
    return size > 0;
}

}  // namespace

void SetWindowIcon(const uint8_t* icon, size_t size)
{
    gIcon = icon;
    gIconSize = icon ? size : 0;
}

void SdlWindow::ApplyIcon()
{
    // The whole pictures of the list, each no larger than 512 pixels a side.
    std::vector<long> cardinals;  // Xlib takes 32-bit properties as longs
    const uint8_t* largest = nullptr;
    int largestSize = 0;
    for (size_t at = 0; at + 8 <= gIconSize;) {
        uint32_t width = ReadLittleEndian(gIcon + at), height = ReadLittleEndian(gIcon + at + 4);
        if (width < 1 || height < 1 || width > 512 || height > 512 ||
            uint64_t(width) * height * 4 > gIconSize - at - 8)
            break;
        const uint8_t* pixels = gIcon + at + 8;
        cardinals.push_back(long(width));
        cardinals.push_back(long(height));
        for (uint32_t i = 0; i < width * height; ++i) cardinals.push_back(long(ReadLittleEndian(pixels + 4 * i)));
        if (int(width * height) > largestSize) {
            largestSize = int(width * height);
            largest = gIcon + at;
        }
        at += 8 + size_t(width) * height * 4;
    }
    if (!largest) return;
    // SDL takes one picture, for any kind of display; on X11 the window then
    // gets the whole list, so that each place draws the size it needs.
    int width = int(ReadLittleEndian(largest)), height = int(ReadLittleEndian(largest + 4));
    std::vector<uint32_t> argb(size_t(width) * height);
    for (size_t i = 0; i < argb.size(); ++i) argb[i] = ReadLittleEndian(largest + 8 + 4 * i);
    if (SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), width, height, 32, width * 4,
                                                                   SDL_PIXELFORMAT_ARGB8888)) {
        SDL_SetWindowIcon(window_, picture);
        SDL_FreeSurface(picture);
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    XChangeProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(cardinals.data()), int(cardinals.size()));
    XFlush(display);
}

SdlWindow::SdlWindow(const char* caption, int clientWidth, int clientHeight, TColor color, SdlPresentMode mode,
                     bool fullScreen, int scale, uint32_t repaintEvent)
    : mode_(mode),
      repaintEvent_(repaintEvent),
      width_(clientWidth),
      height_(clientHeight),
      designed_{clientWidth, clientHeight},
      scale_(scale >= 1 ? scale : kScaleFit),
      fullScreen_(fullScreen),
      color_(color)
{
    // The window starts hidden: it is shown by the message loop once the
    // whole start-up has run, already at its final place and size. A window
    // opens at the largest whole multiple of the client that its display's
    // free area holds; the window manager may then make it any size.
    framed_ = !fullScreen_;
    PixelSize size = WindowedSize();
    window_ = SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                               SDL_WINDOW_HIDDEN | (fullScreen_ ? SDL_WINDOW_BORDERLESS : SDL_WINDOW_RESIZABLE));
    if (window_) ApplyIcon();
    if (window_ && !fullScreen_) SDL_SetWindowMinimumSize(window_, std::max(1, width_), std::max(1, height_));
    if (window_ && mode_ == SdlPresentMode::StreamingTexture) {
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) {
            SDL_DestroyWindow(window_);
            window_ = nullptr;
        }
    }
    if (window_ && fullScreen_) ApplyMode();
}

SdlWindow::~SdlWindow()
{
    ReleaseTarget();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

void SdlWindow::SetClientSize(int width, int height)
{
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    if (!window_) return;
    // A full-screen window keeps covering the display around the new
    // client; a window takes the new size.
    if (!fullScreen_) ApplyMode();
    targetStale_ = true;
    if (shown_) EnsureTarget();
}

void SdlWindow::SetBounds(int, int, int width, int height) { SetClientSize(width, height); }

void SdlWindow::ApplyMode()
{
    int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    if (fullScreen_) {
        // Borders can change only outside full screen.
        SDL_SetWindowBordered(window_, SDL_FALSE);
        // Without a window manager nobody would grow the window to the display.
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(display, &bounds) == 0) {
            SDL_SetWindowPosition(window_, bounds.x, bounds.y);
            SDL_SetWindowSize(window_, bounds.w, bounds.h);
        }
        // Full screen asks the window manager to put the window above panels
        // and docks without changing the video mode. The hidden window of the
        // start-up gets it as a property read at mapping, which SDL does not
        // know of.
        if (!shown_ && SetFullScreenState(window_, true, false))
            fullScreenState_ = true;
        else
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        if (fullScreenState_) SetFullScreenState(window_, false, shown_);
        fullScreenState_ = false;
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowBordered(window_, SDL_TRUE);
        framed_ = true;
        SDL_SetWindowResizable(window_, SDL_TRUE);
        SDL_SetWindowMinimumSize(window_, std::max(1, width_), std::max(1, height_));
        // Back from full screen, the window takes the place and size it had.
        if (windowPlace_.w > 0) {
            SDL_SetWindowSize(window_, std::max(windowPlace_.w, width_), std::max(windowPlace_.h, height_));
            // The frame is placed where asked, and the window inside it:
            // the frame's borders as they were are taken off the place.
            SDL_SetWindowPosition(window_, windowPlace_.x - windowBorders_.x, windowPlace_.y - windowBorders_.y);
            // A maximised window is the window manager's to place.
            if (windowMaximised_) SDL_MaximizeWindow(window_);
            return;
        }
        PixelSize size = WindowedSize();
        SDL_SetWindowSize(window_, size.width, size.height);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    }
}

PixelSize SdlWindow::WindowedSize() const
{
    int scale = scale_;
    if (scale == kScaleFit) {
        int display = window_ ? std::max(0, SDL_GetWindowDisplayIndex(window_)) : 0;
        SDL_Rect free{};
        scale = SDL_GetDisplayUsableBounds(display, &free) == 0
                    ? AutoScale(PixelSize{free.w, free.h}, PixelSize{width_, height_})
                    : 1;
    }
    return PixelSize{std::max(1, width_ * scale), std::max(1, height_ * scale)};
}

void SdlWindow::ToggleFullScreen()
{
    if (!window_) return;
    // A framed window under a window manager that knows full screen is
    // handed to it alone, both ways: it gives the window back as it had it,
    // maximised or not, and remembers where an un-maximised window goes.
    // Resizing or moving the window ourselves on the way would count as the
    // window's new place, and leaving full screen through SDL drops the
    // maximised state.
    if (fullScreen_ ? managerFullScreen_ : shown_ && framed_ && WindowManagerTakesFullScreen(window_)) {
        fullScreen_ = !fullScreen_;
        SetFullScreenState(window_, fullScreen_, true);
        managerFullScreen_ = fullScreenState_ = fullScreen_;
        targetStale_ = true;
        EnsureTarget();
        return;
    }
    // The window's place and size, to go back to.
    if (!fullScreen_ && shown_) {
        SDL_GetWindowPosition(window_, &windowPlace_.x, &windowPlace_.y);
        SDL_GetWindowSize(window_, &windowPlace_.w, &windowPlace_.h);
        windowMaximised_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
        int top = 0, left = 0;
        if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) != 0) top = left = 0;
        windowBorders_ = SDL_Point{left, top};
    }
    fullScreen_ = !fullScreen_;
    ApplyMode();
    targetStale_ = true;
    if (shown_) EnsureTarget();
}

void SdlWindow::SetColor(TColor color)
{
    color_ = color;
    // Like a form whose colour changed: everything is painted over in the new
    // colour, and the program is asked to draw its part again.
    if (target_) {
        FillTarget();
        QueueRepaint();
    }
}

void SdlWindow::BringToFront()
{
    if (window_ && shown_) SDL_RaiseWindow(window_);
}

void SdlWindow::Show()
{
    if (!window_) return;
    // The X server's reports of the size and place set while the window was
    // hidden make SDL drop its window surface: take them in now, so the
    // surface made below is the one that lasts (each costs a fill and a copy
    // of the whole window).
    SDL_PumpEvents();
    SDL_ShowWindow(window_);
    shown_ = true;
    SDL_RaiseWindow(window_);
    // Without a window manager nobody hands out the keyboard focus; with one
    // this is what it would do anyway for a newly shown window.
    SDL_SetWindowInputFocus(window_);
    EnsureTarget();
}

void SdlWindow::Close()
{
    if (window_) SDL_HideWindow(window_);
    shown_ = false;
}

ClientPlacement SdlWindow::Placement() const
{
    PixelSize window;
    if (target_)
        window = PixelSize{target_->w, target_->h};
    else if (window_)
        SDL_GetWindowSize(window_, &window.width, &window.height);
    PixelSize client{width_, height_};
    // A whole factor the window has become too small for gives way to the
    // largest that fits.
    int scale = scale_ == kScaleFit ? kScaleFit : std::min(scale_, AutoScale(window, client));
    return PlaceClient(window, client, scale);
}

bool SdlWindow::CopyToWindow(int dstX, int dstY, int width, int height, const PixelBlock& source, int srcX,
                             int srcY, const PaletteColor* palette)
{
    if (width <= 0 || height <= 0 || !source.rows) return false;
    if (source.bitsPerPixel != 8 && source.bitsPerPixel != 24) return false;
    if (source.bitsPerPixel == 8 && !palette) return false;
    if (!EnsureTarget()) return false;
    const SDL_PixelFormat* format = target_->format;
    if (!SupportedTarget(format)) return false;

    // Clipped in client pixels, to the source and to the part of the client
    // the window shows; each of those pixels then covers a whole block.
    ClientPlacement at = Placement();
    long long dx = dstX, dy = dstY, sx = srcX, sy = srcY, w = width, h = height;
    if (!ClipAxis(dx, sx, w, source.width, at.visibleWidth) || !ClipAxis(dy, sy, h, source.height, at.visibleHeight))
        return false;

    if (SDL_MUSTLOCK(target_) && SDL_LockSurface(target_) != 0) return false;
    SDL_Rect screen;
    if (const int s = at.WholeScale()) {
        // The area-weighted path below mixes the palette's colours itself.
        uint32_t lut[256];
        if (source.bitsPerPixel == 8)
            for (int i = 0; i < 256; ++i) lut[i] = MapColor(format, palette[i].r, palette[i].g, palette[i].b);
        screen = SDL_Rect{at.left + int(dx) * s, at.top + int(dy) * s, int(w) * s, int(h) * s};
        BlitScaled(target_, screen.x, screen.y, int(w), int(h), source, int(sx), int(sy), lut, s);
    } else {
        // Each screen pixel the area touches, from the client pixels under
        // it: the seams at its edges read the neighbours outside it.
        if (xSpans_.client != at.client.width || xSpans_.shown != at.shown.width)
            xSpans_ = MakeAxisSpans(at.client.width, at.shown.width);
        if (ySpans_.client != at.client.height || ySpans_.shown != at.shown.height)
            ySpans_ = MakeAxisSpans(at.client.height, at.shown.height);
        screen = BlitAreaWeighted(target_, at.left, at.top, xSpans_, ySpans_, int(dx), int(dy), int(dx + w), int(dy + h),
                                  target_->w - at.left, target_->h - at.top, source, int(sx - dx), int(sy - dy),
                                  palette);
    }
    if (SDL_MUSTLOCK(target_)) SDL_UnlockSurface(target_);
    if (screen.w > 0 && screen.h > 0) PresentRect(screen);
    return true;
}

bool SdlWindow::EnsureTarget()
{
    if (!window_) return false;
    if (mode_ == SdlPresentMode::WindowSurface) {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return false;
        // SDL makes a new surface when the window's size has changed, and the
        // new one may sit at the old one's address: the mark tells a surface
        // already taken on from a new one.
        if (surface == target_ && surface->userdata == this && !targetStale_) return true;
        target_ = surface;  // owned by SDL
        target_->userdata = this;
    } else {
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
        if (target_ && target_->w == w && target_->h == h && !targetStale_) return true;
        if (!target_ || target_->w != w || target_->h != h) {
            ReleaseTarget();
            target_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
            if (!target_ || !texture_) {
                ReleaseTarget();
                return false;
            }
        }
    }
    targetStale_ = false;
    FillTarget();
    QueueRepaint();
    return true;
}

void SdlWindow::ReleaseTarget()
{
    if (mode_ == SdlPresentMode::StreamingTexture) {
        if (texture_) SDL_DestroyTexture(texture_);
        if (target_) SDL_FreeSurface(target_);
    }
    texture_ = nullptr;
    target_ = nullptr;
}

void SdlWindow::FillTarget()
{
    if (!target_ || !SupportedTarget(target_->format)) return;
    uint8_t r = color_ & 0xFF, g = (color_ >> 8) & 0xFF, b = (color_ >> 16) & 0xFF;
    SDL_FillRect(target_, nullptr, MapColor(target_->format, r, g, b));
}

void SdlWindow::PresentRect(const SDL_Rect& rect)
{
    if (mode_ == SdlPresentMode::WindowSurface) {
        if (!PresentOnX11(window_, target_, rect)) SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
        return;
    }
    const uint8_t* at = static_cast<const uint8_t*>(target_->pixels) + static_cast<ptrdiff_t>(rect.y) * target_->pitch +
                        rect.x * 4;
    SDL_UpdateTexture(texture_, &rect, at, target_->pitch);
    // A renderer's back buffer is undefined after a present, so the whole
    // texture goes out every time: that is the price this mode is measured at.
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

void SdlWindow::PresentAll()
{
    if (!target_) return;
    PresentRect(SDL_Rect{0, 0, target_->w, target_->h});
}

void SdlWindow::QueueRepaint()
{
    if (repaintQueued_) return;
    SDL_Event event{};
    event.type = repaintEvent_;
    event.user.windowID = window_ ? SDL_GetWindowID(window_) : 0;
    if (SDL_PushEvent(&event) == 1) repaintQueued_ = true;
}

void SdlWindow::HandleRepaint()
{
    repaintQueued_ = false;
    if (!EnsureTarget()) return;
    PresentAll();
    if (events_) events_->Paint();
}

void SdlWindow::HandleEvent(const SDL_Event& event)
{
    switch (event.type) {
        case SDL_WINDOWEVENT: HandleWindowEvent(event.window); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: HandleKey(event.key); break;
        case SDL_MOUSEMOTION:
            if (events_) {
                ClientPlacement at = Placement();
                events_->MouseMove(ShiftFromSdlMods(SDL_GetModState()) | ShiftFromSdlButtons(event.motion.state),
                                   at.ClientX(event.motion.x), at.ClientY(event.motion.y));
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: HandleButton(event.button); break;
        default: break;
    }
}

void SdlWindow::HandleWindowEvent(const SDL_WindowEvent& event)
{
    switch (event.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The window surface is remade at the new size on next use. Sizes
            // set while the window was hidden report here only after it is
            // shown, when the surface has already been made at that size.
            EnsureTarget();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // The target still holds the margin and the last copies: put it
            // back on screen, then let the program redraw its part.
            if (!EnsureTarget()) break;
            PresentAll();
            if (events_) events_->Paint();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            if (events_) events_->CloseRequested();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // An Alt held back when another program took the keyboard
            // (Alt+Tab) was never meant for the game.
            altEnter_.Reset();
            break;
        default: break;
    }
}

void SdlWindow::HandleKey(const SDL_KeyboardEvent& key)
{
    uint16_t vk = VirtualKeyFromSdl(key.keysym.sym, key.keysym.scancode);
    if (vk == 0) return;
    // Auto-repeat arrives as further key-downs, as the game expects.
    AltEnterFilter::Result seen =
        altEnter_.Feed(vk, ShiftFromSdlMods(key.keysym.mod), key.type == SDL_KEYDOWN, key.repeat != 0);
    if (seen.toggle) ToggleFullScreen();
    for (int i = 0; i < seen.count && events_; ++i) {
        uint16_t code = seen.keys[i].vk;
        if (seen.keys[i].down)
            events_->KeyDown(code, seen.keys[i].shift);
        else
            events_->KeyUp(code, seen.keys[i].shift);
    }
}

void SdlWindow::HandleButton(const SDL_MouseButtonEvent& button)
{
    if (!events_) return;
    TMouseButton which;
    switch (button.button) {
        case SDL_BUTTON_LEFT: which = mbLeft; break;
        case SDL_BUTTON_RIGHT: which = mbRight; break;
        case SDL_BUTTON_MIDDLE: which = mbMiddle; break;
        default: return;
    }
    // As in the VCL, a press's state holds the pressed button and a
    // release's no longer does. SDL's current mask may already be ahead of a
    // queued event, so the buttons are followed event by event.
    uint32_t mask = SDL_BUTTON(button.button);
    if (button.type == SDL_MOUSEBUTTONDOWN)
        buttons_ |= mask;
    else
        buttons_ &= ~mask;
    TShiftState shift = ShiftFromSdlMods(SDL_GetModState()) | ShiftFromSdlButtons(buttons_);
    ClientPlacement at = Placement();
    int x = at.ClientX(button.x), y = at.ClientY(button.y);
    if (button.type == SDL_MOUSEBUTTONDOWN) {
        if (button.clicks >= 2) shift |= ssDouble;
        events_->MouseDown(which, shift, x, y);
    } else {
        events_->MouseUp(which, shift, x, y);
    }
}

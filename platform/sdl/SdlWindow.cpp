#include "platform/sdl/SdlWindow.h"

#include <algorithm>
#include <cstring>

#include "platform/sdl/SdlInput.h"

#include <SDL_syswm.h>

namespace {

// Marks a window that is not mapped yet as full screen the way the window
// manager reads it when the window is mapped: the _NET_WM_STATE property
// holding _NET_WM_STATE_FULLSCREEN. SDL's own request, made once the window
// is shown, waits up to 100 ms for the window to move and change size, which
// a window that already covers the screen never does. False when the window
// is not an X11 one.
bool SetFullScreenStateBeforeMapping(SDL_Window* window, bool on)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    if (on)
        XChangeProperty(display, info.info.x11.window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&fullScreen), 1);
    else
        XDeleteProperty(display, info.info.x11.window, state);
    XFlush(display);
    return true;
}

// Pixel value of an RGB colour in a packed surface format. Enough for every
// format a window surface can have (16, 24 and 32 bits); indexed formats are
// refused before this is reached.
uint32_t MapColor(const SDL_PixelFormat* f, uint8_t r, uint8_t g, uint8_t b)
{
    return (uint32_t(r >> f->Rloss) << f->Rshift) | (uint32_t(g >> f->Gloss) << f->Gshift) |
           (uint32_t(b >> f->Bloss) << f->Bshift) | f->Amask;
}

bool SupportedTarget(const SDL_PixelFormat* f)
{
    return !SDL_ISPIXELFORMAT_INDEXED(f->format) && f->BytesPerPixel >= 2 && f->BytesPerPixel <= 4;
}

template <int Bytes>
inline void Store(uint8_t* at, uint32_t value)
{
    if constexpr (Bytes == 4) {
        std::memcpy(at, &value, 4);
    } else if constexpr (Bytes == 2) {
        uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(at, &v, 2);
    } else {
        at[0] = static_cast<uint8_t>(value);
        at[1] = static_cast<uint8_t>(value >> 8);
        at[2] = static_cast<uint8_t>(value >> 16);
    }
}

// A copy already clipped to both the source block and the target.
struct Copy {
    int dstX, dstY, width, height, srcX, srcY;
};

template <int Bytes>
void ConvertRows(const Copy& c, const PixelBlock& source, const uint32_t* lut, const SDL_PixelFormat* f,
                 uint8_t* pixels, int pitch)
{
    for (int row = 0; row < c.height; ++row) {
        const uint8_t* in = source.rows + source.stride * static_cast<ptrdiff_t>(c.srcY + row);
        uint8_t* out = pixels + static_cast<ptrdiff_t>(pitch) * (c.dstY + row) + c.dstX * Bytes;
        if (source.bitsPerPixel == 8) {
            in += c.srcX;
            for (int col = 0; col < c.width; ++col) Store<Bytes>(out + col * Bytes, lut[in[col]]);
        } else {
            in += static_cast<ptrdiff_t>(c.srcX) * 3;
            for (int col = 0; col < c.width; ++col, in += 3)
                Store<Bytes>(out + col * Bytes, MapColor(f, in[2], in[1], in[0]));
        }
    }
}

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

SdlWindow::SdlWindow(const char* caption, int clientWidth, int clientHeight, TColor color, SdlPresentMode mode,
                     uint32_t repaintEvent)
    : mode_(mode), repaintEvent_(repaintEvent), width_(clientWidth), height_(clientHeight), color_(color)
{
    // The window starts hidden: it is shown by the message loop once the
    // whole start-up has run, already at its final place and size.
    window_ = SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, clientWidth),
                               std::max(1, clientHeight), SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (window_ && mode_ == SdlPresentMode::StreamingTexture) {
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) {
            SDL_DestroyWindow(window_);
            window_ = nullptr;
        }
    }
}

SdlWindow::~SdlWindow()
{
    ReleaseTarget();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

void SdlWindow::SetClientSize(int width, int height)
{
    width_ = width;
    height_ = height;
    if (!window_) return;
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, std::max(1, width), std::max(1, height));
}

void SdlWindow::SetBounds(int left, int top, int width, int height)
{
    width_ = width;
    height_ = height;
    if (!window_) return;
    int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    SDL_Rect screen{};
    bool coversScreen = SDL_GetDisplayBounds(display, &screen) == 0 && screen.x == left && screen.y == top &&
                        screen.w == width && screen.h == height;
    if (!coversScreen) {
        if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) SDL_SetWindowFullscreen(window_, 0);
        if (fullScreenState_) SetFullScreenStateBeforeMapping(window_, false);
        fullScreenState_ = false;
    }
    SDL_SetWindowPosition(window_, left, top);
    SDL_SetWindowSize(window_, std::max(1, width), std::max(1, height));
    // Full screen asks the window manager to put the window above panels and
    // docks without changing the video mode. Start-up sets it on the hidden
    // window, where X11 lets it be a property read at mapping.
    if (coversScreen && !shown_ && SetFullScreenStateBeforeMapping(window_, true))
        fullScreenState_ = true;
    else if (coversScreen)
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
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

bool SdlWindow::CopyToWindow(int dstX, int dstY, int width, int height, const PixelBlock& source, int srcX,
                             int srcY, const PaletteColor* palette)
{
    if (width <= 0 || height <= 0 || !source.rows) return false;
    if (source.bitsPerPixel != 8 && source.bitsPerPixel != 24) return false;
    if (source.bitsPerPixel == 8 && !palette) return false;
    if (!EnsureTarget()) return false;
    const SDL_PixelFormat* format = target_->format;
    if (!SupportedTarget(format)) return false;

    // Client pixels are target pixels one to one; the clipping below is the
    // whole of the window-to-screen mapping.
    long long dx = dstX, dy = dstY, sx = srcX, sy = srcY, w = width, h = height;
    if (!ClipAxis(dx, sx, w, source.width, target_->w) || !ClipAxis(dy, sy, h, source.height, target_->h))
        return false;
    Copy copy{int(dx), int(dy), int(w), int(h), int(sx), int(sy)};

    uint32_t lut[256];
    if (source.bitsPerPixel == 8)
        for (int i = 0; i < 256; ++i) lut[i] = MapColor(format, palette[i].r, palette[i].g, palette[i].b);

    if (SDL_MUSTLOCK(target_) && SDL_LockSurface(target_) != 0) return false;
    uint8_t* pixels = static_cast<uint8_t*>(target_->pixels);
    switch (format->BytesPerPixel) {
        case 2: ConvertRows<2>(copy, source, lut, format, pixels, target_->pitch); break;
        case 3: ConvertRows<3>(copy, source, lut, format, pixels, target_->pitch); break;
        default: ConvertRows<4>(copy, source, lut, format, pixels, target_->pitch); break;
    }
    if (SDL_MUSTLOCK(target_)) SDL_UnlockSurface(target_);
    PresentRect(SDL_Rect{copy.dstX, copy.dstY, copy.width, copy.height});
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
        if (surface == target_ && surface->userdata == this) return true;
        target_ = surface;  // owned by SDL
        target_->userdata = this;
    } else {
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
        if (target_ && target_->w == w && target_->h == h) return true;
        ReleaseTarget();
        target_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!target_ || !texture_) {
            ReleaseTarget();
            return false;
        }
    }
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
        SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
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
            if (events_)
                events_->MouseMove(ShiftFromSdlMods(SDL_GetModState()) | ShiftFromSdlButtons(event.motion.state),
                                   event.motion.x, event.motion.y);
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
        default: break;
    }
}

void SdlWindow::HandleKey(const SDL_KeyboardEvent& key)
{
    if (!events_) return;
    uint16_t vk = VirtualKeyFromSdl(key.keysym.sym, key.keysym.scancode);
    if (vk == 0) return;
    // Auto-repeat arrives as further key-downs, as the game expects.
    TShiftState shift = ShiftFromSdlMods(key.keysym.mod);
    if (key.type == SDL_KEYDOWN)
        events_->KeyDown(vk, shift);
    else
        events_->KeyUp(vk, shift);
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
    if (button.type == SDL_MOUSEBUTTONDOWN) {
        if (button.clicks >= 2) shift |= ssDouble;
        events_->MouseDown(which, shift, button.x, button.y);
    } else {
        events_->MouseUp(which, shift, button.x, button.y);
    }
}

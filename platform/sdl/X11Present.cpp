#include "platform/sdl/X11Present.h"

#include <SDL_syswm.h>

namespace {

// What a put needs of the window, looked up again when SDL's window stands on
// another X window (a window made anew after a mode change).
struct X11Target {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    bool usable = false;
};

X11Target gTarget;

bool Bind(Display* display, Window window)
{
    if (gTarget.display == display && gTarget.window == window) return gTarget.usable;
    if (gTarget.gc && gTarget.display == display) XFreeGC(display, gTarget.gc);
    gTarget = X11Target{};
    gTarget.display = display;
    gTarget.window = window;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    XGCValues values{};
    values.graphics_exposures = False;  // no NoExpose event after each put
    gTarget.gc = XCreateGC(display, window, GCGraphicsExposures, &values);
    gTarget.visual = attributes.visual;
    gTarget.depth = attributes.depth;
    gTarget.usable = gTarget.gc != nullptr && gTarget.visual != nullptr;
    return gTarget.usable;
}

}  // namespace

bool PresentOnX11(SDL_Window* window, SDL_Surface* surface, const SDL_Rect& rect)
{
    if (!window || !surface || !surface->pixels || surface->format->BytesPerPixel != 4) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    if (!Bind(display, info.info.x11.window)) return false;
    // SDL made the surface in the window visual's layout; only the usual
    // 24-bit true-colour one, 32 bits a pixel, is put here.
    const SDL_PixelFormat* format = surface->format;
    if (gTarget.depth != 24 || format->Rmask != gTarget.visual->red_mask || format->Gmask != gTarget.visual->green_mask ||
        format->Bmask != gTarget.visual->blue_mask)
        return false;
    XImage image{};
    image.width = surface->w;
    image.height = surface->h;
    image.xoffset = 0;
    image.format = ZPixmap;
    image.data = static_cast<char*>(surface->pixels);
    image.byte_order = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;  // the surface's, not the server's
    image.bitmap_unit = 32;
    image.bitmap_bit_order = image.byte_order;
    image.bitmap_pad = 32;
    image.depth = gTarget.depth;
    image.bytes_per_line = surface->pitch;
    image.bits_per_pixel = 32;
    image.red_mask = format->Rmask;
    image.green_mask = format->Gmask;
    image.blue_mask = format->Bmask;
    if (!XInitImage(&image)) return false;
    SDL_Rect whole{0, 0, surface->w, surface->h}, part{};
    if (!SDL_IntersectRect(&rect, &whole, &part)) return true;
    // Not flushed here: the message loop flushes once a step has put all
    // its rectangles, before it sleeps.
    XPutImage(display, gTarget.window, gTarget.gc, &image, part.x, part.y, part.x, part.y,
              static_cast<unsigned>(part.w), static_cast<unsigned>(part.h));
    return true;
}

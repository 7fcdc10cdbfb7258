#include "platform/sdl/X11Present.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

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

// A shared-memory image of the surface's size, which the X server reads
// itself: a put is then a request of a few bytes, not the pixels, so the
// puts of a whole step leave in one short write when the loop flushes.
struct SharedImage {
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool tried = false;  // for this size; a display that cannot share is not asked again
};

X11Target gTarget;
SharedImage gShared;
bool gNoSharing = false;
bool gAttachFailed = false;

int NoteAttachError(Display*, XErrorEvent*)
{
    gAttachFailed = true;
    return 0;
}

void DropSharedImage()
{
    if (gShared.image) {
        // The server detaches after the puts before it; the segment goes
        // once both sides have let go (it was marked for removal).
        XShmDetach(gTarget.display, &gShared.segment);
        shmdt(gShared.segment.shmaddr);
        gShared.image->data = nullptr;
        XDestroyImage(gShared.image);
    }
    gShared = SharedImage{};
}

// Only a server on this machine can share memory with the program.
bool LocalDisplay(Display* display)
{
    const char* name = DisplayString(display);
    return name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

bool MakeSharedImage(int width, int height)
{
    gShared.tried = true;
    Display* display = gTarget.display;
    if (gNoSharing || !LocalDisplay(display) || !XShmQueryExtension(display)) {
        gNoSharing = true;
        return false;
    }
    XImage* image = XShmCreateImage(display, gTarget.visual, static_cast<unsigned>(gTarget.depth), ZPixmap, nullptr,
                                    &gShared.segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) return false;
    if (image->bits_per_pixel != 32) {
        XDestroyImage(image);
        return false;
    }
    gShared.segment.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height), IPC_CREAT | 0600);
    if (gShared.segment.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    gShared.segment.shmaddr = static_cast<char*>(shmat(gShared.segment.shmid, nullptr, 0));
    if (gShared.segment.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(gShared.segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return false;
    }
    image->data = gShared.segment.shmaddr;
    gShared.segment.readOnly = False;
    // A server that refuses the segment answers with an error, which must
    // not end the program: it is caught here, and the plain puts are used.
    XSync(display, False);
    gAttachFailed = false;
    XErrorHandler previous = XSetErrorHandler(&NoteAttachError);
    const bool attached = XShmAttach(display, &gShared.segment) && (XSync(display, False), !gAttachFailed);
    XSetErrorHandler(previous);
    shmctl(gShared.segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(gShared.segment.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        gShared.segment = XShmSegmentInfo{};
        gNoSharing = true;
        return false;
    }
    gShared.image = image;
    return true;
}

bool Bind(Display* display, Window window)
{
    if (gTarget.display == display && gTarget.window == window) return gTarget.usable;
    DropSharedImage();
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

// Copies the part into the shared image and has the server put it.
bool PutShared(const SDL_Surface* surface, const SDL_Rect& part)
{
    if (gShared.image && (gShared.image->width != surface->w || gShared.image->height != surface->h))
        DropSharedImage();
    if (!gShared.image && (gShared.tried || !MakeSharedImage(surface->w, surface->h))) return false;
    XImage* image = gShared.image;
    const size_t rowBytes = static_cast<size_t>(part.w) * 4;
    for (int y = part.y; y < part.y + part.h; ++y)
        std::memcpy(image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line + part.x * 4,
                    static_cast<const char*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch +
                        part.x * 4,
                    rowBytes);
    // No completion event is asked for and none is waited for: the server
    // reads the rows before any later request of this program, and the next
    // copy into them is a step away and newer anyway.
    return XShmPutImage(gTarget.display, gTarget.window, gTarget.gc, image, part.x, part.y, part.x, part.y,
                        static_cast<unsigned>(part.w), static_cast<unsigned>(part.h), False) != 0;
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
    SDL_Rect whole{0, 0, surface->w, surface->h}, part{};
    if (!SDL_IntersectRect(&rect, &whole, &part)) return true;
    // Not flushed here: the message loop flushes once a step has put all
    // its rectangles, before it sleeps.
    if (PutShared(surface, part)) return true;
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
    XPutImage(display, gTarget.window, gTarget.gc, &image, part.x, part.y, part.x, part.y,
              static_cast<unsigned>(part.w), static_cast<unsigned>(part.h));
    return true;
}

/* lily_wmclose <window-id>: asks an X window to close the way a window
 * manager's close button does, with a WM_DELETE_WINDOW client message.
 * (xdotool windowclose destroys the window instead, which no program can
 * answer politely.) Exits 0 when the message was sent, 1 otherwise. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

static int failed;

static int NoteError(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    failed = 1;
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: lily_wmclose <window-id>\n");
        return 2;
    }
    char* end = NULL;
    unsigned long id = strtoul(argv[1], &end, 0);
    if (!end || *end || id == 0) {
        fprintf(stderr, "lily_wmclose: not a window id: %s\n", argv[1]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "lily_wmclose: cannot open display\n");
        return 1;
    }
    XSetErrorHandler(NoteError);
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);

    /* Only a window that takes part in WM_DELETE_WINDOW may be sent it. */
    Atom* offered = NULL;
    int count = 0, takesPart = 0;
    if (XGetWMProtocols(display, (Window)id, &offered, &count)) {
        for (int i = 0; i < count; ++i)
            if (offered[i] == deleteWindow) takesPart = 1;
        XFree(offered);
    }
    if (!takesPart || failed) {
        fprintf(stderr, "lily_wmclose: window 0x%lx does not accept WM_DELETE_WINDOW\n", id);
        XCloseDisplay(display);
        return 1;
    }

    XEvent event = {0};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window)id;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)deleteWindow;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, (Window)id, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    if (failed) {
        fprintf(stderr, "lily_wmclose: sending to window 0x%lx failed\n", id);
        return 1;
    }
    return 0;
}

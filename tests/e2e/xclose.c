/* xclose: asks a window to close the way a window manager's close button does, by sending it a
 * WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. Depends on Xlib alone.
 *   xclose -id WINDOW    (decimal or 0x hexadecimal, as xdotool and xwininfo print it)
 *   xclose -name TITLE   (exact _NET_WM_NAME or WM_NAME; it must name exactly one window)
 * Exit code 0: sent; 1: no such window, several, or one that does not take the request; 2: usage. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Whether property Property of Win holds exactly the bytes of Name, whatever its type. */
static int PropertyIs(Display* Dpy, Window Win, Atom Property, const char* Name) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* value = NULL;
    int same = 0;
    if (XGetWindowProperty(Dpy, Win, Property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &after, &value) == Success &&
        value && format == 8)
        same = count == strlen(Name) && memcmp(value, Name, count) == 0;
    if (value) XFree(value);
    return same;
}

/* Counts the windows from Top down named Name (window managers reparent, so the whole tree is
 * searched) and keeps the first in *Found. */
static int FindByName(Display* Dpy, Window Top, Atom NetWmName, const char* Name, Window* Found) {
    int matches = 0;
    if (PropertyIs(Dpy, Top, NetWmName, Name) || PropertyIs(Dpy, Top, XA_WM_NAME, Name)) {
        if (!*Found) *Found = Top;
        ++matches;
    }
    Window root, parent, *children = NULL;
    unsigned int count = 0;
    if (XQueryTree(Dpy, Top, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i)
            matches += FindByName(Dpy, children[i], NetWmName, Name, Found);
        if (children) XFree(children);
    }
    return matches;
}

/* Windows come and go while the tree is searched; one that went reads as unnamed. */
static int IgnoreError(Display* Dpy, XErrorEvent* Error) {
    (void)Dpy;
    (void)Error;
    return 0;
}

static int Usage(void) {
    fprintf(stderr, "usage: xclose -id WINDOW | -name TITLE\n");
    return 2;
}

int main(int argc, char** argv) {
    if (argc != 3 || (strcmp(argv[1], "-id") != 0 && strcmp(argv[1], "-name") != 0)) return Usage();

    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "xclose: cannot open display \"%s\"\n", XDisplayName(NULL));
        return 1;
    }
    Window window = 0;
    if (strcmp(argv[1], "-id") == 0) {
        char* end = NULL;
        errno = 0;
        unsigned long id = strtoul(argv[2], &end, 0);
        if (errno || end == argv[2] || *end || id == 0) return Usage();
        window = (Window)id;
    } else {
        XSetErrorHandler(IgnoreError);
        int matches = FindByName(display, DefaultRootWindow(display),
                                 XInternAtom(display, "_NET_WM_NAME", False), argv[2], &window);
        XSync(display, False);
        XSetErrorHandler(NULL);
        if (matches != 1) {
            fprintf(stderr, "xclose: %d windows are named \"%s\"; expected one\n", matches, argv[2]);
            XCloseDisplay(display);
            return 1;
        }
    }

    /* A window that does not list WM_DELETE_WINDOW would be killed by a window manager, not asked. */
    Atom wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Atom* protocols = NULL;
    int count = 0, takesDelete = 0;
    if (XGetWMProtocols(display, window, &protocols, &count)) {
        for (int i = 0; i < count; ++i)
            takesDelete |= protocols[i] == wmDeleteWindow;
        XFree(protocols);
    }
    if (!takesDelete) {
        fprintf(stderr, "xclose: window 0x%lx does not take WM_DELETE_WINDOW\n", (unsigned long)window);
        XCloseDisplay(display);
        return 1;
    }

    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = wmProtocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)wmDeleteWindow;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    /* The request must reach the server before the connection closes. */
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

/*
 * Finds the top-level windows that one process has on an X display and asks one of them to close.
 * A caller opens a display, gathers the closable windows of a process id, picks the largest and
 * sends it the close request, passing the display handle back in each time; nothing is kept
 * between calls. Outside, the handle is an opaque type, turned into Xlib's Display by one cast
 * helper.
 */
#include "XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace XWindows {

namespace {

Display *Of(TDisplay *ADisplay)
{
    return reinterpret_cast<Display *>(ADisplay);
}

} // namespace

TDisplay *OpenDisplay(const std::string &AName)
{
    return reinterpret_cast<TDisplay *>(XOpenDisplay(AName.c_str()));
}

void CloseDisplay(TDisplay *ADisplay)
{
    if (ADisplay)
        XCloseDisplay(Of(ADisplay));
}

std::vector<unsigned long> ClosableWindowsOf(TDisplay *ADisplay, long long APid)
{
    Display *display = Of(ADisplay);
    std::vector<unsigned long> found;
    // With False as the last argument the server creates a missing atom, so neither value is None
    // and the comparisons below compare real names.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // IsViewable also rules out a window that is mapped under an unmapped ancestor.
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        // A window without the property still answers Success, with no items, so the value is
        // checked on its own below.
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) != Success)
            continue;
        // Xlib hands out format 32 items as C longs, 8 bytes each on 64-bit Unix, hence the read
        // through unsigned long.
        const bool ours = data != nullptr && items == 1 && format == 32 &&
                          *reinterpret_cast<unsigned long *>(data) == static_cast<unsigned long>(APid);
        if (data)
            XFree(data);
        Atom *protocols = nullptr;
        int protocolCount = 0;
        bool closable = false;
        if (ours && XGetWMProtocols(display, children[i], &protocols, &protocolCount)) {
            for (int p = 0; p < protocolCount; ++p)
                closable = closable || protocols[p] == deleteAtom;
            XFree(protocols);
        }
        if (closable)
            found.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return found;
}

unsigned long LargestOf(TDisplay *ADisplay, const std::vector<unsigned long> &AWindows)
{
    unsigned long largest = 0;
    // Below any real area, so even a window of area 0 beats "none"; of two equal areas the first
    // one stays.
    long long area = -1;
    for (const unsigned long window : AWindows) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(Of(ADisplay), window, &attributes) &&
            static_cast<long long>(attributes.width) * attributes.height > area) {
            area = static_cast<long long>(attributes.width) * attributes.height;
            largest = window;
        }
    }
    return largest;
}

void SendDeleteWindow(TDisplay *ADisplay, unsigned long AWindow)
{
    Display *display = Of(ADisplay);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = AWindow;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, AWindow, False, NoEventMask, &event);
    // XSendEvent only queues the event; without the flush it could sit in the buffer while the
    // caller waits for the program to end.
    XFlush(display);
}

} // namespace XWindows

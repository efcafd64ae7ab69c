// Built outside the folder's unity sources: Xlib's macros (None, Status, Bool, ...) must not reach
// the other files.
#include "system/DisplayAccessibilityBus.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace korvel::ecs {

namespace {

int ignoreDisplayError(Display*, XErrorEvent*)
{
    return 0;
}

}  // namespace

std::string displayAccessibilityBus()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    // An error on this connection is no reason to end the host, as Xlib's default handler would.
    const XErrorHandler previous = XSetErrorHandler(ignoreDisplayError);
    std::string address;
    const Atom name = XInternAtom(display, "AT_SPI_BUS", True);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    // As much of it as the bridge reads.
    if (name != None &&
        XGetWindowProperty(display, DefaultRootWindow(display), name, 0, 128, False, XA_STRING, &type, &format, &items,
                           &left, &data) == Success &&
        data && type == XA_STRING && format == 8)
        address.assign(reinterpret_cast<const char*>(data), items);
    if (data)
        XFree(data);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return address;
}

}  // namespace korvel::ecs

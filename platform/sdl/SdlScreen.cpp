// The screen as the X server has it now (see SdlScreen.h). Kept apart from
// the display's code because the X11 headers define names (None, Status,
// Window) that other code of the layer uses.
#include "platform/sdl/SdlScreen.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#endif

namespace plat::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// The XRandR events' first type on the watched connection (-1 before), and
// its name of the window manager's work area.
int g_randrEvents = -1;
Atom g_workArea = 0;

bool XDisplayOf(SDL_Window* window, ::Display*& display) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    return display != nullptr;
}

long Overlap(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect both;
    return SDL_IntersectRect(&a, &b, &both) ? static_cast<long>(both.w) * both.h : 0;
}

// The monitor the window overlaps most, where the server names monitors.
bool MonitorOf(::Display* display, ::Window root, const SDL_Rect& place, SDL_Rect& bounds) {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
        (major == 1 && minor < 5))
        return false;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
    if (!monitors) return false;
    int best = -1;
    long bestOverlap = 0;
    for (int i = 0; i < count; ++i) {
        const SDL_Rect m{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
        const long overlap = Overlap(m, place);
        if (best < 0 || overlap > bestOverlap || (overlap == bestOverlap && monitors[i].primary)) {
            best = i;
            bestOverlap = overlap;
        }
    }
    if (best >= 0) bounds = {monitors[best].x, monitors[best].y, monitors[best].width, monitors[best].height};
    XRRFreeMonitors(monitors);
    return best >= 0 && bounds.w > 0 && bounds.h > 0;
}

// The window manager's work area on the root window, where it sets one.
bool WorkArea(::Display* display, ::Window root, SDL_Rect& area) {
    const Atom workArea = XInternAtom(display, "_NET_WORKAREA", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    bool ok = XGetWindowProperty(display, root, workArea, 0, 4, False, XA_CARDINAL, &type, &format, &items, &left,
                                 &data) == Success &&
              type == XA_CARDINAL && format == 32 && items >= 4;
    if (ok) {
        // Format 32 arrives as longs, whatever their width.
        const long* v = reinterpret_cast<const long*>(data);
        area = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
    }
    if (data) XFree(data);
    return ok;
}

}  // namespace
#endif

bool ScreenOf(SDL_Window* window, const SDL_Rect& place, Screen& screen) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* display = nullptr;
    if (!XDisplayOf(window, display)) return false;
    const ::Window root = DefaultRootWindow(display);
    SDL_Rect bounds{};
    if (!MonitorOf(display, root, place, bounds)) {
        ::Window r = 0;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        if (!XGetGeometry(display, root, &r, &x, &y, &w, &h, &border, &depth)) return false;
        bounds = {0, 0, static_cast<int>(w), static_cast<int>(h)};
    }
    screen.bounds = bounds;
    screen.usable = bounds;
    SDL_Rect area, both;
    if (WorkArea(display, root, area) && SDL_IntersectRect(&bounds, &area, &both)) screen.usable = both;
    return true;
#else
    (void)window;
    (void)place;
    (void)screen;
    return false;
#endif
}

bool WatchScreen(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* display = nullptr;
    if (!XDisplayOf(window, display)) return false;
    const ::Window root = DefaultRootWindow(display);
    // The masks the connection selected on the root already (SDL's) stay.
    // A window manager sets its work area again after the screen changed.
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, root, &a)) return false;
    const long mask = StructureNotifyMask | PropertyChangeMask;
    if ((a.your_event_mask & mask) != mask) XSelectInput(display, root, a.your_event_mask | mask);
    g_workArea = XInternAtom(display, "_NET_WORKAREA", False);
    int errorBase = 0;
    if (!XRRQueryExtension(display, &g_randrEvents, &errorBase)) g_randrEvents = -1;
    return true;
#else
    (void)window;
    return false;
#endif
}

bool IsScreenChange(const SDL_SysWMmsg& msg) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (msg.subsystem != SDL_SYSWM_X11) return false;
    const XEvent& ev = msg.msg.x11.event;
    if (ev.type == ConfigureNotify) return ev.xconfigure.window == DefaultRootWindow(ev.xconfigure.display);
    if (ev.type == PropertyNotify)
        return g_workArea != 0 && ev.xproperty.atom == g_workArea &&
               ev.xproperty.window == DefaultRootWindow(ev.xproperty.display);
    return g_randrEvents >= 0 && ev.type >= g_randrEvents && ev.type < g_randrEvents + RRNumberEvents;
#else
    (void)msg;
    return false;
#endif
}

}  // namespace plat::sdl

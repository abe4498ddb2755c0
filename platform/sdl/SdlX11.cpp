// The X11 side of the SDL window: what SDL's own calls cannot tell or do.
// Kept apart because the X11 headers define names (None, Status, Window)
// that other code of the layer uses.
#include "platform/sdl/SdlWindows.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace plat::sdl {

void CoverScreenIfUnmanaged(SDL_Window* window, const SDL_Rect& screen) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    ::Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    // A window manager is the one client that redirects the root window's
    // structure requests; while one runs, it answers the full-screen request.
    XWindowAttributes root{};
    if (!XGetWindowAttributes(display, DefaultRootWindow(display), &root)) return;
    if (root.all_event_masks & SubstructureRedirectMask) return;
    // Without one nobody does: the window would keep its windowed size while
    // SDL draws for the screen's. It takes the whole screen itself.
    XMoveResizeWindow(display, xwindow, screen.x, screen.y, static_cast<unsigned>(screen.w),
                      static_cast<unsigned>(screen.h));
    XRaiseWindow(display, xwindow);
    XSync(display, False);
#else
    (void)window;
    (void)screen;
#endif
}

}  // namespace plat::sdl

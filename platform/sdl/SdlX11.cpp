// The X11 side of the SDL window: what SDL's own calls cannot tell or do.
// Kept apart because the X11 headers define names (None, Status, Window)
// that other code of the layer uses.
#include "platform/sdl/SdlWindows.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

int g_readErrors = 0;
int CountError(::Display*, XErrorEvent*) {
    ++g_readErrors;
    return 0;
}

// One channel of an image pixel by its mask, widened to 8 bits.
unsigned Channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long top = mask >> shift;
    return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / top);
}

}  // namespace
#endif

bool ReadWindowPicture(SDL_Window* window, Surface& out) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    ::Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    XSync(display, False);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, xwindow, &a) || a.map_state != IsViewable) return false;
    // A part off the screen is an error of the request, not of the program.
    g_readErrors = 0;
    auto* previous = XSetErrorHandler(CountError);
    XImage* image = XGetImage(display, xwindow, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                              AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!image) return false;
    bool ok = g_readErrors == 0 && out.Create(a.width, a.height, PixelFormat::Xrgb8888);
    for (int y = 0; ok && y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            out.SetPixel(x, y, Rgb(Channel(p, image->red_mask), Channel(p, image->green_mask), Channel(p, image->blue_mask)));
        }
    XDestroyImage(image);
    return ok;
#else
    (void)window;
    (void)out;
    return false;
#endif
}

}  // namespace plat::sdl

// The X11 side of the SDL window: what SDL's own calls cannot tell or do.
// Kept apart because the X11 headers define names (None, Status, Window)
// that other code of the layer uses.
#include "platform/sdl/SdlWindows.h"

#include <SDL_syswm.h>

#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace plat::sdl {

namespace {

// One channel of a stored pixel by its mask, as the nearest 8-bit value
// (a 10-bit channel widened from 8 bits reads back as those 8 bits).
unsigned Channel(u32 pixel, u32 mask) {
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const u32 top = mask >> shift;
    return static_cast<unsigned>((((pixel & mask) >> shift) * 255 + top / 2) / top);
}

}  // namespace

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

int g_readErrors = 0;
int CountError(::Display*, XErrorEvent*) {
    ++g_readErrors;
    return 0;
}

// An image of ours holds its pixels in this processor's order, whatever
// order the server wants (X's images say which order they hold).
bool SetHostOrder(XImage* image) {
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    return XInitImage(image) != 0;
}

// The X window of an SDL window, with its connection; false for a window of
// another window system.
bool XWindowOf(SDL_Window* window, ::Display*& display, ::Window& xwindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    xwindow = info.info.x11.window;
    return true;
}

}  // namespace
#endif

void CoverScreenIfUnmanaged(SDL_Window* window, const SDL_Rect& screen) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* display = nullptr;
    ::Window xwindow = 0;
    if (!XWindowOf(window, display, xwindow)) return;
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

bool ReadWindowPixels(SDL_Window* window, std::vector<u32>& pixels, Size& size, DisplayMode& layout) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* display = nullptr;
    ::Window xwindow = 0;
    if (!XWindowOf(window, display, xwindow)) return false;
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
    const bool ok = g_readErrors == 0;
    size = {image->width, image->height};
    layout = {image->bits_per_pixel, static_cast<u32>(image->red_mask), static_cast<u32>(image->green_mask),
              static_cast<u32>(image->blue_mask)};
    pixels.resize(ok ? static_cast<std::size_t>(image->width) * image->height : 0);
    for (int y = 0; ok && y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            pixels[static_cast<std::size_t>(y) * image->width + x] = static_cast<u32>(XGetPixel(image, x, y));
    XDestroyImage(image);
    return ok;
#else
    (void)window;
    (void)pixels;
    (void)size;
    (void)layout;
    return false;
#endif
}

bool ReadWindowPicture(SDL_Window* window, Surface& out) {
    std::vector<u32> pixels;
    Size size;
    DisplayMode layout;
    if (!ReadWindowPixels(window, pixels, size, layout) || !out.Create(size.cx, size.cy, PixelFormat::Xrgb8888))
        return false;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x) {
            const u32 p = pixels[static_cast<std::size_t>(y) * size.cx + x];
            out.SetPixel(x, y, Rgb(Channel(p, layout.redMask), Channel(p, layout.greenMask), Channel(p, layout.blueMask)));
        }
    return true;
}

bool ServerMode(DisplayMode& mode) {
#if defined(SDL_VIDEO_DRIVER_X11)
    // A connection of its own: the question comes before any window is made.
    ::Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const int screen = DefaultScreen(display);
    const int depth = DefaultDepth(display, screen);
    const Visual* visual = DefaultVisual(display, screen);
    int bits = depth, count = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
        for (int i = 0; i < count; ++i)
            if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
        XFree(formats);
    }
    const bool trueColour = visual->c_class == TrueColor || visual->c_class == DirectColor;
    mode.bits = bits;
    mode.redMask = trueColour ? static_cast<u32>(visual->red_mask) : 0;
    mode.greenMask = trueColour ? static_cast<u32>(visual->green_mask) : 0;
    mode.blueMask = trueColour ? static_cast<u32>(visual->blue_mask) : 0;
    XCloseDisplay(display);
    return true;
#else
    (void)mode;
    return false;
#endif
}

bool ServerMayAccelerateGl() {
#if defined(SDL_VIDEO_DRIVER_X11)
    // A connection of its own, as ServerMode's: asked before any window.
    ::Display* display = XOpenDisplay(nullptr);
    if (!display) return true;
    bool direct = false;
    for (const char* name : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, event = 0, error = 0;
        direct = direct || XQueryExtension(display, name, &opcode, &event, &error);
    }
    XCloseDisplay(display);
    return direct;
#else
    return true;
#endif
}

bool ServerWindowSize(SDL_Window* window, Size& size) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* display = nullptr;
    ::Window xwindow = 0;
    if (!XWindowOf(window, display, xwindow)) return false;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, xwindow, &a)) return false;
    size = {a.width, a.height};
    return true;
#else
    (void)window;
    (void)size;
    return false;
#endif
}

#if defined(SDL_VIDEO_DRIVER_X11)
struct WindowPicture::Own {
    ::Display* display = nullptr;
    ::Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    SDL_Surface* canvas = nullptr;
    // Each channel's 8 bits in the visual's place and width.
    u32 red[256], green[256], blue[256];

    ~Own() {
        Drop();
        if (gc) XFreeGC(display, gc);
    }

    void Drop() {
        if (image) XDestroyImage(image);  // and its pixels
        if (canvas) SDL_FreeSurface(canvas);
        image = nullptr;
        canvas = nullptr;
    }

    static void Widths(u32* table, unsigned long mask) {
        const int shift = std::countr_zero(mask), width = std::popcount(mask);
        for (u32 v = 0; v < 256; ++v) {
            // Wider channels repeat the top bits below (0xFF stays the top).
            const u32 wide = width >= 8 ? (v << (width - 8)) | (v >> (16 - width)) : v >> (8 - width);
            table[v] = wide << shift;
        }
    }

    // The visuals served: true colour of four bytes a pixel, each channel
    // contiguous and 16 bits at most. A DirectColor visual (SDL's choice
    // where the screen offers one, as Xvfb's of depth 30 does) is written
    // as true colour: SDL gives such a window a colormap that ramps each
    // channel linearly.
    static std::unique_ptr<Own> Make(SDL_Window* window) {
        auto own = std::make_unique<Own>();
        XWindowAttributes a{};
        if (!XWindowOf(window, own->display, own->window) || !XGetWindowAttributes(own->display, own->window, &a))
            return nullptr;
        const Visual* v = a.visual;
        if (!v || (v->c_class != TrueColor && v->c_class != DirectColor)) return nullptr;
        for (unsigned long m : {v->red_mask, v->green_mask, v->blue_mask})
            if (!m || std::popcount(m) > 16 || std::popcount(m >> std::countr_zero(m)) != std::countr_one(m >> std::countr_zero(m)))
                return nullptr;
        own->visual = a.visual;
        own->depth = a.depth;
        Widths(own->red, v->red_mask);
        Widths(own->green, v->green_mask);
        Widths(own->blue, v->blue_mask);
        own->gc = XCreateGC(own->display, own->window, 0, nullptr);
        return own->gc ? std::move(own) : nullptr;
    }

    // The picture at the window's size. SDL's size is asked, as its own
    // window surface would be made at it: it costs no round trip to the
    // server each frame, and the display keeps it at the server's size.
    bool Fit(SDL_Window* of) {
        int w = 0, h = 0;
        SDL_GetWindowSize(of, &w, &h);
        if (w < 1 || h < 1) return false;
        if (canvas && canvas->w == w && canvas->h == h) return true;
        Drop();
        canvas = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
        const std::size_t pitch = static_cast<std::size_t>(w) * 4;
        char* pixels = static_cast<char*>(std::calloc(pitch * static_cast<std::size_t>(h), 1));
        if (!canvas || !pixels) {
            std::free(pixels);
            Drop();
            return false;
        }
        image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, pixels, static_cast<unsigned>(w),
                             static_cast<unsigned>(h), 32, static_cast<int>(pitch));
        if (!image) std::free(pixels);
        // The pixels are written as this processor stores a 32-bit value;
        // where the server wants the other order, XPutImage swaps them.
        if (!image || image->bits_per_pixel != 32 || !SetHostOrder(image)) {
            Drop();
            return false;
        }
        return true;
    }

    void Put(SDL_Rect r) {
        SDL_Rect all{0, 0, canvas->w, canvas->h};
        if (!SDL_IntersectRect(&r, &all, &r)) return;
        for (int y = r.y; y < r.y + r.h; ++y) {
            const auto* in = reinterpret_cast<const u32*>(static_cast<const u8*>(canvas->pixels) + y * canvas->pitch) + r.x;
            auto* out = reinterpret_cast<u32*>(image->data + y * image->bytes_per_line) + r.x;
            for (int x = 0; x < r.w; ++x) {
                const u32 p = in[x];
                out[x] = red[(p >> 16) & 255] | green[(p >> 8) & 255] | blue[p & 255];
            }
        }
        XPutImage(display, window, gc, image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
    }
};
#else
struct WindowPicture::Own {
    static std::unique_ptr<Own> Make(SDL_Window*) { return nullptr; }
    bool Fit(SDL_Window*) { return false; }
    void Put(SDL_Rect) {}
    SDL_Surface* canvas = nullptr;
};
#endif

WindowPicture::WindowPicture() = default;
WindowPicture::~WindowPicture() = default;

void WindowPicture::Release() {
    own_.reset();
    window_ = nullptr;
}

SDL_Surface* WindowPicture::Get(SDL_Window* window) {
    if (window != window_) {
        Release();
        window_ = window;
    }
    if (!window) return nullptr;
    if (!own_) {
        if (SDL_Surface* s = SDL_GetWindowSurface(window)) return s;
        own_ = Own::Make(window);
        if (!own_) return nullptr;
    }
    return own_->Fit(window) ? own_->canvas : nullptr;
}

bool WindowPicture::Put(const SDL_Rect* rects, int count) {
    if (!window_) return false;
    if (!own_) return (rects ? SDL_UpdateWindowSurfaceRects(window_, rects, count) : SDL_UpdateWindowSurface(window_)) == 0;
    if (!own_->canvas) return false;
    if (!rects) {
        own_->Put({0, 0, own_->canvas->w, own_->canvas->h});
    } else {
        for (int i = 0; i < count; ++i) own_->Put(rects[i]);
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    XFlush(own_->display);
#endif
    return true;
}

}  // namespace plat::sdl

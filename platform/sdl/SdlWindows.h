#pragma once
// Internal to the SDL backends: the video subsystem, started once with the
// program's hints, the display's window, which the system boxes are owned by
// and keep painted while they wait, and what SDL cannot do with an X window.
#include "platform/Display.h"
#include "platform/Surface.h"

#include <SDL.h>

#include <memory>
#include <vector>

namespace plat::sdl {

// Starts SDL's video once; false without a display to open.
bool InitVideo();
// The display's open window, or null.
SDL_Window* MainWindow();
// Shows the display's last frame again (its window was uncovered).
void RepaintMainWindow();
// After a switch to full screen: without a window manager to act on it, the
// window is moved and sized to cover the screen (its display's bounds) itself.
void CoverScreenIfUnmanaged(SDL_Window* window, const SDL_Rect& screen);
// The window's pixels as the X server holds them, as XRGB8888 (the picture
// tests' look from outside the program); false where the window is not an
// X11 one, not shown, or cannot be read.
bool ReadWindowPicture(SDL_Window* window, Surface& out);
// The same pixels as the X server stores them, and their layout (the
// window's visual's masks, bits a pixel as stored).
bool ReadWindowPixels(SDL_Window* window, std::vector<u32>& pixels, Size& size, DisplayMode& layout);
// The X server's own screen, where SDL knows no pixel format for it (X's
// depth 30, and the depths of 8 bits or fewer): bits a pixel as stored and
// the channel masks of its default visual. False where there is no X display.
bool ServerMode(DisplayMode& mode);
// Whether a GL on the X display could be a GPU's: the server offers a
// client's GL direct access to the GPU (DRI2 or DRI3, or NVIDIA's own
// NV-GLX). Without, a GL there is software (Mesa's, drawing with the
// processor, or the server's own indirect one), and its libraries need not
// be loaded to learn it. True where the display is not an X one.
bool ServerMayAccelerateGl();
// The window's size as the X server has it, which is what it shows; SDL's
// own may lag behind it (a window manager's stale notice after the window
// was mapped again). False where the window is not an X11 one.
bool ServerWindowSize(SDL_Window* window, Size& size);

// A window's own picture to draw into and put on the screen: SDL's window
// surface where SDL can make one (an X image of SDL's where it knows the
// window's pixel format; where SDL_FRAMEBUFFER_ACCELERATION asks for it, a
// texture of a renderer SDL gives the window, at any depth). Else (a
// visual of ten bits a channel), a picture of XRGB8888 pixels at the
// window's size (SDL's, as its own picture would be), widened into the
// visual's layout as its rectangles are put on the window; SDL's picture
// would be refused there.
class WindowPicture {
public:
    WindowPicture();
    ~WindowPicture();
    WindowPicture(const WindowPicture&) = delete;
    WindowPicture& operator=(const WindowPicture&) = delete;

    // The picture of the window at its size now (made again when the size
    // changed); null when the window can have none of either kind.
    SDL_Surface* Get(SDL_Window* window);
    // Puts rectangles of the picture got last on the window; all of it when
    // rects is null.
    bool Put(const SDL_Rect* rects, int count);
    // Forgets the picture (its window is going).
    void Release();
    // Whether the picture got last is the layer's own X image.
    bool OwnImage() const { return own_ != nullptr; }

private:
    struct Own;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<Own> own_;
};

}  // namespace plat::sdl

#pragma once
// Internal to the SDL backends: the video subsystem, started once with the
// program's hints, the display's window, which the system boxes are owned by
// and keep painted while they wait, and what SDL cannot do with an X window.
#include "platform/Surface.h"

#include <SDL.h>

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

}  // namespace plat::sdl

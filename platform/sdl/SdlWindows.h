#pragma once
// Internal to the SDL backends: the video subsystem, started once with the
// program's hints, and the display's window, which the system boxes are
// owned by and keep painted while they wait.
#include <SDL.h>

namespace plat::sdl {

// Starts SDL's video once; false without a display to open.
bool InitVideo();
// The display's open window, or null.
SDL_Window* MainWindow();
// Shows the display's last frame again (its window was uncovered).
void RepaintMainWindow();

}  // namespace plat::sdl

#pragma once
// Internal to the SDL backend: the screen an X window is on, as the X server
// has it now. SDL reads its displays' modes once and does not follow a
// change of an output's mode (`xrandr -s`, a monitor's resolution changed):
// its display bounds and desktop mode keep naming the old screen, and a
// window centred or made full screen by them lands off the new one.
#include <SDL.h>

namespace plat::sdl {

struct Screen {
    SDL_Rect bounds{};  // the monitor, in root-window coordinates
    SDL_Rect usable{};  // the part of it the desktop leaves to windows
    friend bool operator==(const Screen& a, const Screen& b) {
        return SDL_RectEquals(&a.bounds, &b.bounds) && SDL_RectEquals(&a.usable, &b.usable);
    }
};

// The screen of a window of that place and size: the XRandR monitor it
// overlaps most (the primary, else the first, where it overlaps none; the
// whole root window where the server names no monitor), and the part of it
// that the window manager's work area (_NET_WORKAREA, where one sets it)
// leaves. False where the window is not an X11 one.
bool ScreenOf(SDL_Window* window, const SDL_Rect& place, Screen& screen);
// From now on the window's connection hears of every change of the screen's
// size (the root window's configure events) and of the work area, as SDL
// hears of the XRandR outputs' changes, all handed on as window-system
// events (which the caller enables). False where the window is not an X11
// one.
bool WatchScreen(SDL_Window* window);
// Whether a window-system event tells of a change of the screen's size, of
// its monitors or of the work area.
bool IsScreenChange(const SDL_SysWMmsg& msg);

}  // namespace plat::sdl

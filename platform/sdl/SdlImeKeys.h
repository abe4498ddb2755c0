#pragma once
// Internal to the SDL backend: the X key event behind an SDL key event, as
// an input method reads it. SDL hands it over as a window-system event
// (SDL_SYSWMEVENT) just before the key event it makes of it.
#include "platform/ime/ImeLink.h"

#include <SDL.h>

namespace plat::sdl {

// The key of a window-system event; false for any other event.
bool ImeKeyOf(const SDL_SysWMmsg& msg, ime::KeyStroke& out);

}  // namespace plat::sdl

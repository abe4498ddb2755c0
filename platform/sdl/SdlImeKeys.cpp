#include "platform/sdl/SdlImeKeys.h"

#include "platform/ime/KeySyms.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace plat::sdl {

bool ImeKeyOf(const SDL_SysWMmsg& msg, ime::KeyStroke& out) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (msg.subsystem != SDL_SYSWM_X11) return false;
    XEvent ev = msg.msg.x11.event;
    if (ev.type != KeyPress && ev.type != KeyRelease) return false;
    // The keysym the layout gives with the modifiers held, as a toolkit
    // hands it to the input method.
    KeySym sym = NoSymbol;
    char text[16];
    XLookupString(&ev.xkey, text, sizeof text, &sym, nullptr);
    out = {};
    out.keysym = static_cast<u32>(sym);
    out.keycode = ev.xkey.keycode;
    out.state = ev.xkey.state & 0xFF;
    out.release = ev.type == KeyRelease;
    out.dik = ime::DikOfKey(out.keysym, out.keycode);
    return true;
#else
    (void)msg;
    (void)out;
    return false;
#endif
}

}  // namespace plat::sdl

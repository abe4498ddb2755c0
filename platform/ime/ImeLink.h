#pragma once
// A connection to the desktop's input method (IBus, fcitx5): the calls the
// session makes and what comes back, message by message in the order it
// arrived. The D-Bus forms are IBusLink and FcitxLink; the session's tests
// replay recorded exchanges through a link of their own.
//
// Contract:
//  - A link is made before the input method has answered anything: Ready
//    comes once its input context exists, and only then are calls made.
//    One that is never ready ends with Gone.
//  - Every call but SetCursor is answered by a Reply (or Failed) that names
//    the call's serial, in the order of the calls; what the input method
//    sends while a call is unanswered (its commit, its composition, a key it
//    hands back) is about that call, and arrives before its reply, in the
//    order it was sent. Nothing is waited for: an answer may come late, or
//    never.
//  - Next gives a message that has come, without waiting; false when none
//    has. Gone is the last message of a connection that ended (the input
//    method went away); every call after it returns 0.
//  - Texts are UTF-8, as the input methods send them.
#include "platform/Geometry.h"
#include "platform/Types.h"

#include <cstdint>
#include <string>

namespace plat::ime {

// A key as the X server gave it, and the game's key code for it.
struct KeyStroke {
    u32 keysym = 0;   // the X keysym with the modifiers applied (Shift+r is 'R')
    u32 keycode = 0;  // the X keycode: the kernel's code + 8
    u32 state = 0;    // X modifier mask before the key: Shift 1, Lock 2, Control 4, Mod1 (Alt) 8, ...
    bool release = false;
    bool repeat = false;
    u8 dik = 0;       // the game's key code (Input.h), 0 for none
};

inline constexpr u32 kShiftMask = 1, kLockMask = 2, kControlMask = 4, kMod1Mask = 8;

struct Message {
    enum class Kind : u8 {
        Commit,   // utf8: text the input method committed
        Preedit,  // utf8: the composition as it is now ("" when there is none)
        Forward,  // key: a key handed back, to act as though typed without an input method
        Reply,    // the answer to the call `serial`: handled tells whether it took the key
        Failed,   // the call `serial` failed
        Gone,     // the input method went away; the connection is over
        Ready,    // the input context exists: calls may be made
    };
    Kind kind = Kind::Reply;
    u32 serial = 0;
    bool handled = false;
    std::string utf8;
    KeyStroke key;  // Forward: keysym, state, release; keycode and dik where the input method names the key
};

class Link {
public:
    virtual ~Link() = default;
    // "ibus" or "fcitx5", for the trace.
    virtual const char* Name() const = 0;
    virtual bool Ready() const = 0;
    // Each returns the call's serial, 0 when it could not be sent.
    virtual u32 ProcessKey(const KeyStroke& key) = 0;
    virtual u32 FocusIn() = 0;
    virtual u32 FocusOut() = 0;
    // Where the caret is on the desktop (screen pixels), for the candidate
    // window. Not answered.
    virtual void SetCursor(const Rect& onDesktop) = 0;
    virtual bool Next(Message& out) = 0;
};

}  // namespace plat::ime

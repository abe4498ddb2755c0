#pragma once
// Keys as the input methods name them (X keysyms and keycodes), in the
// game's terms: the text a key types and its key code.
#include "platform/Types.h"

#include <string>
#include <string_view>

namespace plat::ime {

// The text a key types, CP949 ('?' for a character CP949 lacks); "" for
// keys that type none: control keys (Enter, Backspace, Tab, Esc, arrows,
// ...), and every key while Control is held.
std::string TypedText(u32 keysym, u32 state);

// Typed or committed text from UTF-8 to CP949 one character at a time: a
// character CP949 lacks becomes one '?', not one per UTF-8 byte.
std::string TypedToCp949(std::string_view utf8);

// The game's key code (Input.h) of a key named by its X keycode (the
// kernel's code + 8) or, where the keycode is 0, by its keysym on the
// layout the Korean two-set input uses (the US layout); 0 for none.
u8 DikOfKey(u32 keysym, u32 keycode);

}  // namespace plat::ime

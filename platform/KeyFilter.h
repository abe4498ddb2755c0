#pragma once
// Keyboard messages as a window's message filter sees them before they are
// dispatched, with the virtual-key codes of the platform's keyboard.
//
// Contract:
//  - The window system's close request (the title bar's close, or Alt+F4 as
//    the window manager delivers it) arrives as CloseRequest.
//  - IsAbortMessage is the launcher's filter: a message carrying Escape
//    (whatever its kind), Alt+F4 as a system key, or the close request.
namespace plat {

enum class KeyMessageKind { KeyDown, KeyUp, SysKeyDown, SysKeyUp, Char, CloseRequest };

struct KeyMessage {
    KeyMessageKind kind = KeyMessageKind::KeyDown;
    int virtualKey = 0;
};

constexpr int kVkReturn = 13;
constexpr int kVkEscape = 27;
constexpr int kVkF4 = 115;

bool IsAbortMessage(const KeyMessage& m);

}  // namespace plat

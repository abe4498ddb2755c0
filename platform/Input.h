#pragma once
// Keyboard, mouse and text input: the events the window layer dispatches and
// the polled device state the engine's input device reads.
//
// Contract:
//  - Keys are DirectInput key codes (set-1 scan codes; extended keys at 0x80
//    and above: UP C8, DOWN D0, LEFT CB, RIGHT CD, Enter 1C, Esc 01, F11 57,
//    Print Screen B7, ...). The SDL backend maps SDL scancodes through one
//    fixed table (DikFromSdlScancode in the backend, DikName here for logs).
//  - Events reach the handler on the main thread, in arrival order, while the
//    main loop pumps native events (EventLoop.h); the null backend delivers
//    injected events at once. Without a handler events only update state.
//  - Text: committed text arrives as CP949 (characters CP949 lacks become
//    '?'), whole characters only; OnComposition carries the input method's
//    uncommitted text as it changes ("" when the composition ends). A key
//    that ends a composition (Enter too) arrives after the committed text:
//    key events fed while a composition is open are held until it is
//    committed or ended, or until ReleaseHeldKeys finds them older than
//    200 ms (the backend calls it after each pump). The key state is updated
//    at once all the same.
//  - Where the layer talks to the input method itself (ime/ImeSession.h),
//    the session puts its events in order and hands them over through the
//    Deliver calls, which hold nothing: a key the input method took arrives
//    as OnKeyDown with `taken` set (the framework's process key) before the
//    composition or commit it made.
//  - Mouse positions are in the 640 x 480 frame. A second press of the same
//    button within the double-click time (default 500 ms, injectable) and the
//    4 x 4 pixel box around the first (2 pixels each way) arrives as OnMouseDoubleClick instead of a down; the
//    press after that is a plain down again. Wheel deltas are 120 per notch,
//    positive away from the user.
//  - OnWindowMoved gives the window's client area on the desktop after every
//    move of the window, the window system's drag of its decoration too.
//  - Device state: ReadKeyboard fills 256 bytes (0x80 while a key is down,
//    else 0) and fails without the input focus or while not acquired (losing
//    the focus releases the acquisition, as a foreground device did). A key
//    pressed since the last successful read reads as down even when it was
//    released again before this read: the game reads the keyboard once a
//    step, and a tap between two steps would otherwise never be seen. The
//    read after reports it as it is (up), so the tap shows as one press and
//    one release. Losing the focus forgets such taps with the held keys.
//    ReadMouse works regardless of focus: the motion and wheel gathered since
//    the last read, and buttons at exactly 0x80 while down.
//  - Main thread only.
#include "platform/Geometry.h"
#include "platform/Types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

namespace dik {
inline constexpr u8 Escape = 0x01, D1 = 0x02, D0 = 0x0B, Minus = 0x0C, Equals = 0x0D, Back = 0x0E, Tab = 0x0F,
                    Q = 0x10, W = 0x11, E = 0x12, R = 0x13, T = 0x14, Y = 0x15, U = 0x16, I = 0x17, O = 0x18,
                    P = 0x19, LBracket = 0x1A, RBracket = 0x1B, Return = 0x1C, LControl = 0x1D, A = 0x1E,
                    S = 0x1F, D = 0x20, F = 0x21, G = 0x22, H = 0x23, J = 0x24, K = 0x25, L = 0x26,
                    Semicolon = 0x27, Apostrophe = 0x28, Grave = 0x29, LShift = 0x2A, Backslash = 0x2B, Z = 0x2C,
                    X = 0x2D, C = 0x2E, V = 0x2F, B = 0x30, N = 0x31, M = 0x32, Comma = 0x33, Period = 0x34,
                    Slash = 0x35, RShift = 0x36, Multiply = 0x37, LMenu = 0x38, Space = 0x39, Capital = 0x3A,
                    F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40, F7 = 0x41, F8 = 0x42,
                    F9 = 0x43, F10 = 0x44, NumLock = 0x45, Scroll = 0x46, Numpad7 = 0x47, Numpad8 = 0x48,
                    Numpad9 = 0x49, Subtract = 0x4A, Numpad4 = 0x4B, Numpad5 = 0x4C, Numpad6 = 0x4D, Add = 0x4E,
                    Numpad1 = 0x4F, Numpad2 = 0x50, Numpad3 = 0x51, Numpad0 = 0x52, Decimal = 0x53, Oem102 = 0x56,
                    F11 = 0x57, F12 = 0x58, Kana = 0x70, Convert = 0x79, NoConvert = 0x7B, Yen = 0x7D,
                    NumpadEnter = 0x9C, RControl = 0x9D, Divide = 0xB5, SysRq = 0xB7, RMenu = 0xB8,
                    Pause = 0xC5, Home = 0xC7, Up = 0xC8, Prior = 0xC9, Left = 0xCB, Right = 0xCD, End = 0xCF,
                    Down = 0xD0, Next = 0xD1, Insert = 0xD2, Delete = 0xD3, LWin = 0xDB, RWin = 0xDC,
                    Apps = 0xDD;
// The Korean keyboard's Hangul and Hanja keys (set-1 F2 and F1).
inline constexpr u8 Hangul = 0xF2, Hanja = 0xF1;
}  // namespace dik

// A short name of a key code ("UP", "F11", "A"), "" for codes without one.
std::string_view DikName(u8 dik);
// The one fixed table from USB HID keyboard usage ids (which SDL scancodes
// are) to key codes; 0 for keys without a code.
u8 DikFromHidUsage(int usage);

enum class MouseButton : u8 { Left = 0, Right = 1, Middle = 2 };

struct KeyEvent {
    u8 dik = 0;
    bool repeat = false;  // auto-repeat of a key already down
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool taken = false;   // the input method took the key: what it makes of it follows
};

class InputHandler {
public:
    virtual ~InputHandler() = default;
    virtual void OnKeyDown(const KeyEvent&) {}
    virtual void OnKeyUp(const KeyEvent&) {}
    virtual void OnText(const std::string& cp949) {}
    virtual void OnComposition(const std::string& cp949) {}
    virtual void OnMouseMove(Point) {}
    virtual void OnMouseDown(MouseButton, Point) {}
    virtual void OnMouseUp(MouseButton, Point) {}
    virtual void OnMouseDoubleClick(MouseButton, Point) {}
    virtual void OnMouseWheel(int delta, Point) {}
    virtual void OnFocus(bool gained) {}
    virtual void OnCloseRequested() {}
    // The window's client area now lies there on the desktop (it was moved,
    // by the program or by the window system's drag of its decoration).
    virtual void OnWindowMoved(const Rect& clientOnDesktop) {}
};

struct MouseState {
    s32 dx = 0, dy = 0, dz = 0;  // motion and wheel since the last read (wheel 120 per notch)
    u8 buttons[4] = {};          // 0x80 while down: left, right, middle, fourth
};

enum class ReadResult : u8 { Ok, Lost /* not acquired or focus lost: acquire and read again */, Failed };

// The input state of the process, fed by the backend (or by tests).
class Input {
public:
    void SetHandler(InputHandler* handler) { handler_ = handler; }
    InputHandler* Handler() const { return handler_; }

    // ---- device state ----
    bool AcquireKeyboard();  // false without the focus
    void UnacquireKeyboard() { keyboardAcquired_ = false; }
    ReadResult ReadKeyboard(u8 state[256]);
    bool AcquireMouse() { mouseAcquired_ = true; return true; }
    void UnacquireMouse() { mouseAcquired_ = false; }
    ReadResult ReadMouse(MouseState& out);
    bool HasFocus() const { return focus_; }
    bool IsKeyDown(u8 dik) const { return keys_[dik] != 0; }
    Point MousePosition() const { return mouse_; }

    void SetDoubleClickTime(std::uint32_t ms) { doubleClickMs_ = ms; }
    std::uint32_t DoubleClickTime() const { return doubleClickMs_; }

    // Asks the backend to start or stop text input (the input method) while
    // an edit has the focus; 'caret' is where the composition shows and the
    // caret is (frame coordinates), where the candidate window opens. An
    // edit that does not compose (a password's) takes its keys as typed:
    // the input method is not asked while it has the focus, as desktop
    // toolkits leave it out of their password fields.
    void SetTextInput(bool active, const Rect& caret = {}, bool composes = true);
    bool TextInputActive() const { return textInput_; }
    // Asks the input method to end its composition (a click, a focus
    // change): what it commits reaches the handler before this returns.
    // False when the backend has no input method of its own to ask.
    bool EndComposition() { return endCompositionHook_ && endCompositionHook_(); }

    // ---- feeding (the backends; tests use these as the null backend's input) ----
    void FeedKey(u8 dik, bool down, bool repeat = false);
    void FeedText(std::string_view cp949);
    void FeedComposition(std::string_view cp949);
    void FeedMouseMove(Point framePos, int dx, int dy);
    void FeedMouseButton(MouseButton button, bool down, Point framePos);
    void FeedWheel(int delta);
    void FeedFocus(bool gained);
    void FeedClose();
    void FeedWindowMoved(const Rect& clientOnDesktop);
    // Delivers key events held for an open composition once they are older
    // than maxAgeMs (an input method that never answers keeps nothing).
    void ReleaseHeldKeys(std::uint32_t maxAgeMs = 200);

    // ---- an input-method session's events, in the order it settled ----
    // The key state only: the event waits for the input method's answer.
    void NoteKey(u8 dik, bool down);
    // A key's event as without an input method.
    void DeliverKey(u8 dik, bool down, bool repeat = false);
    // A key the input method took.
    void DeliverTakenKey(u8 dik);
    void DeliverText(std::string_view cp949);
    void DeliverComposition(std::string_view cp949);

    // Clears all state, the handler included (tests).
    void Reset();

    // The backend's hooks for SetTextInput and EndComposition.
    void SetTextInputHook(void (*hook)(bool active, const Rect& caret, bool composes)) { textInputHook_ = hook; }
    void SetEndCompositionHook(bool (*hook)()) { endCompositionHook_ = hook; }

private:
    KeyEvent MakeKey(u8 dik, bool repeat) const;
    void Deliver(const KeyEvent& e, bool down);
    void FlushHeld();

    struct HeldKey {
        KeyEvent event;
        bool down;
    };
    bool composing_ = false;
    std::vector<HeldKey> held_;
    std::uint32_t heldSince_ = 0;

    InputHandler* handler_ = nullptr;
    u8 keys_[256] = {};
    u8 pressedSinceRead_[256] = {};  // went down since the last keyboard read
    bool focus_ = true;
    bool keyboardAcquired_ = false;
    bool mouseAcquired_ = false;
    bool textInput_ = false;
    Point mouse_;
    s32 dx_ = 0, dy_ = 0, dz_ = 0;
    u8 buttons_[4] = {};
    std::uint32_t doubleClickMs_ = 500;
    // The last press, for double-click detection.
    bool lastDownValid_ = false;
    MouseButton lastButton_ = MouseButton::Left;
    Point lastDownPos_;
    std::uint32_t lastDownTime_ = 0;
    void (*textInputHook_)(bool, const Rect&, bool) = nullptr;
    bool (*endCompositionHook_)() = nullptr;
};

Input& GetInput();

}  // namespace plat

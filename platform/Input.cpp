/*
 * Turns fed key, mouse, text and focus events into device state that is polled and callbacks that
 * reach the handler. Key, mouse and focus feeds update the state first, so a handler that asks
 * sees the new values. Keys take one of two paths: FeedKey queues them in held_ behind an open
 * composition, while an input-method session calls NoteKey for the state and a Deliver call later
 * for the event. Reading has side effects, since a successful read uses up the gathered motion or
 * key taps.
 */
#include "platform/Input.h"

#include "platform/Clock.h"

#include <cstdlib>
#include <cstring>

namespace plat {

namespace {

struct KeyRow {
    int usage;
    u8 dik;
    const char* name;
};

// USB HID keyboard usage -> DirectInput code (set-1 scan code; 0xE0-prefixed
// keys at code | 0x80).
constexpr KeyRow kKeys[] = {
    {4, 0x1E, "A"}, {5, 0x30, "B"}, {6, 0x2E, "C"}, {7, 0x20, "D"}, {8, 0x12, "E"}, {9, 0x21, "F"},
    {10, 0x22, "G"}, {11, 0x23, "H"}, {12, 0x17, "I"}, {13, 0x24, "J"}, {14, 0x25, "K"}, {15, 0x26, "L"},
    {16, 0x32, "M"}, {17, 0x31, "N"}, {18, 0x18, "O"}, {19, 0x19, "P"}, {20, 0x10, "Q"}, {21, 0x13, "R"},
    {22, 0x1F, "S"}, {23, 0x14, "T"}, {24, 0x16, "U"}, {25, 0x2F, "V"}, {26, 0x11, "W"}, {27, 0x2D, "X"},
    {28, 0x15, "Y"}, {29, 0x2C, "Z"},
    {30, 0x02, "1"}, {31, 0x03, "2"}, {32, 0x04, "3"}, {33, 0x05, "4"}, {34, 0x06, "5"}, {35, 0x07, "6"},
    {36, 0x08, "7"}, {37, 0x09, "8"}, {38, 0x0A, "9"}, {39, 0x0B, "0"},
    {40, 0x1C, "RETURN"}, {41, 0x01, "ESCAPE"}, {42, 0x0E, "BACK"}, {43, 0x0F, "TAB"}, {44, 0x39, "SPACE"},
    {45, 0x0C, "MINUS"}, {46, 0x0D, "EQUALS"}, {47, 0x1A, "LBRACKET"}, {48, 0x1B, "RBRACKET"},
    {49, 0x2B, "BACKSLASH"}, {50, 0x2B, nullptr}, {51, 0x27, "SEMICOLON"}, {52, 0x28, "APOSTROPHE"},
    {53, 0x29, "GRAVE"}, {54, 0x33, "COMMA"}, {55, 0x34, "PERIOD"}, {56, 0x35, "SLASH"}, {57, 0x3A, "CAPITAL"},
    {58, 0x3B, "F1"}, {59, 0x3C, "F2"}, {60, 0x3D, "F3"}, {61, 0x3E, "F4"}, {62, 0x3F, "F5"}, {63, 0x40, "F6"},
    {64, 0x41, "F7"}, {65, 0x42, "F8"}, {66, 0x43, "F9"}, {67, 0x44, "F10"}, {68, 0x57, "F11"}, {69, 0x58, "F12"},
    {70, 0xB7, "SYSRQ"}, {71, 0x46, "SCROLL"}, {72, 0xC5, "PAUSE"}, {73, 0xD2, "INSERT"}, {74, 0xC7, "HOME"},
    {75, 0xC9, "PRIOR"}, {76, 0xD3, "DELETE"}, {77, 0xCF, "END"}, {78, 0xD1, "NEXT"}, {79, 0xCD, "RIGHT"},
    {80, 0xCB, "LEFT"}, {81, 0xD0, "DOWN"}, {82, 0xC8, "UP"}, {83, 0x45, "NUMLOCK"}, {84, 0xB5, "DIVIDE"},
    {85, 0x37, "MULTIPLY"}, {86, 0x4A, "SUBTRACT"}, {87, 0x4E, "ADD"}, {88, 0x9C, "NUMPADENTER"},
    {89, 0x4F, "NUMPAD1"}, {90, 0x50, "NUMPAD2"}, {91, 0x51, "NUMPAD3"}, {92, 0x4B, "NUMPAD4"},
    {93, 0x4C, "NUMPAD5"}, {94, 0x4D, "NUMPAD6"}, {95, 0x47, "NUMPAD7"}, {96, 0x48, "NUMPAD8"},
    {97, 0x49, "NUMPAD9"}, {98, 0x52, "NUMPAD0"}, {99, 0x53, "DECIMAL"}, {100, 0x56, "OEM_102"},
    {101, 0xDD, "APPS"}, {103, 0x8D, "NUMPADEQUALS"}, {104, 0x64, "F13"}, {105, 0x65, "F14"}, {106, 0x66, "F15"},
    {135, 0x73, "ABNT_C1"}, {136, 0x70, "KANA"}, {137, 0x7D, "YEN"}, {138, 0x79, "CONVERT"},
    {139, 0x7B, "NOCONVERT"}, {144, 0xF2, "HANGUL"}, {145, 0xF1, "HANJA"},
    {224, 0x1D, "LCONTROL"}, {225, 0x2A, "LSHIFT"}, {226, 0x38, "LMENU"}, {227, 0xDB, "LWIN"},
    {228, 0x9D, "RCONTROL"}, {229, 0x36, "RSHIFT"}, {230, 0xB8, "RMENU"}, {231, 0xDC, "RWIN"},
};

}  // namespace

// The rows are spread once, on the first call, into an array indexed by usage. Usage 4 gives 0x1E;
// usage 102 has no row and keeps the 0 it was initialised with.
u8 DikFromHidUsage(int usage) {
    static const auto table = [] {
        struct T {
            u8 v[256] = {};
        } t;
        // The index is not checked here, so a new row's usage must stay within 0 to 255.
        for (const KeyRow& k : kKeys) t.v[k.usage] = k.dik;
        return t;
    }();
    if (usage < 0 || usage > 255) return 0;
    return table.v[usage];
}

// Codes can repeat: 0x2B stands under usages 49 and 50, and the row without a name is passed over.
// The view points at a string literal and stays valid.
std::string_view DikName(u8 dik) {
    for (const KeyRow& k : kKeys)
        if (k.dik == dik && k.name) return k.name;
    return {};
}

Input& GetInput() {
    static Input input;
    return input;
}

bool Input::AcquireKeyboard() {
    if (!focus_) return false;
    keyboardAcquired_ = true;
    return true;
}

ReadResult Input::ReadKeyboard(u8 state[256]) {
    if (!focus_ || !keyboardAcquired_) return ReadResult::Lost;
    // Both arrays hold only 0 or 0x80, so the OR does too. A tap sets both and its release clears
    // keys_ alone: this read gives 0x80, the next 0.
    for (int k = 0; k < 256; ++k) state[k] = keys_[k] | pressedSinceRead_[k];
    // Cleared only after a successful read. Presses made while focused but not acquired therefore
    // still show in the first read that succeeds.
    std::memset(pressedSinceRead_, 0, sizeof pressedSinceRead_);
    return ReadResult::Ok;
}

// Motion and wheel add up even while the mouse is not acquired, and the first successful read
// hands over the whole sum. Buttons have no latch like the keyboard's, so a click that starts and
// ends between two reads does not show.
ReadResult Input::ReadMouse(MouseState& out) {
    if (!mouseAcquired_) return ReadResult::Lost;
    out.dx = dx_;
    out.dy = dy_;
    out.dz = dz_;
    std::memcpy(out.buttons, buttons_, sizeof buttons_);
    dx_ = dy_ = dz_ = 0;
    return ReadResult::Ok;
}

// The hook runs on every call, even when the active flag is unchanged, so a moved caret gets
// through.
void Input::SetTextInput(bool active, const Rect& caret, bool composes) {
    textInput_ = active;
    if (textInputHook_) textInputHook_(active, caret, composes);
}

// Modifiers come from keys_ as it is now, so NoteKey has to run first. Pressing left Shift then
// reports shift as true, and releasing it reports false unless right Shift is down.
KeyEvent Input::MakeKey(u8 dik, bool repeat) const {
    KeyEvent e;
    e.dik = dik;
    e.repeat = repeat;
    e.shift = keys_[dik::LShift] || keys_[dik::RShift];
    e.ctrl = keys_[dik::LControl] || keys_[dik::RControl];
    e.alt = keys_[dik::LMenu] || keys_[dik::RMenu];
    return e;
}

void Input::Deliver(const KeyEvent& e, bool down) {
    if (!handler_) return;
    if (down)
        handler_->OnKeyDown(e);
    else
        handler_->OnKeyUp(e);
}

// Code 0 means a key without a code; storing it would make entry 0 read as a pressed key.
void Input::NoteKey(u8 code, bool down) {
    if (code == 0) return;
    keys_[code] = down ? 0x80 : 0;
    if (down) pressedSinceRead_[code] = 0x80;
}

// Leaves keys_ alone; the caller has already recorded the key through NoteKey. A release never
// carries the repeat flag.
void Input::DeliverKey(u8 code, bool down, bool repeat) {
    if (code != 0) Deliver(MakeKey(code, down && repeat), down);
}

void Input::DeliverTakenKey(u8 code) {
    KeyEvent e = MakeKey(code, false);
    e.taken = true;
    Deliver(e, true);
}

void Input::DeliverText(std::string_view cp949) {
    if (!cp949.empty() && handler_) handler_->OnText(std::string(cp949));
}

// Empty text is passed on here, unlike in DeliverText, because it tells the handler that the
// composition ended.
void Input::DeliverComposition(std::string_view cp949) {
    if (handler_) handler_->OnComposition(std::string(cp949));
}

void Input::FeedKey(u8 code, bool down, bool repeat) {
    if (code == 0) return;
    NoteKey(code, down);
    // Built before any holding, so a held event keeps the modifiers of the moment it was fed.
    KeyEvent e = MakeKey(code, down && repeat);
    // The queue is tested as well as the flag: when a composition ends, OnComposition runs with
    // composing_ already false but older keys still held. A key fed from that callback must line
    // up behind them.
    if (composing_ || !held_.empty()) {
        // The age counts from the first held key; later ones do not extend the wait.
        if (held_.empty()) heldSince_ = NowMs();
        held_.push_back({e, down});
        return;
    }
    Deliver(e, down);
}

void Input::FlushHeld() {
    std::vector<HeldKey> keys;
    // Emptying held_ before delivery lets a handler feed keys without changing the vector being
    // walked.
    keys.swap(held_);
    for (const HeldKey& k : keys) Deliver(k.event, k.down);
}

void Input::ReleaseHeldKeys(std::uint32_t maxAgeMs) {
    // The comparison is strict: at exactly maxAgeMs the keys stay held.
    if (held_.empty() || NowMs() - heldSince_ <= maxAgeMs) return;
    // Without this the next key would be held again for the same unanswered composition.
    composing_ = false;
    FlushHeld();
}

void Input::FeedText(std::string_view cp949) {
    if (cp949.empty()) return;
    // The text goes out before the flush, so an Enter that committed a word arrives after the
    // word.
    if (handler_) handler_->OnText(std::string(cp949));
    composing_ = false;
    FlushHeld();
}

void Input::FeedComposition(std::string_view cp949) {
    composing_ = !cp949.empty();
    if (handler_) handler_->OnComposition(std::string(cp949));
    if (!composing_) FlushHeld();
}

// The motion is taken as given, not worked out from the change in position.
void Input::FeedMouseMove(Point p, int dx, int dy) {
    mouse_ = p;
    dx_ += dx;
    dy_ += dy;
    if (handler_) handler_->OnMouseMove(p);
}

void Input::FeedMouseButton(MouseButton button, bool down, Point p) {
    int b = static_cast<int>(button);
    buttons_[b] = down ? 0x80 : 0;
    mouse_ = p;
    if (!down) {
        if (handler_) handler_->OnMouseUp(button, p);
        return;
    }
    std::uint32_t now = NowMs();
    // With the default 500 ms, presses at (100,100) at time 1000 and (102,99) at time 1500 pair
    // up, since 500 and 2 are still within the limits; x = 103 would not. The unsigned difference
    // also holds when the clock wraps.
    bool dbl = lastDownValid_ && lastButton_ == button && now - lastDownTime_ <= doubleClickMs_ &&
               std::abs(p.x - lastDownPos_.x) <= 2 && std::abs(p.y - lastDownPos_.y) <= 2;
    if (dbl) {
        lastDownValid_ = false;  // a third press starts over
    } else {
        // A press that does not pair becomes the first of a possible new pair, so another button
        // in between breaks the old one.
        lastDownValid_ = true;
        lastButton_ = button;
        lastDownPos_ = p;
        lastDownTime_ = now;
    }
    if (!handler_) return;
    if (dbl)
        handler_->OnMouseDoubleClick(button, p);
    else
        handler_->OnMouseDown(button, p);
}

void Input::FeedWheel(int delta) {
    dz_ += delta;
    if (handler_) handler_->OnMouseWheel(delta, mouse_);
}

void Input::FeedFocus(bool gained) {
    // Repeated notices stop here, so OnFocus reports changes only.
    if (focus_ == gained) return;
    focus_ = gained;
    if (!gained) {
        // A foreground keyboard loses its acquisition with the focus, and
        // keys held at that moment are no longer seen as down.
        keyboardAcquired_ = false;
        // No OnKeyUp is sent for the keys cleared here; the handler learns of it only through
        // OnFocus(false).
        std::memset(keys_, 0, sizeof keys_);
        std::memset(pressedSinceRead_, 0, sizeof pressedSinceRead_);
    }
    if (handler_) handler_->OnFocus(gained);
}

void Input::FeedClose() {
    if (handler_) handler_->OnCloseRequested();
}

void Input::FeedWindowMoved(const Rect& clientOnDesktop) {
    if (handler_) handler_->OnWindowMoved(clientOnDesktop);
}

// Assigning a fresh Input restores the defaults, focus included. The hooks are carried across so
// the backend stays connected.
void Input::Reset() {
    auto hook = textInputHook_;
    auto end = endCompositionHook_;
    *this = Input();
    textInputHook_ = hook;
    endCompositionHook_ = end;
}

}  // namespace plat

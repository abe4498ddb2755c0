/*
 * Stands between the input device, the main loop and the desktop. Input events arrive at the
 * handler methods, which turn them into the window layer's terms and pass them straight to the
 * desktop. The main loop calls Pump, which runs the wrapped event source first and then presents a
 * frame if the desktop's dirty flag is set. That flag ties Pump, TakeChange and SetAutoPresent
 * together. Attach saves the previous input handler and event source before taking their places,
 * and Detach puts them back.
 */
#include "platform/ui/Screen.h"

#include "platform/Bitmap.h"
#include "platform/ui/Paint.h"

#include <chrono>

namespace plat::ui {

Screen& TheScreen() {
    static Screen s;
    return s;
}

// Looks in the table first, then tries the runs of consecutive codes: digits, F1 to F10 and the
// three letter rows. F11 and F12 lie outside the function-key run, so the table holds them.
Key KeyFromDik(u8 d) {
    using namespace dik;
    static const struct { u8 dik; Key key; } kTable[] = {
        {Escape, Key::Escape}, {Back, Key::Back}, {Tab, Key::Tab}, {Return, Key::Return},
        {NumpadEnter, Key::Return}, {Space, Key::Space}, {LShift, Key::Shift}, {RShift, Key::Shift},
        {LControl, Key::Control}, {RControl, Key::Control}, {LMenu, Key::Menu}, {RMenu, Key::Menu},
        {Prior, Key::Prior}, {Next, Key::Next}, {End, Key::End}, {Home, Key::Home}, {Left, Key::Left},
        {Up, Key::Up}, {Right, Key::Right}, {Down, Key::Down}, {SysRq, Key::Snapshot}, {Insert, Key::Insert},
        {Delete, Key::Delete}, {F11, Key::F11}, {F12, Key::F12},
    };
    for (const auto& e : kTable)
        if (e.dik == d) return e.key;
    // The digit codes run from 1 to 9 and then 0, so D0 ends the range and needs its own case. A
    // code two past D1 gives '1' + 2, the key '3'.
    if (d >= D1 && d <= D0) return static_cast<Key>(d == D0 ? '0' : '1' + (d - D1));
    if (d >= F1 && d <= F10) return static_cast<Key>(static_cast<int>(Key::F1) + (d - F1));
    // Letters: the set-1 rows QWERTYUIOP, ASDFGHJKL, ZXCVBNM.
    static const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const u8 starts[] = {Q, A, Z};
    for (int r = 0; r < 3; ++r) {
        std::string_view row = rows[r];
        // The distance from the row's first code indexes the row's string: one past A gives 'S'.
        if (d >= starts[r] && d < starts[r] + row.size()) return KeyFromChar(row[d - starts[r]]);
    }
    return Key::None;
}

static unsigned Mods(const KeyEvent& e) {
    return (e.shift ? ModShift : 0u) | (e.ctrl ? ModCtrl : 0u) | (e.alt ? ModAlt : 0u);
}

bool Screen::Attach(Display& display, bool autoPresent) {
    // Without this, a second Attach would save this object as its own inner source and old
    // handler, and Pump would call itself without end.
    if (display_) Detach();
    display_ = &display;
    autoPresent_ = autoPresent;
    TheCompositor().Install(PixelFormat::Xrgb8888);
    oldHandler_ = GetInput().Handler();
    GetInput().SetHandler(this);
    inner_ = MainLoop().GetNativeEvents();
    MainLoop().SetNativeEvents(this);
    TheDesktop().SetTextInputHook(
        [](bool active, const Rect& caret, bool composes) { GetInput().SetTextInput(active, caret, composes); });
    TheDesktop().SetEndCompositionHook([] { return GetInput().EndComposition(); });
    TheDesktop().SetCursorHook([this](bool show) {
        if (display_) display_->ShowCursor(show);
    });
    // Pump presents only a dirty frame, so this makes the first pass draw even if no window
    // changes.
    TheDesktop().MarkFrameDirty();
    return true;
}

// Does nothing when not attached. The event source and the input handler are put back only while
// this object is still the installed one, so a later replacement is not overwritten.
void Screen::Detach() {
    if (!display_) return;
    if (MainLoop().GetNativeEvents() == this) MainLoop().SetNativeEvents(inner_);
    if (GetInput().Handler() == this) GetInput().SetHandler(oldHandler_);
    TheDesktop().SetTextInputHook(nullptr);
    TheDesktop().SetEndCompositionHook(nullptr);
    TheDesktop().SetCursorHook(nullptr);
    TheCompositor().Uninstall();
    display_ = nullptr;
    inner_ = nullptr;
}

void Screen::SetAutoPresent(bool on) {
    // The display may still hold another owner's picture while no window has changed, so the frame
    // is marked dirty for Pump. Switching on what is already on forces nothing.
    if (on && !autoPresent_) TheDesktop().MarkFrameDirty();
    autoPresent_ = on;
}

bool Screen::TakeChange() {
    const bool changed = TheDesktop().FrameDirty();
    // With auto-present on, the flag is left alone because Pump still has to see it; clearing it
    // here would lose a frame.
    if (!autoPresent_) TheDesktop().ClearFrameDirty();
    return changed;
}

bool Screen::Present() {
    if (!display_) return false;
    return TheCompositor().Present(*display_);
}

bool Screen::SaveFrame(std::string_view path) {
    const Surface& f = TheCompositor().Compose();
    return SaveBmp24(path, f);
}

bool Screen::Shot(std::string_view tag) {
    // Nothing is written when presenting fails, as it does with no display attached.
    return Present() && SaveShot(tag);
}

void Screen::OnKeyDown(const KeyEvent& e) {
    // A taken key goes down as ProcessKey whatever its code, while OnKeyUp reports the key's own
    // value. Codes without a mapping are dropped in both.
    Key k = e.taken ? Key::ProcessKey : KeyFromDik(e.dik);
    if (k != Key::None) TheDesktop().KeyDown(k, Mods(e));
}

void Screen::OnKeyUp(const KeyEvent& e) {
    Key k = KeyFromDik(e.dik);
    if (k != Key::None) TheDesktop().KeyUp(k, Mods(e));
}

void Screen::OnText(const std::string& cp949) { TheDesktop().TextInput(cp949); }
void Screen::OnComposition(const std::string& cp949) { TheDesktop().Composition(cp949); }
void Screen::OnMouseMove(Point p) { TheDesktop().MouseMove(p); }
void Screen::OnMouseDown(MouseButton b, Point p) {
    // The desktop's call only tells left from not left, so a middle button let through would act
    // as the right one.
    if (b != MouseButton::Middle) TheDesktop().MouseButton(b == MouseButton::Left, true, p);
}
void Screen::OnMouseUp(MouseButton b, Point p) {
    if (b != MouseButton::Middle) TheDesktop().MouseButton(b == MouseButton::Left, false, p);
}
// The desktop tells double clicks apart itself (it also needs the window).
void Screen::OnMouseDoubleClick(MouseButton b, Point p) { OnMouseDown(b, p); }
void Screen::OnMouseWheel(int delta, Point p) { TheDesktop().MouseWheel(delta, p); }
void Screen::OnCloseRequested() { TheDesktop().CloseRequested(); }

void Screen::OnWindowMoved(const Rect& clientOnDesktop) { TheDesktop().WindowMoved(clientOnDesktop); }

// The inner source runs first so that changes made by this pass's input are in the frame
// presented. The result counts only the inner source's events, not the present.
int Screen::Pump() {
    int n = inner_ ? inner_->Pump() : 0;
    if (autoPresent_ && display_ && TheDesktop().FrameDirty()) Present();
    return n;
}

void Screen::Wait(std::uint32_t ms) {
    if (inner_) {
        inner_->Wait(ms);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // The flag is tested before sleeping, so a Wake that came before this Wait ends it at once.
    // Several wakes before one Wait count as one.
    cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return woken_; });
    woken_ = false;
}

void Screen::Wake() {
    if (inner_) {
        inner_->Wake();
        return;
    }
    {
        // Setting the flag under the lock keeps a wake from falling between the waiter's test and
        // its sleep, where it would be missed until the timeout.
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
    }
    cv_.notify_all();
}

}  // namespace plat::ui

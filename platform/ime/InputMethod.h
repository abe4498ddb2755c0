#pragma once
// The layer's own connection to the desktop's input method, and when it has
// the keys: while text input is wanted (an edit has the focus) and the
// window has the keyboard. The display's backend feeds it every key (with
// the X key behind it) and keeps its own (SDL's) input method off: where
// there is none, or it is gone, or not ready yet, keys act as they do
// without one and type their text themselves.
//
// Which one: the one the desktop names for its programs (SDL_IM_MODULE,
// GTK_IM_MODULE, QT_IM_MODULE, then XMODIFIERS' @im=): "fcitx" is fcitx5's
// own interface, "ibus" IBus; at start the other is tried too when that one
// cannot be reached, and with no name IBus first, as SDL does.
//
// Nothing waits on it: a connection is made without waiting (the bus's
// Hello and the input context are answers read as they come, within 1 s or
// the try is given up), and one that is missing or went away is tried
// again every half second, on every page, whether or not an edit has the
// focus: an input method started again (an update, a crash) is found again
// by itself. The trace gets "ime <name>" when a connection is ready and
// "ime lost <name>" when a ready one goes away.
#include "platform/Input.h"
#include "platform/ime/ImeSession.h"

#include <cstdint>
#include <memory>

namespace plat::ime {

class InputMethod {
public:
    explicit InputMethod(Input& input);

    bool Connected() const { return session_ && session_->Ready(); }
    // Whether a key goes to the input method now.
    bool TakesKeys() const { return Connected() && wanted_ && composes_ && windowFocus_; }
    bool Wanted() const { return wanted_; }

    // An edit that does not compose keeps the keys but not the input
    // method's focus: they are typed as without one.
    void SetWanted(bool wanted, const Rect& caretOnDesktop, bool composes = true);
    void SetWindowFocus(bool focused);
    // Every key of the window: to the input method while it takes keys,
    // else acted (and typed, while text is wanted) as without one, in the
    // order pressed either way.
    void Key(const KeyStroke& key);
    bool EndComposition();
    // Reads what the input method sent, settles what is due, and tries a
    // missing one again when it is time.
    void Pump();

private:
    enum class Kind { IBus, Fcitx };
    void Connect();
    void Follow();

    Input& input_;
    std::unique_ptr<Session> session_;
    // The one tried again: the desktop's, or the one found at start.
    Kind kind_ = Kind::IBus;
    bool first_ = true;
    bool ready_ = false;
    const char* name_ = "";
    bool wanted_ = false;
    bool composes_ = true;
    bool windowFocus_ = true;
    std::uint32_t nextTryMs_ = 0;
    // Calls into the session under way: what they deliver may come back
    // here (a window moving its caret), and the session must outlive them.
    int busy_ = 0;
};

}  // namespace plat::ime

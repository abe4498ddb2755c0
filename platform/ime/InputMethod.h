#pragma once
// The layer's own connection to the desktop's input method, and when it has
// the keys: while text input is wanted (an edit has the focus) and the
// window has the keyboard. The display's backend feeds it the keys then and
// keeps its own (SDL's) input method off; when there is none, or it goes
// away, the backend's own text input takes over and keys act as they do
// without one.
//
// Which one: the one the desktop names for its programs (SDL_IM_MODULE,
// GTK_IM_MODULE, QT_IM_MODULE, then XMODIFIERS' @im=): "fcitx" is fcitx5's
// own interface, "ibus" IBus; the other is tried when that one cannot be
// reached, and with no name IBus first, as SDL does. One that cannot be
// reached is tried again when an edit takes the focus, at most every 3 s.
// The trace gets "ime <name>" at each connection and "ime lost <name>"
// when one goes away.
#include "platform/Input.h"
#include "platform/ime/ImeSession.h"

#include <cstdint>
#include <memory>

namespace plat::ime {

class InputMethod {
public:
    explicit InputMethod(Input& input);

    bool Connected() const { return session_ && session_->Alive(); }
    // Whether a key goes to the input method now (Key), or is fed as without one.
    bool TakesKeys() const { return Connected() && wanted_ && windowFocus_; }
    bool Wanted() const { return wanted_; }

    // An edit that does not compose keeps the keys but not the input
    // method's focus: they are typed as without one.
    void SetWanted(bool wanted, const Rect& caretOnDesktop, bool composes = true);
    void SetWindowFocus(bool focused);
    void Key(const KeyStroke& key);
    bool EndComposition();
    void Pump();

private:
    void Connect();
    void Follow();

    Input& input_;
    std::unique_ptr<Session> session_;
    const char* name_ = "";
    bool wanted_ = false;
    bool composes_ = true;
    bool windowFocus_ = true;
    bool tried_ = false;
    std::uint32_t triedAt_ = 0;
    // Calls into the session under way: what they deliver may come back
    // here (a window moving its caret), and the session must outlive them.
    int busy_ = 0;
};

}  // namespace plat::ime

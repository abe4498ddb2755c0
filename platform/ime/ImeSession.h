#pragma once
// What the windows get while the input method has the keys: the order of
// the keys, the compositions and the commits, whatever order the input
// method sends its commit, its empty composition and a key it hands back.
// Pure: it knows the input method only through a Link (ImeLink.h), so its
// tests replay the exchanges recorded from IBus and fcitx5.
//
// Contract:
//  - Key: the key state changes at once (Input::NoteKey); then the key goes
//    to the input method and the session waits for its answer (at most
//    replyMs), holding what arrives meanwhile. A key it took reaches the
//    handler as a taken key first (Input::DeliverTakenKey: the windows may
//    move the focus to an edit on it), then what was held, in order. A key
//    it did not take reaches the handler after what was held, as it does
//    without an input method, with the text it types. A key it hands back
//    acts the same way, where it came.
//  - EndComposition (a click, a focus change, a page change) asks the input
//    method to end its composition (it loses and regains the focus) and
//    delivers what it commits before it answers; a composition it clears
//    without committing is committed here: once, into the window that has
//    the focus meanwhile.
//  - An input method that does not answer in time, fails a call, or goes
//    away is dropped (Alive() false): a composition still shown is
//    committed, the key acts as without an input method, and the session
//    does nothing more.
//  - Messages that come by themselves (a late composition) are delivered by
//    Pump, in order.
#include "platform/Input.h"
#include "platform/ime/ImeLink.h"

#include <memory>
#include <string>
#include <vector>

namespace plat::ime {

class Session {
public:
    Session(std::unique_ptr<Link> link, Input& input, std::uint32_t replyMs = 2000);

    bool Alive() const { return link_ != nullptr; }
    const char* Name() const { return name_; }

    // Text input is wanted (an edit has the focus) and the window has the
    // keyboard: the input method's focus follows.
    void SetFocus(bool focused);
    bool Focused() const { return focused_; }
    void SetCursor(const Rect& onDesktop);

    void Key(const KeyStroke& key);
    // True when the input method was asked; false when there is none.
    bool EndComposition();
    void Pump();

    // The composition shown now (UTF-8).
    const std::string& Shown() const { return shown_; }

private:
    enum class Outcome { Replied, Lost };
    // Reads until the reply to serial, holding what comes before it.
    Outcome Collect(u32 serial, std::vector<Message>& held, bool& handled);
    void Apply(const Message& m, const KeyStroke* current);
    void Act(const KeyStroke& key);
    void Lose();

    std::unique_ptr<Link> link_;
    Input& input_;
    std::uint32_t replyMs_;
    const char* name_ = "";
    bool focused_ = false;
    bool haveCursor_ = false;
    Rect cursor_;
    std::string shown_;
    // Commits seen since the last EndComposition began (it commits what
    // the input method only cleared).
    int commits_ = 0;
};

}  // namespace plat::ime

#pragma once
// What the windows get while the input method has the keys: the order of
// the keys, the compositions and the commits, whatever order the input
// method sends its commit, its empty composition and a key it hands back,
// and however late it answers. Pure: it knows the input method only through
// a Link (ImeLink.h), so its tests replay the exchanges recorded from IBus
// and fcitx5, and orders no input method sends.
//
// Contract:
//  - Nothing here waits: a key is sent and the session goes on; what comes
//    back is read by Pump (and after each call), without waiting.
//  - Key: the key state changes at once (Input::NoteKey). Keys reach the
//    handler in the order they were pressed: one the input method has not
//    answered yet holds those after it (the keys it does not get too).
//  - A key is settled once, by the first of: its answer, or replyMs passing
//    without it. Answered: a key it took reaches the handler as a taken key
//    first (Input::DeliverTakenKey: the windows may move the focus to an
//    edit on it), then what it sent about the key, in order (a key it hands
//    back last); a key it did not take comes after what it sent, as it does
//    without an input method, with the text it types. Unanswered in time:
//    what it has sent about the key so far counts as its answer (it took
//    it); where it has sent nothing of meaning (no text, no key, no
//    composition shown or ended), the composition shown is kept and the key
//    acts as typed without one. An error answer is unanswered.
//  - A commit or composition is taken up to its first 4 KB (more than any
//    edit holds).
//  - What the input method says about a call already settled (a late
//    commit, composition, handed-back key or answer) is dropped: a key is
//    never typed twice.
//  - EndComposition (a click, a focus change, a page change) keeps the
//    composition shown, committed into the window that has the focus, and
//    has the input method end its own (it loses and regains the focus):
//    what it commits for that is dropped, so the text comes once.
//  - The link comes ready later (or never): until then keys act as typed
//    without an input method, and the focus asked for is given it when it
//    is. An input method that goes away settles what it had not answered,
//    keeps the composition shown, and the session does nothing more
//    (Alive() false).
#include "platform/Input.h"
#include "platform/ime/ImeLink.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace plat::ime {

class Session {
public:
    // A key unanswered this long is settled without the answer.
    static constexpr std::uint32_t kReplyMs = 700;

    Session(std::unique_ptr<Link> link, Input& input, std::uint32_t replyMs = kReplyMs);

    bool Alive() const { return link_ != nullptr; }
    // The input context exists: keys go to the input method.
    bool Ready() const { return link_ && ready_; }
    const char* Name() const { return name_; }

    // Text input is wanted (an edit has the focus) and the window has the
    // keyboard: the input method's focus follows.
    void SetFocus(bool focused);
    bool Focused() const { return focused_; }
    void SetCursor(const Rect& onDesktop);

    // A key: to the input method while it has the focus; else acted as
    // typed without one (typing its text where `types`), after the keys
    // before it.
    void Key(const KeyStroke& key, bool types = true);
    // True when the input method was asked; false when there is none.
    bool EndComposition();
    // Reads what has come (a bounded amount at a time), and settles what is due.
    void Pump();
    // Calls still unanswered, settled or not.
    std::size_t Unanswered() const;

    // The composition shown now (UTF-8).
    const std::string& Shown() const { return shown_; }

private:
    enum class What : u8 { Key, FocusIn, FocusOut, Typed };
    struct Call {
        What what = What::Key;
        KeyStroke key;
        bool types = true;
        u32 serial = 0;
        std::uint32_t sentMs = 0;
        bool answered = false;  // its answer came, or none will
        bool handled = false;
        bool failed = false;
        bool settled = false;   // acted on: what comes about it now is dropped
        std::vector<Message> held;
    };

    void Read();
    void Take(Message m);
    void Drain();
    void Settle(Call& c);
    void Apply(const Message& m, const KeyStroke* current);
    void Act(const KeyStroke& key, bool types);
    // Sends a focus call, in order after the keys; false when it could not go.
    bool SendFocus(bool in);
    void CommitShown();
    void Lose();

    std::unique_ptr<Link> link_;
    Input& input_;
    std::uint32_t replyMs_;
    const char* name_ = "";
    bool ready_ = false;
    bool focused_ = false;
    bool haveCursor_ = false;
    bool draining_ = false;
    Rect cursor_;
    std::string shown_;
    std::deque<Call> calls_;
};

}  // namespace plat::ime

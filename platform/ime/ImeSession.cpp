#include "platform/ime/ImeSession.h"

#include "platform/Clock.h"
#include "platform/ime/KeySyms.h"

#include <algorithm>

namespace plat::ime {

Session::Session(std::unique_ptr<Link> link, Input& input, std::uint32_t replyMs)
    : link_(std::move(link)), input_(input), replyMs_(replyMs) {
    if (link_) name_ = link_->Name();
}

void Session::SetCursor(const Rect& onDesktop) {
    if (haveCursor_ && onDesktop == cursor_) return;
    cursor_ = onDesktop;
    haveCursor_ = true;
    if (link_ && focused_) link_->SetCursor(onDesktop);
}

void Session::SetFocus(bool focused) {
    if (!link_ || focused == focused_) return;
    focused_ = focused;
    if (focused) {
        // Nothing the focus brings needs waiting for: what it sends comes
        // before the answer to the next key.
        if (!link_->FocusIn()) return Lose();
        if (haveCursor_) link_->SetCursor(cursor_);
        return;
    }
    // The input method commits its composition on losing the focus; it
    // belongs to the window that has the focus now.
    std::vector<Message> held;
    bool handled = false;
    const u32 serial = link_->FocusOut();
    const Outcome o = serial ? Collect(serial, held, handled) : Outcome::Lost;
    for (const Message& m : held) Apply(m, nullptr);
    if (o == Outcome::Lost) Lose();
}

bool Session::EndComposition() {
    if (!link_) return false;
    if (shown_.empty()) return true;
    const std::string before = shown_;
    commits_ = 0;
    std::vector<Message> held;
    bool handled = false;
    const u32 serial = link_->FocusOut();
    const Outcome o = serial ? Collect(serial, held, handled) : Outcome::Lost;
    for (const Message& m : held) Apply(m, nullptr);
    if (o == Outcome::Lost) {
        Lose();
        return true;
    }
    if (commits_ == 0 && !before.empty()) {
        // Cleared, not committed (as fcitx5's own Reset does): the player saw
        // it typed, so it is kept.
        if (!shown_.empty()) {
            shown_.clear();
            input_.DeliverComposition("");
        }
        input_.DeliverText(TypedToCp949(before));
    }
    // What was delivered may have ended the session (a window's handler
    // ran a key of its own meanwhile).
    if (link_ && focused_) {
        if (!link_->FocusIn()) {
            Lose();
            return true;
        }
        if (haveCursor_) link_->SetCursor(cursor_);
    }
    return true;
}

void Session::Key(const KeyStroke& key) {
    input_.NoteKey(key.dik, !key.release);
    const u32 serial = link_ && focused_ ? link_->ProcessKey(key) : 0;
    if (!serial) {
        if (link_ && focused_) Lose();
        Act(key);
        return;
    }
    std::vector<Message> held;
    bool handled = false;
    const Outcome o = Collect(serial, held, handled);
    // A key handed back is the key that ended the composition: it acts
    // after the text, whichever the input method sent first.
    std::stable_partition(held.begin(), held.end(), [](const Message& m) { return m.kind != Message::Kind::Forward; });
    // The windows learn of a taken key before what it made: a page that
    // moves the focus to its chat input on a key does so first.
    if (handled && !key.release) input_.DeliverTakenKey(key.dik);
    for (const Message& m : held) Apply(m, &key);
    if (o == Outcome::Lost) Lose();
    if (!handled) Act(key);
}

void Session::Pump() {
    Message m;
    while (link_ && link_->Next(m, 0)) {
        if (m.kind == Message::Kind::Gone) {
            Lose();
            return;
        }
        Apply(m, nullptr);
    }
}

Session::Outcome Session::Collect(u32 serial, std::vector<Message>& held, bool& handled) {
    const std::uint32_t start = NowMs();
    for (;;) {
        const std::uint32_t spent = NowMs() - start;
        if (spent >= replyMs_) return Outcome::Lost;
        Message m;
        if (!link_->Next(m, replyMs_ - spent)) continue;
        switch (m.kind) {
        case Message::Kind::Gone: return Outcome::Lost;
        case Message::Kind::Failed:
            if (m.serial == serial) return Outcome::Lost;
            break;
        case Message::Kind::Reply:
            if (m.serial == serial) {
                handled = m.handled;
                return Outcome::Replied;
            }
            break;  // a call that needed no waiting for
        default: held.push_back(std::move(m)); break;
        }
    }
}

void Session::Apply(const Message& m, const KeyStroke* current) {
    switch (m.kind) {
    case Message::Kind::Commit:
        ++commits_;
        // A commit ends what was shown, in the edit as here.
        shown_.clear();
        input_.DeliverText(TypedToCp949(m.utf8));
        break;
    case Message::Kind::Preedit:
        if (m.utf8 == shown_) break;
        shown_ = m.utf8;
        input_.DeliverComposition(TypedToCp949(m.utf8));
        break;
    case Message::Kind::Forward: {
        KeyStroke k = m.key;
        // The key handed back is the key being answered, as a rule; its own
        // code then, else the one its name gives.
        if (current && k.keysym == current->keysym && (k.keycode == 0 || k.keycode == current->keycode)) {
            k.keycode = current->keycode;
            k.dik = current->dik;
            k.repeat = current->repeat;
        } else {
            k.dik = DikOfKey(k.keysym, k.keycode);
        }
        Act(k);
        break;
    }
    default: break;
    }
}

void Session::Act(const KeyStroke& key) {
    input_.DeliverKey(key.dik, !key.release, key.repeat);
    if (!key.release) input_.DeliverText(TypedText(key.keysym, key.state));
}

void Session::Lose() {
    link_.reset();
    focused_ = false;
    if (shown_.empty()) return;
    // What the player saw typed is kept.
    const std::string text = TypedToCp949(shown_);
    shown_.clear();
    input_.DeliverComposition("");
    input_.DeliverText(text);
}

}  // namespace plat::ime

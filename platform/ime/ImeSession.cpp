#include "platform/ime/ImeSession.h"

#include "platform/Clock.h"
#include "platform/ime/KeySyms.h"

#include <algorithm>

namespace plat::ime {

namespace {

// Messages one Pump takes: an input method that floods is read over several
// steps, never in one.
constexpr int kMessagesPerPump = 256;

// No edit holds more than this: the rest of a longer text (an input method
// that commits a megabyte) is not worth a step's time converting.
constexpr std::size_t kMaxTextBytes = 4096;

std::string Capped(const std::string& utf8) {
    if (utf8.size() <= kMaxTextBytes) return utf8;
    std::size_t n = kMaxTextBytes;
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
    return utf8.substr(0, n);
}

// Whether what came about a key says the input method took it: text, a key
// handed back, or a composition that shows or ends something (a flood of
// empty ones while nothing is composed says nothing).
bool Says(const std::vector<Message>& held, bool composing) {
    for (const Message& m : held) {
        if (m.kind == Message::Kind::Commit || m.kind == Message::Kind::Forward) return true;
        if (m.kind == Message::Kind::Preedit && (composing || !m.utf8.empty())) return true;
    }
    return false;
}

}  // namespace

Session::Session(std::unique_ptr<Link> link, Input& input, std::uint32_t replyMs)
    : link_(std::move(link)), input_(input), replyMs_(replyMs) {
    if (link_) {
        name_ = link_->Name();
        ready_ = link_->Ready();
    }
}

void Session::SetCursor(const Rect& onDesktop) {
    if (haveCursor_ && onDesktop == cursor_) return;
    cursor_ = onDesktop;
    haveCursor_ = true;
    if (Ready() && focused_) link_->SetCursor(onDesktop);
}

void Session::SetFocus(bool focused) {
    if (!link_ || focused == focused_) return;
    focused_ = focused;
    if (!ready_) return;  // given when the link is ready
    if (focused) {
        if (SendFocus(true) && haveCursor_) link_->SetCursor(cursor_);
        return;
    }
    // What was shown belongs to the window that has the focus now: kept
    // here, and what the input method commits on losing the focus dropped.
    CommitShown();
    SendFocus(false);
}

bool Session::SendFocus(bool in) {
    Call c;
    c.what = in ? What::FocusIn : What::FocusOut;
    c.serial = in ? link_->FocusIn() : link_->FocusOut();
    if (!c.serial) {
        Lose();
        return false;
    }
    c.sentMs = NowMs();
    // Losing the focus is settled here: what it brings is dropped.
    c.settled = !in;
    calls_.push_back(std::move(c));
    return true;
}

bool Session::EndComposition() {
    if (!link_) return false;
    if (shown_.empty()) return true;
    CommitShown();
    // The input method ends its own composition too (it commits it or
    // clears it): that is dropped, the text was given above.
    if (ready_ && focused_ && SendFocus(false) && SendFocus(true) && haveCursor_) link_->SetCursor(cursor_);
    return true;
}

void Session::Key(const KeyStroke& key, bool types) {
    input_.NoteKey(key.dik, !key.release);
    Call c;
    c.key = key;
    c.types = types;
    c.sentMs = NowMs();
    if (Ready() && focused_) {
        c.serial = link_->ProcessKey(key);
        if (!c.serial) Lose();
    }
    if (!c.serial) {
        c.what = What::Typed;
        c.answered = true;
        if (calls_.empty()) {
            // Nothing waits before it.
            Act(key, types);
            return;
        }
    }
    calls_.push_back(std::move(c));
    Read();
    Drain();
}

void Session::Pump() {
    Read();
    Drain();
}

std::size_t Session::Unanswered() const {
    return static_cast<std::size_t>(
        std::count_if(calls_.begin(), calls_.end(), [](const Call& c) { return !c.answered; }));
}

void Session::Read() {
    Message m;
    for (int i = 0; i < kMessagesPerPump && link_ && link_->Next(m); ++i) Take(std::move(m));
}

void Session::Take(Message m) {
    switch (m.kind) {
    case Message::Kind::Ready:
        ready_ = true;
        if (focused_ && SendFocus(true) && haveCursor_) link_->SetCursor(cursor_);
        return;
    case Message::Kind::Gone: Lose(); return;
    case Message::Kind::Reply:
    case Message::Kind::Failed: {
        auto it = std::find_if(calls_.begin(), calls_.end(),
                               [&](const Call& c) { return !c.answered && c.serial == m.serial; });
        if (it == calls_.end()) return;  // a call that needed no waiting for
        // Answers come in the order of the calls: one before it will have none.
        for (auto before = calls_.begin(); before != it; ++before)
            if (!before->answered) {
                before->answered = true;
                before->failed = true;
            }
        it->answered = true;
        it->handled = m.kind == Message::Kind::Reply && m.handled;
        it->failed = m.kind == Message::Kind::Failed;
        Drain();
        return;
    }
    default: break;
    }
    // About the first call not yet answered, if any; by itself otherwise.
    auto it = std::find_if(calls_.begin(), calls_.end(), [](const Call& c) { return !c.answered; });
    if (it == calls_.end()) {
        Apply(m, nullptr);
        return;
    }
    if (it->settled) return;  // too late: that call was acted on without it
    it->held.push_back(std::move(m));
}

void Session::Drain() {
    // What is delivered may come back here (a window moving its caret, a
    // page ending the composition); the outer pass picks up what it adds.
    if (draining_) return;
    draining_ = true;
    for (std::size_t i = 0; i < calls_.size(); ++i) {
        Call& c = calls_[i];
        if (c.settled) continue;
        if (!c.answered && link_ && NowMs() - c.sentMs < replyMs_) break;
        c.settled = true;
        Call taken;
        taken.what = c.what;
        taken.key = c.key;
        taken.types = c.types;
        taken.answered = c.answered;
        taken.handled = c.handled;
        taken.failed = c.failed || !c.answered;
        taken.held.swap(c.held);
        Settle(taken);
    }
    // A call settled and answered is over; one settled but unanswered stays,
    // so that what comes about it later is known as late.
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const Call& c) { return c.settled && c.answered; }),
                 calls_.end());
    draining_ = false;
}

void Session::Settle(Call& c) {
    switch (c.what) {
    case What::Typed: Act(c.key, c.types); return;
    case What::FocusIn:
    case What::FocusOut:
        for (const Message& m : c.held) Apply(m, nullptr);
        return;
    case What::Key: break;
    }
    // Unanswered (late, failed): what it sent about the key says it took it.
    const bool handled = c.failed ? Says(c.held, !shown_.empty()) : c.handled;
    // A key handed back is the key that ended the composition: it acts
    // after the text, whichever the input method sent first.
    std::stable_partition(c.held.begin(), c.held.end(),
                          [](const Message& m) { return m.kind != Message::Kind::Forward; });
    // The windows learn of a taken key before what it made: a page that
    // moves the focus to its chat input on a key does so first.
    if (handled && !c.key.release) input_.DeliverTakenKey(c.key.dik);
    for (const Message& m : c.held) Apply(m, &c.key);
    if (handled) return;
    // Without its answer the key is typed as without an input method, after
    // what the player saw composed.
    if (c.failed) CommitShown();
    Act(c.key, true);
}

void Session::Apply(const Message& m, const KeyStroke* current) {
    switch (m.kind) {
    case Message::Kind::Commit:
        // A commit ends what was shown, in the edit as here.
        shown_.clear();
        input_.DeliverText(TypedToCp949(Capped(m.utf8)));
        break;
    case Message::Kind::Preedit: {
        const std::string text = Capped(m.utf8);
        if (text == shown_) break;
        shown_ = text;
        input_.DeliverComposition(TypedToCp949(text));
        break;
    }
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
        Act(k, true);
        break;
    }
    default: break;
    }
}

void Session::Act(const KeyStroke& key, bool types) {
    input_.DeliverKey(key.dik, !key.release, key.repeat);
    if (types && !key.release) input_.DeliverText(TypedText(key.keysym, key.state));
}

void Session::CommitShown() {
    if (shown_.empty()) return;
    // What the player saw typed is kept.
    const std::string text = TypedToCp949(shown_);
    shown_.clear();
    input_.DeliverComposition("");
    input_.DeliverText(text);
}

void Session::Lose() {
    if (!link_) return;
    link_.reset();
    ready_ = false;
    focused_ = false;
    // Nothing more will come: what was sent is settled with what came, and
    // then the composition still shown is kept.
    for (Call& c : calls_)
        if (!c.answered) {
            c.answered = true;
            c.failed = true;
        }
    Drain();
    CommitShown();
}

}  // namespace plat::ime

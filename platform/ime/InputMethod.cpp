#include "platform/ime/InputMethod.h"

#include "platform/Clock.h"
#include "platform/Trace.h"
#include "platform/ime/ImeLinks.h"
#include "platform/ime/KeySyms.h"

#include <cstdlib>
#include <string_view>

namespace plat::ime {

namespace {

enum class Named { None, IBus, Fcitx };

Named NameIn(const char* value) {
    if (!value) return Named::None;
    const std::string_view v(value);
    if (v.find("fcitx") != std::string_view::npos) return Named::Fcitx;
    if (v.find("ibus") != std::string_view::npos) return Named::IBus;
    return Named::None;
}

// The input method the desktop names for its programs.
Named Desktop() {
    for (const char* var : {"SDL_IM_MODULE", "GTK_IM_MODULE", "QT_IM_MODULE"})
        if (Named k = NameIn(std::getenv(var)); k != Named::None) return k;
    if (const char* mods = std::getenv("XMODIFIERS")) {
        const std::string_view m(mods);
        if (m.find("@im=fcitx") != std::string_view::npos) return Named::Fcitx;
        if (m.find("@im=ibus") != std::string_view::npos) return Named::IBus;
    }
    return Named::None;
}

// A missing input method is looked for again this often: one started again
// is found well within two seconds.
constexpr std::uint32_t kRetryMs = 500;

struct Busy {
    explicit Busy(int& n) : n_(n) { ++n_; }
    ~Busy() { --n_; }
    int& n_;
};

}  // namespace

InputMethod::InputMethod(Input& input) : input_(input) {
    kind_ = Desktop() == Named::Fcitx ? Kind::Fcitx : Kind::IBus;
    Connect();
}

void InputMethod::Connect() {
    nextTryMs_ = NowMs() + kRetryMs;
    // At start the other one too, where the desktop's cannot be reached;
    // later only the one in use.
    const bool both = first_;
    first_ = false;
    for (Kind k : {kind_, kind_ == Kind::Fcitx ? Kind::IBus : Kind::Fcitx}) {
        std::string why;
        std::unique_ptr<Link> link = k == Kind::Fcitx ? ConnectFcitx(why) : ConnectIBus(why);
        if (link) {
            kind_ = k;
            session_ = std::make_unique<Session>(std::move(link), input_);
            Follow();
            return;
        }
        if (!both) return;
    }
}

void InputMethod::Follow() {
    if (!session_) return;
    if (session_->Ready() && !ready_) {
        ready_ = true;
        name_ = session_->Name();
        trace::Event("ime", {name_});
    }
    if (!session_->Alive()) {
        // Not while a call into it is under way (what it delivers comes
        // back here): the session must outlive it.
        if (busy_) return;
        if (ready_) trace::Event("ime", {"lost", name_});
        ready_ = false;
        session_.reset();
        return;
    }
    Busy b(busy_);
    session_->SetFocus(wanted_ && composes_ && windowFocus_);
}

void InputMethod::SetWanted(bool wanted, const Rect& caretOnDesktop, bool composes) {
    wanted_ = wanted;
    composes_ = composes;
    if (session_ && wanted) session_->SetCursor(caretOnDesktop);
    Follow();
}

void InputMethod::SetWindowFocus(bool focused) {
    windowFocus_ = focused;
    Follow();
}

void InputMethod::Key(const KeyStroke& key) {
    // Text is typed only where an edit wants it (the race reads its keys alone).
    const bool types = wanted_ && windowFocus_;
    if (!session_) {
        input_.FeedKey(key.dik, !key.release, key.repeat);
        if (types && !key.release) input_.FeedText(TypedText(key.keysym, key.state));
        return;
    }
    {
        Busy b(busy_);
        session_->Key(key, types);
    }
    Follow();
}

bool InputMethod::EndComposition() {
    if (!session_) return false;
    bool asked;
    {
        Busy b(busy_);
        asked = session_->EndComposition();
    }
    Follow();
    return asked;
}

void InputMethod::Pump() {
    if (session_) {
        {
            Busy b(busy_);
            session_->Pump();
        }
        Follow();
    }
    if (!session_ && static_cast<std::int32_t>(NowMs() - nextTryMs_) >= 0) Connect();
}

}  // namespace plat::ime

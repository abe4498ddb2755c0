#include "platform/ime/InputMethod.h"

#include "platform/Clock.h"
#include "platform/Trace.h"
#include "platform/ime/ImeLinks.h"

#include <cstdlib>
#include <string_view>

namespace plat::ime {

namespace {

enum class Kind { None, IBus, Fcitx };

Kind Named(const char* value) {
    if (!value) return Kind::None;
    const std::string_view v(value);
    if (v.find("fcitx") != std::string_view::npos) return Kind::Fcitx;
    if (v.find("ibus") != std::string_view::npos) return Kind::IBus;
    return Kind::None;
}

// The input method the desktop names for its programs.
Kind Desktop() {
    for (const char* var : {"SDL_IM_MODULE", "GTK_IM_MODULE", "QT_IM_MODULE"})
        if (Kind k = Named(std::getenv(var)); k != Kind::None) return k;
    if (const char* mods = std::getenv("XMODIFIERS")) {
        const std::string_view m(mods);
        if (m.find("@im=fcitx") != std::string_view::npos) return Kind::Fcitx;
        if (m.find("@im=ibus") != std::string_view::npos) return Kind::IBus;
    }
    return Kind::None;
}

constexpr std::uint32_t kRetryMs = 3000;

struct Busy {
    explicit Busy(int& n) : n_(n) { ++n_; }
    ~Busy() { --n_; }
    int& n_;
};

}  // namespace

InputMethod::InputMethod(Input& input) : input_(input) { Connect(); }

void InputMethod::Connect() {
    tried_ = true;
    triedAt_ = NowMs();
    const Kind first = Desktop() == Kind::Fcitx ? Kind::Fcitx : Kind::IBus;
    for (Kind k : {first, first == Kind::Fcitx ? Kind::IBus : Kind::Fcitx}) {
        std::string why;
        std::unique_ptr<Link> link = k == Kind::Fcitx ? ConnectFcitx(why) : ConnectIBus(why);
        if (!link) continue;
        session_ = std::make_unique<Session>(std::move(link), input_);
        name_ = session_->Name();
        trace::Event("ime", {name_});
        return;
    }
}

void InputMethod::Follow() {
    if (session_ && !session_->Alive()) {
        if (busy_) return;
        trace::Event("ime", {"lost", name_});
        session_.reset();
        return;
    }
    if (!session_) return;
    Busy b(busy_);
    session_->SetFocus(wanted_ && composes_ && windowFocus_);
}

void InputMethod::SetWanted(bool wanted, const Rect& caretOnDesktop, bool composes) {
    const bool becomes = wanted && !wanted_;
    wanted_ = wanted;
    composes_ = composes;
    if (becomes && !session_ && (!tried_ || NowMs() - triedAt_ >= kRetryMs)) Connect();
    if (session_ && wanted) session_->SetCursor(caretOnDesktop);
    Follow();
}

void InputMethod::SetWindowFocus(bool focused) {
    windowFocus_ = focused;
    Follow();
}

void InputMethod::Key(const KeyStroke& key) {
    if (!session_) {
        input_.FeedKey(key.dik, !key.release, key.repeat);
        return;
    }
    {
        Busy b(busy_);
        session_->Key(key);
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
    if (!session_) return;
    {
        Busy b(busy_);
        session_->Pump();
    }
    Follow();
}

}  // namespace plat::ime

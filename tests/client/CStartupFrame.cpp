/*
 * Runs the login frame: screenshot key, animation timer, login time-out, message boxes and the
 * shutdown. Box answers and the time-out are handled in calls posted to the main loop; the
 * one-shot behind the time-out fires on a thread of its own and merely posts. closed_ and
 * loginGeneration_ let a late time-out find out that it no longer counts. Close is the common end
 * of the time-out and of a closing box.
 */
#include "tests/client/CStartupFrame.h"

#include "platform/Clock.h"
#include "platform/Cp949.h"
#include "platform/Env.h"
#include "platform/EventLoop.h"
#include "platform/MessageBox.h"
#include "platform/Trace.h"

#include <string>

CStartupFrame::CStartupFrame(IFrameHost& host) : host_(host) {
    SetPage(Page::Login);
    plat::GetInput().SetHandler(this);
}

CStartupFrame::~CStartupFrame() {
    // Another handler may have taken over since; it must stay.
    if (plat::GetInput().Handler() == this) plat::GetInput().SetHandler(nullptr);
    StopLoginTimeout();
    StopUITimer();
}

void CStartupFrame::OnKeyUp(const plat::KeyEvent& key) {
    if (key.dik != plat::dik::SysRq) return;
    const std::uint32_t now = plat::NowMs();
    // Unsigned subtraction survives the wrap of the 32-bit clock: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (now - lastCapture_ > kCaptureSpacingMs) {
        host_.SaveScreenshot();
        lastCapture_ = now;
    }
}

bool CStartupFrame::StartUITimer() {
    StopUITimer();
    if (!plat::MainLoop().SetTimer(this, kUITimerId, 100, [this] { OnUITick(); })) {
        plat::ShowMessageBox(plat::BoxKind::Ok, "Plinkerdrome", plat::KR("타이머를 설정할 수 없습니다."));
        return false;
    }
    return true;
}

void CStartupFrame::StopUITimer() { plat::MainLoop().KillTimer(this, kUITimerId); }

bool CStartupFrame::UITimerRunning() const { return plat::MainLoop().HasTimer(this, kUITimerId); }

void CStartupFrame::OnUITick() {
    // At 100 ms a tick, the 32 frames repeat every 3.2 seconds.
    animationFrame_ = (animationFrame_ + 1) % 32;
}

bool CStartupFrame::StartLoginTimeout() {
    StopLoginTimeout();
    // The callback carries this number and any later stop raises the counter: started at 7,
    // stopped at 8, a call already posted with 7 is ignored.
    const std::uint64_t generation = ++loginGeneration_;
    std::uint64_t id = plat::GetClock().StartOneShot(kLoginTimeoutMs, [this, generation] {
        // The timer's own thread: only post; the main thread acts.
        plat::MainLoop().Post([this, generation] { OnLoginTimeout(generation); });
    });
    loginTimeout_ = id;
    if (id == 0) {
        plat::ShowMessageBox(plat::BoxKind::Ok, "Plinkerdrome", plat::KR("로그인 타이머를 설정할 수 없습니다."));
        return false;
    }
    return true;
}

void CStartupFrame::StopLoginTimeout() {
    if (loginTimeout_) plat::GetClock().CancelOneShot(loginTimeout_);
    loginTimeout_ = 0;
    ++loginGeneration_;
}

void CStartupFrame::OnLoginTimeout(std::uint64_t generation) {
    // A time-out stopped after it fired but before this ran does nothing.
    if (generation != loginGeneration_ || loginTimeout_ == 0 || closed_) return;
    loginTimeout_ = 0;
    // The links close before the box is shown, and Close asks for it again, so the host must
    // accept a second call.
    host_.CloseGame();
    host_.CloseLobby();
    plat::ShowMessageBox(plat::BoxKind::Ok, "Plinkerdrome", host_.GetString("PANEL_LOGIN_TIMEOUT_LOBBY_SERVER"));
    Close();
}

void CStartupFrame::SetPage(Page page) {
    page_ = page;
    plat::trace::Page(static_cast<int>(ToInt(page)));
}

void CStartupFrame::ShowMessageBox(const char* text, MessageBoxKind kind) {
    boxShown_ = true;
    // The text is copied, as the caller's buffer may be gone when the posted call runs.
    const std::string body = text ? text : "";
    shownBoxes_.push_back(body);
    plat::trace::Box("cmb" + std::to_string(ToInt(kind)), "", body);
    // The box is modeless: the answer comes from the main loop, after the
    // handler that showed it.
    plat::MainLoop().Post([this, body, kind] {
        if (!plat::env::Headless()) {
            plat::ShowMessageBox(kind == MessageBoxKind::OkCancel ? plat::BoxKind::OkCancel : plat::BoxKind::Ok, "Plinkerdrome",
                                 body, true);
        }
        boxShown_ = false;
        if (kind == MessageBoxKind::Closes) Close();
    });
}

// Headless runs show nothing and count as Ok.
bool CStartupFrame::RunModalBox(const char* text) {
    const std::string body = text ? text : "";
    plat::trace::Box("cmb0", "", body);
    return plat::env::Headless() || plat::ShowMessageBox(plat::BoxKind::Ok, "Plinkerdrome", body, true) == plat::BoxAnswer::Ok;
}

void CStartupFrame::Close() {
    if (closed_) return;
    // Set first, so a Close or time-out that comes in during the shutdown does nothing.
    closed_ = true;
    StopUITimer();
    StopLoginTimeout();
    host_.CloseGame();
    host_.CloseLobby();
    plat::MainLoop().Quit(0);
}

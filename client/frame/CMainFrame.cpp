#include "client/frame/CMainFrame.h"

#include "engine/resources/KResourceManager.h"

#include "platform/Clock.h"
#include "platform/Cp949.h"
#include "platform/Display.h"
#include "platform/Env.h"
#include "platform/EventLoop.h"
#include "platform/MessageBox.h"
#include "platform/Trace.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Screen.h"

#include <string>

namespace {

constexpr const char* kCaption = "Plinkerdrome";

}  // namespace

// Pages: login, first car, channel list, lobby, game room, garage, item shop,
// car shop, race, emoticon shop.
const CMainFrame::SlotInfo CMainFrame::kPageSlots[kPageCount] = {
    {142, 640, 480}, {160, 640, 480}, {130, 640, 480}, {141, 640, 480}, {140, 640, 480},
    {211, 640, 480}, {168, 640, 480}, {210, 640, 480}, {209, 640, 480}, {221, 640, 480},
};

const CMainFrame::SlotInfo CMainFrame::kPopupSlots[kPopupCount] = {
    {167, 336, 160},  // whisper
    {170, 336, 226},  // invitation received
    {162, 353, 324},  // profile
    {171, 198, 291},  // invite list
    {208, 336, 191},  // expulsion vote
    {166, 336, 191},  // expulsion request
    {161, 324, 299},  // make room
    {163, 372, 290},  // help
    {165, 226, 294},  // options
    {172, 336, 191},  // invite request
    {174, 282, 150},  // room password
    {207, 336, 177},  // invitation refused
    {212, 360, 160},  // message box
    {217, 336, 288},  // report
    {218, 198, 291},  // map list
    {219, 340, 339},  // car list
};

CMainFrame::CMainFrame(IFrameHost& host) : host_(host) {}

CMainFrame::~CMainFrame() {
    StopLoginTimeout();
    StopUITimer();
    if (IsWindow()) DestroyWindow();
    // The dialogs go before the frame's own members; their windows went with
    // the frame's.
    m_pOverlayDialog = nullptr;
    for (auto& p : popups_) p.reset();
    for (auto& p : pages_) p.reset();
}

void CMainFrame::PlayEffect(const char* name) {
    const std::string file = std::string(name) + ".wav";
    host_.PlayEffect(name, file.c_str());
}

bool CMainFrame::OpenDisplay(bool windowed) {
    plat::Display& display = plat::GetDisplay();
    if (!display.IsOpen() && !display.Open(kCaption, windowed)) return false;
    display.SetTitle(kCaption);
    return plat::ui::TheScreen().Attached() || plat::ui::TheScreen().Attach(display);
}

bool CMainFrame::CreateFrame() { return CreateFrame(LobbyDialogFactory{}, nullptr); }

bool CMainFrame::CreateFrame(const LobbyDialogFactory& dialogs, const LobbyContext& context) {
    return CreateFrame(dialogs, &context);
}

bool CMainFrame::CreateFrame(const LobbyDialogFactory& make, const LobbyContext* context) {
    if (IsWindow()) return false;
    // The client area is the whole 640 x 480 desktop of the window layer;
    // the display centres its window on the real desktop.
    if (!CreateWindowed(nullptr, plat::Rect::FromSize(0, 0, 640, 480), 0, 0, true)) return false;
    SetWindowText(kCaption);
    plat::ui::TheDesktop().SetMainWindow(this);
    plat::ui::CreateFrameFonts(GetString("PD_FONT"));
    SetFont(plat::ui::GetFrameFonts().normal, false);
    if (context) LoadIconLists(context->resources.GetTitleDir());

    if (context && make.page) {
        for (int i = 0; i < kPageCount; ++i) {
            pages_[i] = make.page(static_cast<Page>(i), *context);
            if (pages_[i]) pages_[i]->Create(kPageSlots[i].idd, this, kPageSlots[i].cx, kPageSlots[i].cy, 0);
        }
    }
    if (context && make.popup) {
        for (int i = 0; i < kPopupCount; ++i) {
            popups_[i] = make.popup(static_cast<Popup>(i), *context);
            if (popups_[i]) popups_[i]->Create(kPopupSlots[i].idd, this, kPopupSlots[i].cx, kPopupSlots[i].cy, 0);
        }
    }
    SetPage(Page::Login);
    return true;
}

void CMainFrame::LoadIconLists(const std::string& titleDir) {
    // Files of the title directory stand in for the program's own bitmap
    // resources; a missing file leaves its list empty and its icons undrawn.
    constexpr u32 kMagenta = 0xFF00FF;
    const plat::PixelFormat format = plat::ui::TheCompositor().Format();
    levelIcons_.Create(16, 16);
    levelIcons_.AddFromFile(titleDir + "\\" + kLevelIconsFile, format, kMagenta);
    roomIcons_.Create(12, 12);
    roomIcons_.AddFromFile(titleDir + "\\" + kRoomIconsFile, format, kMagenta);
}

void CMainFrame::SetPage(Page page) {
    // A page left before its first whole frame is pictured as it was shown
    // (nothing of the race page shows before the engine's first frame).
    if (shotPending_ && *shotPending_ != page) TakePageShot(false);
    previousPage_ = m_nCurrentPage;
    m_nCurrentPage = page;
    plat::trace::Page(static_cast<int>(ToInt(page)));

    for (auto& p : pages_)
        if (p) p->ShowWindow(false);
    for (int i = 0; i < kPopupCount; ++i) {
        CFrameDialog* d = popups_[i].get();
        if (!d || i == ToInt(Popup::Options)) continue;
        if (i == ToInt(Popup::MessageBox)) {
            // Notices and program-closing messages stay across a switch.
            CFrameMessageBox* box = d->AsMessageBox();
            const MessageBoxKind kind = box ? box->GetKind() : MessageBoxKind::Ok;
            if (kind != MessageBoxKind::Ok && kind != MessageBoxKind::OkCancel) continue;
        }
        d->ShowWindow(false);
    }

    // On the pages whose keys go to their chat input, the key that moves the
    // focus there types its character too.
    plat::ui::TheDesktop().KeepTextInput(page == Page::Lobby || page == Page::ItemShop || page == Page::GameRoom);

    CFrameDialog* d = GetPage(page);
    switch (page) {
    case Page::Login:
        if (d) d->ShowWindow(true);
        break;
    case Page::FirstCar:
        if (d) {
            d->EnterPage(previousPage_);
            d->ShowWindow(true);
        }
        break;
    case Page::Race:
        if (d) {
            d->ShowWindow(true);
            d->SetFocus();
        }
        break;
    case Page::ChannelList: case Page::Lobby: case Page::GameRoom: case Page::Garage: case Page::ItemShop:
    case Page::CarShop: case Page::EmoticonShop:
        PlayEffect("lobby_page");
        if (!d) break;
        d->EnterPage(previousPage_);
        d->ShowWindow(true);
        break;
    default: break;  // other numbers only hide
    }
    // The page's picture waits for its first whole frame: its first tick
    // draws what it draws outside a paint (the car previews), and the
    // engine draws the race page. Switched to again before that, it is
    // pictured once.
    if (!plat::env::ShotsDir().empty()) shotPending_ = page;
}

void CMainFrame::TakePageShot(bool engineFrame) {
    if (!shotPending_ || (*shotPending_ == Page::Race) != engineFrame) return;
    const std::string tag = "page" + std::to_string(ToInt(*shotPending_));
    shotPending_.reset();
    // The engine's frame is the one shown; presenting the window layer's
    // over it would picture the page under the race.
    if (engineFrame)
        plat::SaveShot(tag);
    else
        plat::ui::TheScreen().Shot(tag);
}

void CMainFrame::EngineFrameShown() { TakePageShot(true); }

void CMainFrame::ShowPopup(PopupNumber number) {
    CFrameDialog* d = nullptr;
    switch (number) {
    case PopupNumber::Help: d = GetPopup(Popup::Help); break;
    case PopupNumber::MapList: d = GetPopup(Popup::MapList); break;
    case PopupNumber::CarList: d = GetPopup(Popup::CarList); break;
    case PopupNumber::Options: d = GetPopup(Popup::Options); break;
    case PopupNumber::MakeRoomChange: case PopupNumber::MakeRoomNew:
        d = GetPopup(Popup::MakeRoom);
        if (d && !d->m_bShown) d->SetPopupMode(number == PopupNumber::MakeRoomChange ? 0 : 1);
        break;
    default: break;  // the friend-list windows, never created in this client
    }
    if (!d || d->m_bShown) return;
    d->CenterWindow();
    d->ShowWindow(true);
    plat::trace::Popup(static_cast<int>(ToInt(number)));
    PlayEffect("lobby_ok");
    // A picture of the popup for PDROME_SHOTS, once it is painted.
    if (!plat::env::ShotsDir().empty()) {
        const std::string tag = "popup" + std::to_string(ToInt(number));
        plat::MainLoop().Post([tag] { plat::ui::TheScreen().Shot(tag); });
    }
}

void CMainFrame::RecenterPopups() {
    for (int i = 0; i < kPopupCount; ++i)
        if (i != ToInt(Popup::MessageBox) && popups_[i] && popups_[i]->m_bShown) popups_[i]->CenterWindow();
}

bool CMainFrame::IsMessageBoxShown() const {
    const CFrameDialog* d = GetMessageBoxDialog();
    return d && d->m_bShown;
}

void CMainFrame::ShowMessageBox(const char* text, MessageBoxKind kind) {
    CFrameDialog* d = GetMessageBoxDialog();
    CFrameMessageBox* box = d ? d->AsMessageBox() : nullptr;
    if (!box) return;
    // A box whose OK closes the client stays: the client cannot go on, and
    // a later text must not take that way out from the player.
    if (d->m_bShown && box->GetKind() == MessageBoxKind::Closes) return;
    d->CenterWindow();
    box->SetMessage(text, kind, 1);
    d->ShowWindow(true);
    // Shown windows were activated: Enter and Esc go to the box.
    d->SetFocus();
}

plat::ui::HitArea CMainFrame::OnNcHitTest(plat::Point pt) const {
    return host_.InGame() ? plat::ui::HitArea::Nowhere : plat::ui::Window::OnNcHitTest(pt);
}

bool CMainFrame::RunModalBox(const char* text) {
    CFrameDialog* d = GetMessageBoxDialog();
    CFrameMessageBox* box = d ? d->AsMessageBox() : nullptr;
    return !box || box->RunModalCopy(text, MessageBoxKind::Ok, 1);
}

bool CMainFrame::StartUITimer() {
    StopUITimer();
    if (!SetTimer(kUITimerId, kUITimerMs)) {
        plat::ShowMessageBox(plat::BoxKind::Ok, kCaption, plat::KR("타이머를 설정할 수 없습니다."), true);
        return false;
    }
    m_nUITimerId = kUITimerId;
    return true;
}

void CMainFrame::StopUITimer() {
    if (m_nUITimerId) KillTimer(m_nUITimerId);
    m_nUITimerId = 0;
}

void CMainFrame::OnUITick() {
    animationFrame_ = (animationFrame_ + 1) % 32;
    if (m_pOverlayDialog) {
        m_pOverlayDialog->OnTick();
        return;
    }
    if (m_nCurrentPage == Page::Race) return;
    if (CFrameDialog* d = GetPage(m_nCurrentPage)) d->OnTick();
    TakePageShot(false);
}

bool CMainFrame::StartLoginTimeout() {
    StopLoginTimeout();
    const std::uint64_t generation = ++loginGeneration_;
    auto alive = Handle();
    m_nLoginTimeoutId = plat::GetClock().StartOneShot(kLoginTimeoutMs, [this, alive, generation] {
        // The timer's own thread: it only posts; the main thread acts.
        plat::MainLoop().Post([this, alive, generation] {
            auto p = alive.lock();
            if (p && *p) OnLoginTimeout(generation);
        });
    });
    if (m_nLoginTimeoutId == 0) {
        plat::ShowMessageBox(plat::BoxKind::Ok, kCaption, plat::KR("로그인 타이머를 설정할 수 없습니다."), true);
        return false;
    }
    return true;
}

void CMainFrame::StopLoginTimeout() {
    if (m_nLoginTimeoutId) plat::GetClock().CancelOneShot(m_nLoginTimeoutId);
    m_nLoginTimeoutId = 0;
    ++loginGeneration_;
}

void CMainFrame::OnLoginTimeout(std::uint64_t generation) {
    // Stopped or restarted after the timer's thread posted: nothing to do.
    if (generation != loginGeneration_ || m_nLoginTimeoutId == 0 || closing_) return;
    m_nLoginTimeoutId = 0;
    closeAsked_ = true;  // the closed lobby is this close's, not a loss to report
    host_.CloseGame();
    host_.CloseLobby();
    plat::ShowMessageBox(plat::BoxKind::Ok, kCaption, GetString("PANEL_LOGIN_TIMEOUT_LOBBY_SERVER"), false);
    PostClose();
}

bool CMainFrame::PreTranslateMessage(plat::ui::Message& msg) {
    // Keys typed into a popup (its own dialog) stay there: only keys of the
    // frame and its pages move to the page's chat input.
    const bool ofPopup = msg.target && msg.target->GetTopLevel() != this;
    if (msg.kind == plat::ui::MsgKind::KeyDown && !ofPopup) {
        CFrameDialog* d = GetPage(m_nCurrentPage);
        plat::ui::Window* chat = d ? d->ChatInput() : nullptr;
        switch (m_nCurrentPage) {
        case Page::Lobby:
        case Page::ItemShop:
            if (chat) chat->SetFocus();
            break;
        case Page::GameRoom:
            // While the race loads, keys never reach the room's chat.
            if (!host_.InTitle()) return true;
            if (chat) chat->SetFocus();
            break;
        default: break;
        }
    }
    return Window::PreTranslateMessage(msg);
}

bool CMainFrame::OnCommand(int id, plat::ui::Cmd code) {
    if (host_.FriendCommand(id)) return true;
    return Window::OnCommand(id, code);
}

void CMainFrame::OnTimer(u32 id) {
    if (id == kUITimerId && m_nUITimerId) {
        OnUITick();
        return;
    }
    if (m_nBlockTimerId && id == m_nBlockTimerId) {
        KillTimer(id);
        m_nBlockTimerId = 0;
    }
    Window::OnTimer(id);
}

void CMainFrame::OnClose() {
    if (closing_) return;
    closing_ = true;
    StopUITimer();
    StopLoginTimeout();
    host_.CloseGame();
    host_.CloseLobby();
    DestroyWindow();
}

void CMainFrame::OnDestroy() {
    Window::OnDestroy();
    StopUITimer();
}

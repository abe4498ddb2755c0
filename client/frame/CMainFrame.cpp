#include "client/frame/CMainFrame.h"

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

FrameDialogFactory& Factory() {
    static FrameDialogFactory f;
    return f;
}

CMainFrame* g_frame = nullptr;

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

void CMainFrame::SetDialogFactory(FrameDialogFactory factory) { Factory() = std::move(factory); }

CMainFrame* CMainFrame::Get() { return g_frame; }

CMainFrame::CMainFrame(FrameHooks hooks) : hooks_(std::move(hooks)) { g_frame = this; }

CMainFrame::~CMainFrame() {
    StopLoginTimeout();
    StopUITimer();
    if (IsWindow()) DestroyWindow();
    // The dialogs go before the frame's own members; their windows went with
    // the frame's.
    m_pOverlayDialog = nullptr;
    for (auto& p : popups_) p.reset();
    for (auto& p : pages_) p.reset();
    if (g_frame == this) g_frame = nullptr;
}

std::string CMainFrame::GetString(const char* key) const { return hooks_.getString ? hooks_.getString(key) : ""; }

std::string CMainFrame::TitlePath(const char* name) const {
    std::string dir = hooks_.titleDir ? hooks_.titleDir() : std::string();
    return dir + "\\" + name;
}

void CMainFrame::PlayEffect(const char* name) {
    if (!hooks_.playEffect) return;
    std::string file = std::string(name) + ".wav";
    hooks_.playEffect(name, file.c_str());
}

bool CMainFrame::OpenDisplay(bool windowed) {
    plat::Display& display = plat::GetDisplay();
    if (!display.IsOpen() && !display.Open(kCaption, windowed)) return false;
    display.SetTitle(kCaption);
    return plat::ui::TheScreen().Attached() || plat::ui::TheScreen().Attach(display);
}

bool CMainFrame::ConnectAndLogin() {
    CFrameDialog* login = GetPage(kLogin);
    return login && login->ConnectAndLogin();
}

bool CMainFrame::CreateFrame() {
    if (IsWindow()) return false;
    // The client area is the whole 640 x 480 desktop of the window layer;
    // the display centres its window on the real desktop.
    if (!CreateWindowed(nullptr, plat::Rect::FromSize(0, 0, 640, 480), 0, 0, true)) return false;
    SetWindowText(kCaption);
    plat::ui::TheDesktop().SetMainWindow(this);
    plat::ui::CreateFrameFonts(GetString("PD_FONT"));
    SetFont(plat::ui::GetFrameFonts().normal, false);
    LoadIconLists();

    const FrameDialogFactory& make = Factory();
    if (make) {
        for (int i = 0; i < kPageCount; ++i) {
            pages_[i] = make(FrameSlot::Page, i);
            if (pages_[i]) pages_[i]->Create(kPageSlots[i].idd, this, kPageSlots[i].cx, kPageSlots[i].cy, 0);
        }
        for (int i = 0; i < kPopupCount; ++i) {
            popups_[i] = make(FrameSlot::Popup, i);
            if (popups_[i]) popups_[i]->Create(kPopupSlots[i].idd, this, kPopupSlots[i].cx, kPopupSlots[i].cy, 0);
        }
    }
    SetPage(kLogin);
    return true;
}

void CMainFrame::LoadIconLists() {
    // Files of the title directory stand in for the program's own bitmap
    // resources; a missing file leaves its list empty and its icons undrawn.
    constexpr u32 kMagenta = 0xFF00FF;
    const plat::PixelFormat format = plat::ui::TheCompositor().Format();
    levelIcons_.Create(16, 16);
    levelIcons_.AddFromFile(TitlePath(kLevelIconsFile), format, kMagenta);
    roomIcons_.Create(12, 12);
    roomIcons_.AddFromFile(TitlePath(kRoomIconsFile), format, kMagenta);
}

void CMainFrame::SetPage(u32 page) {
    previousPage_ = m_nCurrentPage;
    m_nCurrentPage = page;
    plat::trace::Page(static_cast<int>(page));

    for (auto& p : pages_)
        if (p) p->ShowWindow(false);
    for (int i = 0; i < kPopupCount; ++i) {
        CFrameDialog* d = popups_[i].get();
        if (!d || i == kOptions) continue;
        if (i == kMessageBox) {
            // Notices and program-closing messages stay across a switch.
            CFrameMessageBox* box = d->AsMessageBox();
            const int kind = box ? box->GetKind() : 0;
            if (kind != 0 && kind != 1) continue;
        }
        d->ShowWindow(false);
    }

    CFrameDialog* d = GetPage(page);
    switch (page) {
    case kLogin:
        if (d) d->ShowWindow(true);
        break;
    case kFirstCar:
        if (d) {
            d->EnterPage(0, 0);
            d->ShowWindow(true);
        }
        break;
    case kRace:
        if (d) {
            d->ShowWindow(true);
            d->SetFocus();
        }
        break;
    case kChannelList: case kLobby: case kGameRoom: case kGarage: case kItemShop: case kCarShop: case kEmoticonShop: {
        PlayEffect("lobby_page");
        if (!d) break;
        const int prev = static_cast<int>(previousPage_);
        switch (page) {
        case kLobby: d->EnterPage(prev, 0); break;
        case kGameRoom: d->EnterPage(0, prev); break;
        case kGarage: d->EnterPage(1, 0); break;
        case kItemShop: d->EnterPage(prev, 0); break;
        case kCarShop: d->EnterPage(1, 0); break;
        case kEmoticonShop: d->EnterPage(1, 2); break;
        default: d->EnterPage(0, 0); break;
        }
        d->ShowWindow(true);
        break;
    }
    default: break;  // other numbers only hide
    }
    // Pictures for PDROME_SHOTS only: presenting here during a race would
    // show the window layer's frame over the engine's.
    if (!plat::env::ShotsDir().empty()) plat::ui::TheScreen().Shot("page" + std::to_string(page));
}

void CMainFrame::ShowPopup(u32 number) {
    CFrameDialog* d = nullptr;
    switch (number) {
    case 1: d = GetPopup(kHelp); break;
    case 2: d = GetPopup(kMapList); break;
    case 3: d = GetPopup(kCarList); break;
    case 4: d = GetPopup(kOptions); break;
    case 5: case 6:
        d = GetPopup(kMakeRoom);
        if (d && !d->m_bShown) d->SetPopupMode(number == 5 ? 0 : 1);
        break;
    default: break;  // 7 to 10: the friend-list windows, never created in this client
    }
    if (!d || d->m_bShown) return;
    d->CenterWindow();
    d->ShowWindow(true);
    plat::trace::Popup(static_cast<int>(number));
    PlayEffect("lobby_ok");
}

void CMainFrame::RecenterPopups() {
    for (int i = 0; i < kPopupCount; ++i)
        if (i != kMessageBox && popups_[i] && popups_[i]->m_bShown) popups_[i]->CenterWindow();
}

bool CMainFrame::IsMessageBoxShown() const {
    const CFrameDialog* d = GetMessageBoxDialog();
    return d && d->m_bShown;
}

void CMainFrame::ShowMessageBox(const char* text, int kind) {
    CFrameDialog* d = GetMessageBoxDialog();
    CFrameMessageBox* box = d ? d->AsMessageBox() : nullptr;
    if (!box) return;
    d->CenterWindow();
    box->SetMessage(text, kind, 1);
    d->ShowWindow(true);
    // Shown windows were activated: Enter and Esc go to the box.
    d->SetFocus();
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
    if (hooks_.advanceAnimation) hooks_.advanceAnimation();
    if (m_pOverlayDialog) {
        m_pOverlayDialog->OnTick();
        return;
    }
    if (m_nCurrentPage == kRace) return;
    if (CFrameDialog* d = GetPage(m_nCurrentPage)) d->OnTick();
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
    if (hooks_.closeGame) hooks_.closeGame();
    if (hooks_.closeLobby) hooks_.closeLobby();
    plat::ShowMessageBox(plat::BoxKind::Ok, kCaption, GetString("PANEL_LOGIN_TIMEOUT_LOBBY_SERVER"), false);
    PostClose();
}

bool CMainFrame::PreTranslateMessage(plat::ui::Message& msg) {
    if (msg.kind == plat::ui::MsgKind::KeyDown) {
        CFrameDialog* d = GetPage(m_nCurrentPage);
        plat::ui::Window* chat = d ? d->ChatInput() : nullptr;
        switch (m_nCurrentPage) {
        case kLobby:
        case kItemShop:
            if (chat) chat->SetFocus();
            break;
        case kGameRoom:
            // While the race loads, keys never reach the room's chat.
            if (hooks_.inTitle && !hooks_.inTitle()) return true;
            if (chat) chat->SetFocus();
            break;
        default: break;
        }
    }
    return Window::PreTranslateMessage(msg);
}

bool CMainFrame::OnCommand(int id, plat::ui::Cmd code) {
    if (hooks_.friendCommand && hooks_.friendCommand(id)) return true;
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
    if (hooks_.closeGame) hooks_.closeGame();
    if (hooks_.closeLobby) hooks_.closeLobby();
    DestroyWindow();
}

void CMainFrame::OnDestroy() {
    Window::OnDestroy();
    StopUITimer();
}

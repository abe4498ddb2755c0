/*
 * Creates, shows and destroys the panels as a set and registers that set as the manager's windows.
 * The panels and the set hold the manager by reference, so it must outlive them. ShowPopup is the
 * common way to open a panel, and its steps are ordered around SetMode, which ignores a hidden
 * friend panel.
 */
#include "friends/panels/CFriendPanels.h"

#include "friends/CFriendManagerBase.h"
#include "platform/Trace.h"

CFriendPanels::CFriendPanels(CFriendManagerBase& manager, IFriendPanelHost& host, const LobbyContext& context)
    : manager_(manager),
      host_(host),
      context_(context),
      friend_(*this, manager),
      chat_(*this, manager),
      info_(*this),
      noticeBox_(*this, manager) {}

CFriendPanels::~CFriendPanels() {
    // The friend panel's end closes the others through the manager first.
    friend_.DestroyWindow();
    chat_.DestroyWindow();
    info_.DestroyWindow();
    noticeBox_.DestroyWindow();
    // Withdraws only its own registration; if another set has taken its place in the manager, that
    // one stays.
    if (manager_.Windows() == this) manager_.SetWindows(nullptr);
}

bool CFriendPanels::Create() {
    plat::ui::Window* owner = host_.Owner();
    if (!owner) return false;
    // The registration remains even if a panel cannot be created and the result is false; the
    // destructor takes it back.
    manager_.SetWindows(this);
    friend_.Create(CFriendPanelDlg::kIdd, owner, CFriendPanelDlg::kWidth, CFriendPanelDlg::kHeight, 0);
    chat_.Create(CFriendChatDlg::kIdd, owner, CFriendChatDlg::kWidth, CFriendChatDlg::kHeight, 0);
    info_.Create(CFriendNoticeDlg::kIdd, owner, CFriendNoticeDlg::kWidth, CFriendNoticeDlg::kHeight, 0);
    noticeBox_.Create(CFriendNoticeBoxDlg::kIdd, owner, CFriendNoticeBoxDlg::kWidth, CFriendNoticeBoxDlg::kHeight, 0);
    return friend_.IsWindow() && chat_.IsWindow() && info_.IsWindow() && noticeBox_.IsWindow();
}

void CFriendPanels::PlayOk() { host_.PlayEffect("lobby_ok", "lobby_ok.wav"); }

void CFriendPanels::ShowPopup(u32 number) {
    CFriendDialog* d = nullptr;
    switch (number) {
        case kFriendPopup: d = &friend_; break;
        case kChatPopup:
            // Happens before the test for a shown chat panel, so asking for the chat again still
            // puts a shown friend panel into mode 1.
            friend_.SetMode(1);
            d = &chat_;
            break;
        case kInfoPopup: d = &info_; break;
        case kNoticeBoxPopup: d = &noticeBox_; break;
        default: return;
    }
    if (!d->IsWindow() || d->m_bShown) return;
    d->CenterWindow();
    d->ShowWindow(true);
    if (number == kFriendPopup) friend_.SetMode(0);
    plat::trace::Popup(static_cast<int>(number));
    PlayOk();
}

void CFriendPanels::ShowInfoPanel() {
    if (!info_.m_bShown) ShowPopup(kInfoPopup);
}

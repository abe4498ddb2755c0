#pragma once
// The four friend panels as one set: the friend panel, the chat panel, the
// information panel and the notice box, created hidden under the main
// window and opened as its popups 7 to 10. The set is what the friend
// manager asks of its windows. This client never builds it: the frame's
// friend popups stay empty and the manager holds no windows.
#include "friends/IFriendWindows.h"
#include "friends/panels/CFriendChatDlg.h"
#include "friends/panels/CFriendNoticeBoxDlg.h"
#include "friends/panels/CFriendNoticeDlg.h"
#include "friends/panels/CFriendPanelDlg.h"
#include "platform/Types.h"

class CFriendManagerBase;

// What the panels need of the main window.
class IFriendPanelHost {
public:
    virtual ~IFriendPanelHost() = default;
    // The main window: owner of the panels and of the tree's menu, and the
    // font of the whisper target.
    virtual plat::ui::Window* Owner() = 0;
    virtual void PlayEffect(const char* name, const char* fileName) = 0;
};

class CFriendPanels final : public IFriendWindows {
public:
    // The main window's popup numbers of the panels.
    enum Popup : u32 { kFriendPopup = 7, kChatPopup = 8, kInfoPopup = 9, kNoticeBoxPopup = 10 };

    // The panels are lobby dialogs, built with the client's LobbyContext.
    CFriendPanels(CFriendManagerBase& manager, IFriendPanelHost& host, const LobbyContext& context);
    ~CFriendPanels() override;
    CFriendPanels(const CFriendPanels&) = delete;
    CFriendPanels& operator=(const CFriendPanels&) = delete;

    // Creates the four panels hidden and becomes the manager's windows.
    bool Create();
    // Popups 7 to 10: the panel is centred and shown unless it is shown
    // (8 first switches the friend panel to mode 1; 7 sets mode 0 once
    // shown), then "lobby_ok" plays. Other numbers do nothing.
    void ShowPopup(u32 number);
    void PlayOk();

    CFriendPanelDlg& Friend() { return friend_; }
    CFriendChatDlg& Chat() { return chat_; }
    CFriendNoticeDlg& Info() { return info_; }
    CFriendNoticeBoxDlg& NoticeBox() { return noticeBox_; }

    bool IsChatPanelShown() const override { return chat_.m_bShown != 0; }
    void CloseFriendPanel() override { friend_.Close(0); }
    void CloseInfoPanel() override { info_.Close(0); }
    void CloseNoticeBox() override { noticeBox_.Close(0); }
    void SetWhisperTarget(const char* name) override { friend_.SetWhisperTarget(name, 0); }
    void ShowInfoPanel() override;

    const LobbyContext& Context() const { return context_; }

private:
    CFriendManagerBase& manager_;
    IFriendPanelHost& host_;
    LobbyContext context_;
    CFriendPanelDlg friend_;
    CFriendChatDlg chat_;
    CFriendNoticeDlg info_;
    CFriendNoticeBoxDlg noticeBox_;
};

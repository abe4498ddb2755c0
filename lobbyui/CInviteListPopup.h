#pragma once
// The invite list: the users waiting in the channel lobby, for a room member
// to pick one to invite. The game room's invite button empties it (Reset)
// and asks the server for the lobby's users; the user-list answer stores each
// (SetUser, by the user's number) and shows it (FillList: the stored count of
// used entries, in table order). A double click on a row, or the invite
// button with a row selected, opens the invite-request popup for that user,
// unless it is already open; the list stays open.
#include "client/title/LobbyViews.h"
#include "client/title/TitleRecords.h"
#include "lobbyui/CPopupDialog.h"
#include "lobbyui/controls/CHoverButton.h"
#include "lobbyui/controls/CSortListCtrl.h"

class CInviteListPopup : public CPopupDialog, public IInviteListView {
public:
    static constexpr unsigned kIdd = 171;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    enum ControlId : int { kCancel = 2, kInvite = 1027, kList = 1028 };
    static constexpr int kUsers = 550;

    explicit CInviteListPopup(const LobbyContext& context);

    void Reset();
    void SetUser(int index, const LobbyUserInfo& user);
    void FillList();

    // IInviteListView.
    bool Shown() override { return m_bShown != 0; }
    void SetUser(u16 number, const LobbyUserInfo& user) override { SetUser(static_cast<int>(number), user); }
    void Show() override;

    CSortListCtrl& List() { return m_list; }
    int SelectedRow() const { return m_nSelected; }
    int StoredCount() const { return m_nCount; }

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnPaint(plat::ui::PaintDC& dc) override;
    bool OnCommand(int id, plat::ui::Cmd code) override;
    intptr_t OnNotify(plat::ui::NotifyInfo& info) override;
    void OnCancel() override;

private:
    void Invite(int row, bool sound);

    CSortListCtrl m_list;
    CHoverButton m_btnInvite, m_btnCancel;
    LobbyUserInfo m_users[kUsers];
    int m_nCount = 0;
    int m_nSelected = -1;
};

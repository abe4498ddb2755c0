#pragma once
// Page 3: the lobby of one channel. The room list (sortable; a filter shows
// only waiting rooms that are not full), the users of the channel lobby, the
// channel chat and its input, the own panel with the experience bar, and a
// turning preview of the own car; buttons make a room, join the selected or
// a random room, open the item shop, the help and the options, switch the
// screen mode, leave the channel, find a user and open the report popup; two
// check boxes set the whisper and invitation refusals.
//
// The title manager fills the lists through ILobbyView and writes the chat
// through the chat pane (IChatView); every typed line goes to its
// ProcessChatInput. A room row is found again by its number column (number +
// 1), and the selection is kept as the room's number, so sorting or
// removing rows never makes a join name another room.
#include "client/title/LobbyViews.h"
#include "lobbyui/CBitmapDialog.h"
#include "lobbyui/controls/CChatRichEdit.h"
#include "lobbyui/controls/CHoverButton.h"
#include "lobbyui/controls/CRoomListCtrl.h"
#include "lobbyui/controls/CSortListCtrl.h"
#include "lobbyui/controls/CSpritePreview.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"

#include <string>

class CLobbyScreen : public CBitmapDialog, public ILobbyView {
public:
    static constexpr unsigned kIdd = 141;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    enum ControlId : int {
        kFindEdit = 1003,
        kChatInput = 1004,
        kChatOutput = 1005,
        kJoin = 1008,
        kQuickJoin = 1009,
        kItemShop = 1010,
        kHelp = 1011,
        kShowAll = 1012,
        kShowWaiting = 1013,
        kFriend = 1015,
        kRoomList = 1016,
        kUserList = 1017,
        kScreenMode = 1020,
        kOptions = 1021,
        kExit = 1022,
        kMakeRoom = 1023,
        kReport = 1024,
        kFind = 1032,
        kWhisperRefusal = 1055,
        kInviteRefusal = 1056,
    };
    static constexpr std::size_t kFindChars = 20;
    static constexpr std::size_t kChatChars = 50;
    static constexpr std::size_t kChatLineChars = 127;
    static constexpr u32 kControlBack = 0x00657A;  // RGB(0, 101, 122)
    static constexpr u32 kCheckBack = 0xD6D7D6;    // RGB(214, 215, 214)

    explicit CLobbyScreen(const LobbyContext& context);

    bool Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) override;
    void EnterPage(Page previous) override { Enter(previous); }
    void Enter(Page previous);
    plat::ui::Window* ChatInput() override { return &m_editChat; }
    void OnTick() override;

    // ILobbyView.
    void ClearRooms() override;
    void ClearUsers() override;
    void RefreshCarPreview() override;
    void AddRoomRow(const RoomInfo& room) override;
    void UpdateRoom(const RoomInfo& room) override;
    void RemoveRoomRow(u16 room) override;
    void AddUser(const LobbyUserInfo& user) override;
    void RemoveUser(const char* name) override;
    void JoinRoom(int number) override;
    void PostMakeRoom() override { PostCommand(kMakeRoom); }
    const char* FindText() override;

    // The room kind of column 1 ("[Single][Items]" ...).
    std::string RoomKindText(const RoomInfo& room) const;
    // The room number a row stands for (column 0 less 1), -1 for no row.
    int RoomOfRow(int row) const;
    int SelectedRoom() const { return m_nSelectedRoom; }
    bool WaitingFilter() const { return m_nWaitingFilter != 0; }

    CRoomListCtrl& RoomList() { return m_listRoom; }
    CSortListCtrl& UserList() { return m_listUser; }
    CChatRichEdit& ChatOutput() { return m_chatOutput; }
    plat::ui::Edit& ChatEdit() { return m_editChat; }
    plat::ui::Edit& FindEdit() { return m_editFind; }
    plat::ui::Button& WhisperRefusalBox() { return m_checkWhisper; }
    plat::ui::Button& InviteRefusalBox() { return m_checkInvite; }

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnPaint(plat::ui::PaintDC& dc) override;
    bool OnCommand(int id, plat::ui::Cmd code) override;
    intptr_t OnNotify(plat::ui::NotifyInfo& info) override;
    bool PreTranslateMessage(plat::ui::Message& msg) override;
    bool OnCtlColor(plat::ui::PaintDC& dc, plat::ui::Window& control, plat::ui::CtlType type,
                    plat::ui::CtlColors& colors) override;

private:
    static int RoomImage(const RoomInfo& room);
    static bool Joinable(const RoomInfo& room);
    void WriteRow(int row, const RoomInfo& room);
    void ShowRooms(bool waitingOnly);
    void SortAgain();
    void OpenReport();
    void OpenProfile(int row);
    void Find();
    void SetRefusal(bool whisper);
    int SelectRoomOfRow(int row);

    plat::ui::Button m_checkInvite{plat::ui::ButtonType::CheckBox};
    plat::ui::Button m_checkWhisper{plat::ui::ButtonType::CheckBox};
    CSortListCtrl m_listUser;
    CRoomListCtrl m_listRoom;
    int m_nWhisperRefusal = 0;
    int m_nInviteRefusal = 0;
    CHoverButton m_btnJoin, m_btnQuickJoin, m_btnItemShop, m_btnMakeRoom, m_btnHelp, m_btnOptions, m_btnScreenMode,
        m_btnExit, m_btnFind, m_btnReport, m_btnShowAll, m_btnShowWaiting, m_btnFriend;
    plat::ui::Edit m_editFind;
    plat::ui::Edit m_editChat;
    CChatRichEdit m_chatOutput;
    CSpritePreview m_preview;
    int m_nSelectedRoom = -1;
    int m_nSelectedUser = -1;
    int m_nWaitingFilter = 0;
    std::string findText_;
};

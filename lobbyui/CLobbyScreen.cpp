/*
 * Runs the lobby page: the room and user lists, the chat, the user search and the ways into a
 * room. Rows can be sorted and filtered, so a room is known by the number in its first column;
 * updates, removals and clicks all find it through RoomOfRow. m_nWaitingFilter decides which rooms
 * get a row, and m_nSelectedRoom holds a room number, not a row. JoinRoom turns that number into a
 * notice, the password popup or a request. OnInitDialog has to insert the columns before any row
 * is written.
 */
#include "lobbyui/CLobbyScreen.h"

#include "client/frame/CMainFrame.h"
#include "client/net/CNetworkDevice.h"
#include "client/services/ClientSession.h"
#include "client/settings/CSettingsFile.h"
#include "client/title/CTitleManager.h"
#include "engine/graphics/KSprite.h"
#include "lobbyui/COwnInfoPanel.h"
#include "lobbyui/LobbyPopupViews.h"
#include "lobbyui/RoomItemSet.h"
#include "platform/Cp949.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Paint.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using plat::Rect;
using plat::ui::ControlKind;
using plat::ui::ControlRow;
using plat::ui::StyleTabStop;

namespace {

using L = CLobbyScreen;

constexpr Rect kRoomListRect = Rect::FromSize(14, 77, 398, 207);
constexpr Rect kUserListRect = Rect::FromSize(441, 77, 184, 179);
constexpr Rect kChatOutputRect = Rect::FromSize(17, 313, 395, 115);
constexpr Rect kChatInputRect = Rect::FromSize(17, 439, 378, 16);
constexpr Rect kFindEditRect = Rect::FromSize(462, 268, 94, 12);
// The report button's place: the screen's layout gives it no area, so it sits
// beside the chat input, which ends at x 395.
constexpr Rect kReportRect{397, 433, 437, 457};

// kShowAll and kShowWaiting lie on the same rectangle; the page shows one of them at a time,
// according to the filter.
constexpr ControlRow kRows[] = {
    {L::kInviteRefusal, ControlKind::CheckBox, Rect::FromSize(558, 275, 13, 13),
     StyleTabStop | plat::ui::StyleAutoCheck, true, ""},
    {L::kWhisperRefusal, ControlKind::CheckBox, Rect::FromSize(558, 260, 13, 13),
     StyleTabStop | plat::ui::StyleAutoCheck, true, ""},
    {L::kUserList, ControlKind::ListView, kUserListRect, StyleTabStop, true, ""},
    {L::kRoomList, ControlKind::ListView, kRoomListRect, StyleTabStop | plat::ui::StyleShowSelAlways, true, ""},
    {L::kJoin, ControlKind::OwnerDrawButton, Rect{93, 9, 157, 59}, 0, true, ""},
    {L::kQuickJoin, ControlKind::OwnerDrawButton, Rect{173, 9, 237, 59}, 0, true, ""},
    {L::kItemShop, ControlKind::OwnerDrawButton, Rect{333, 9, 397, 59}, 0, true, ""},
    {L::kMakeRoom, ControlKind::OwnerDrawButton, Rect{13, 9, 77, 59}, 0, true, ""},
    {L::kHelp, ControlKind::OwnerDrawButton, Rect{413, 9, 477, 59}, 0, true, ""},
    {L::kOptions, ControlKind::OwnerDrawButton, Rect{566, 304, 631, 353}, 0, true, ""},
    {L::kScreenMode, ControlKind::OwnerDrawButton, Rect{566, 363, 631, 412}, 0, true, ""},
    {L::kExit, ControlKind::OwnerDrawButton, Rect{566, 422, 631, 471}, 0, true, ""},
    {L::kFind, ControlKind::OwnerDrawButton, Rect{436, 264, 457, 285}, 0, true, ""},
    {L::kReport, ControlKind::OwnerDrawButton, kReportRect, 0, true, ""},
    {L::kShowAll, ControlKind::OwnerDrawButton, Rect{253, 9, 317, 59}, 0, true, ""},
    {L::kShowWaiting, ControlKind::OwnerDrawButton, Rect{253, 9, 317, 59}, 0, true, ""},
    {L::kFriend, ControlKind::OwnerDrawButton, Rect{0, 0, 10, 10}, 0, false, ""},
    {L::kFindEdit, ControlKind::Edit, kFindEditRect, StyleTabStop, true, ""},
    {L::kChatInput, ControlKind::Edit, kChatInputRect, StyleTabStop, true, ""},
    {L::kChatOutput, ControlKind::RichEdit, kChatOutputRect,
     plat::ui::StyleReadOnly | plat::ui::StyleMultiLine | plat::ui::StyleVScroll, true, ""},
};
const plat::ui::DialogTemplate kTemplate{true, {640, 480}, 0, kRows, plat::ui::kUnitsSansSerif8, true, false};

// The rectangles repeat those in kRows, so a button that moves has to be changed in both tables.
const HoverButtonRow kButtons[] = {
    {L::kMakeRoom, Rect{13, 9, 77, 59}, "btn_createroom.bmp", "PD_MAKE_ROOM"},
    {L::kJoin, Rect{93, 9, 157, 59}, "btn_join.bmp", "PD_ROOM_JOIN"},
    {L::kQuickJoin, Rect{173, 9, 237, 59}, "btn_quickjoin.bmp", "PD_QUICK_JOIN"},
    {L::kShowAll, Rect{253, 9, 317, 59}, "btn_searchall.bmp", nullptr},
    {L::kShowWaiting, Rect{253, 9, 317, 59}, "btn_searchempty.bmp", nullptr},
    {L::kItemShop, Rect{333, 9, 397, 59}, "btn_shop.bmp", "PD_ITEMSHOP"},
    {L::kHelp, Rect{413, 9, 477, 59}, "btn_help.bmp", "PD_HELP"},
    {L::kFind, Rect{436, 264, 457, 285}, "btn_search.bmp", "PD_USER_FIND"},
    {L::kOptions, Rect{566, 304, 631, 353}, "btn_option.bmp", "PD_OPTION"},
    {L::kScreenMode, Rect{566, 363, 631, 412}, "btn_changedisp.bmp", "PD_CHANGE_SCREEN"},
    {L::kExit, Rect{566, 422, 631, 471}, "btn_exit.bmp", "PD_EXIT"},
    {L::kReport, kReportRect, "btn_112.bmp", nullptr, "112"},
};

struct Column {
    const char* key;
    int width;
};
// The order fixes the column indices that WriteRow fills and RoomOfRow reads: number 0, type 1,
// name 2, users 3, mode 4.
constexpr Column kRoomColumns[] = {{"PD_NUMBER", 42}, {"PD_ROOM_TYPE", 84}, {"PD_ROOM_NAME", 166}, {"PD_USER", 35},
                                   {"PD_MODE", 50}};
constexpr Column kUserColumns[] = {{"PD_ID", 130}, {"PD_SEX", 37}};
constexpr int kRoomColumnCount = 6;
constexpr int kUserColumnCount = 2;

constexpr Rect kPreviewTarget{436, 309, 549, 403};
constexpr int kPreviewOriginX = 56, kPreviewOriginY = 74;

constexpr PaintedArea kPainted[] = {
    {PaintedArea::Kind::Text, COwnInfoPanel::kArea, "own info"},
    {PaintedArea::Kind::Picture, kPreviewTarget, "preview"},
};
const DialogLayout kLayout{"bg_lobby.bmp", &kTemplate, kButtons, kPainted};
constexpr u32 kWhite = 0xFFFFFF;
constexpr int kStateWaiting = 1, kStatePlaying = 2;
constexpr std::size_t kNameBytes = 21;

// Counts 8 of 8 as full, and also any number above the maximum.
bool Full(const RoomInfo& r) { return r.Players() >= r.MaximumPlayers(); }

}  // namespace

const DialogLayout& CLobbyScreen::Layout() { return kLayout; }

// Registers the page and its chat pane with the title's views; the item shop takes the chat from
// there when it is entered from the lobby.
CLobbyScreen::CLobbyScreen(const LobbyContext& context) : CBitmapDialog(context, &kTemplate, kIdd) {
    LobbyViews& views = context.title.Views();
    views.lobby = this;
    views.lobbyChat = &m_chatOutput;
}

bool CLobbyScreen::Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) {
    SetBackgroundPath(TitlePath(kLayout.background));
    return CBitmapDialog::Create(idd, parent, cx, cy, nCmdShow);
}

void CLobbyScreen::DoDataExchange(plat::ui::DataExchange& dx) {
    using plat::ui::DDX_Control;
    DDX_Control(dx, kInviteRefusal, m_checkInvite);
    DDX_Control(dx, kWhisperRefusal, m_checkWhisper);
    DDX_Control(dx, kUserList, m_listUser);
    DDX_Control(dx, kRoomList, m_listRoom);
    // Besides the controls, the two check marks are tied to int members. SetRefusal reads these
    // after UpdateData(true).
    plat::ui::DDX_Check(dx, kWhisperRefusal, m_nWhisperRefusal);
    plat::ui::DDX_Check(dx, kInviteRefusal, m_nInviteRefusal);
    DDX_Control(dx, kJoin, m_btnJoin);
    DDX_Control(dx, kQuickJoin, m_btnQuickJoin);
    DDX_Control(dx, kItemShop, m_btnItemShop);
    DDX_Control(dx, kMakeRoom, m_btnMakeRoom);
    DDX_Control(dx, kHelp, m_btnHelp);
    DDX_Control(dx, kOptions, m_btnOptions);
    DDX_Control(dx, kScreenMode, m_btnScreenMode);
    DDX_Control(dx, kExit, m_btnExit);
    DDX_Control(dx, kFind, m_btnFind);
    DDX_Control(dx, kReport, m_btnReport);
    DDX_Control(dx, kShowAll, m_btnShowAll);
    DDX_Control(dx, kShowWaiting, m_btnShowWaiting);
    DDX_Control(dx, kFriend, m_btnFriend);
    DDX_Control(dx, kFindEdit, m_editFind);
    DDX_Control(dx, kChatInput, m_editChat);
    DDX_Control(dx, kChatOutput, m_chatOutput);
}

bool CLobbyScreen::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    m_listRoom.MoveWindow(kRoomListRect);
    m_listUser.MoveWindow(kUserListRect);
    // The same places as in kRows; a change has to be made in both.
    m_checkWhisper.MoveWindow(558, 260, 13, 13);
    m_checkInvite.MoveWindow(558, 275, 13, 13);
    m_btnReport.ShowWindow(true);
    SetupHoverButtons(kButtons);
    m_btnFriend.ShowWindow(false);

    ClearRooms();
    ClearUsers();
    using plat::ui::ColumnFormat;
    // i is the column's index and starts again at 0 for the second list.
    int i = 0;
    for (const Column& c : kRoomColumns) m_listRoom.InsertColumn(i++, Text(c.key), ColumnFormat::Left, c.width);
    i = 0;
    for (const Column& c : kUserColumns) m_listUser.InsertColumn(i++, Text(c.key), ColumnFormat::Left, c.width);

    const plat::FontPtr& font = plat::ui::GetFrameFonts().normal;
    m_chatOutput.MoveWindow(kChatOutputRect);
    m_chatOutput.SetFont(font);
    m_chatOutput.SetBackgroundColor(kControlBack);
    m_editChat.SetFont(font);
    m_editChat.MoveWindow(kChatInputRect);
    m_editChat.SetLimitText(kChatChars);
    m_editFind.SetFont(font);
    m_editFind.MoveWindow(kFindEditRect);
    m_editFind.SetLimitText(kFindChars);

    // The cast gives both pointers one type, which a braced list in a range-based for needs.
    for (CSortListCtrl* list : {static_cast<CSortListCtrl*>(&m_listRoom), &m_listUser}) {
        list->SetFont(font);
        // Adds to the styles the list already has instead of replacing them.
        list->SetExtendedStyle(list->GetExtendedStyle() | plat::ui::LVS_EX_FULLROWSELECT | plat::ui::LVS_EX_FLATSB);
        list->SetBkColor(kControlBack);
        list->SetTextBkColor(kControlBack);
        list->SetTextColor(kWhite);
    }
    m_listRoom.m_nColumnCount = kRoomColumnCount;
    m_listUser.m_nColumnCount = kUserColumnCount;
    // A room row's image number comes from RoomImage (0 to 5); a user row's is the user's level.
    m_listRoom.SetImageList(&Context().frame.RoomIcons());
    m_listUser.SetImageList(&Context().frame.LevelIcons());
    return true;
}

// ---- entering the page ----

void CLobbyScreen::Enter(Page previous) {
    // Whatever was chosen before the page was left is forgotten, so Join does nothing until a room
    // is clicked again.
    m_nSelectedRoom = -1;
    m_nSelectedUser = -1;
    // The preview is set up again only when the car sprite is a different one.
    if (m_preview.Pack() != Context().title.ownCarSprite)
        m_preview.Setup(Context().title.ownCarSprite, &kPreviewTarget, kPreviewOriginX, kPreviewOriginY);
    // The item shop's chat goes on here; a shop that is not there leaves it empty.
    auto* shopChat = previous == Page::ItemShop ? dynamic_cast<plat::ui::RichEdit*>(Context().title.Views().itemShopChat)
                                                : nullptr;
    if (previous == Page::ItemShop) {
        // The pane's text is replaced, not added to, so the lines carried to the shop and back do
        // not appear twice.
        m_chatOutput.StreamInRtf(shopChat ? shopChat->StreamOutRtf() : std::string());
        m_chatOutput.ScrollToBottom();
    } else {
        m_chatOutput.SetWindowText("");
        // The visible button offers the other view: with the filter on it is "show all", with it
        // off "show waiting". The filter itself outlives a visit to another page.
        m_btnShowAll.ShowWindow(m_nWaitingFilter != 0);
        m_btnShowWaiting.ShowWindow(m_nWaitingFilter == 0);
    }
    m_editChat.SetWindowText("");
    m_editChat.SetFocus();
}

void CLobbyScreen::RefreshCarPreview() {
    const LobbyContext& c = Context();
    // Unlike Enter, this sets the preview up even if the sprite pointer is unchanged. The check
    // marks are also brought in line with the saved settings here.
    m_preview.Setup(c.title.ownCarSprite, &kPreviewTarget, kPreviewOriginX, kPreviewOriginY);
    m_checkWhisper.SetCheck(c.settings.whisperRefusal ? 1 : 0);
    m_checkInvite.SetCheck(c.settings.inviteRefusal ? 1 : 0);
    // Called on other pages too (after the login's emoticon list): a hidden
    // edit must not take the keys of the page shown.
    if (IsWindowVisible()) m_editChat.SetFocus();
}

void CLobbyScreen::OnTick() {
    KSprite* pack = m_preview.Pack();
    const CTitleManager& title = Context().title;
    // Needs a named sprite and the own info, whose car is read below; until both are there the
    // tick draws nothing.
    if (!pack || !pack->BaseName()[0] || !title.ownInfo) return;
    m_preview.SetInterfaceSprites(title.lobbySprite);
    plat::ui::WindowDC dc(*this);
    const KCarInfo& car = title.ownInfo->car;
    m_preview.DrawCar(dc, "0", static_cast<int>(AnimationFrame()), 0.7f, true, kControlBack, &car, true,
                      car.CarClass());
}

// ---- the room list ----

int CLobbyScreen::RoomImage(const RoomInfo& room) {
    // 0 is a room that is not waiting, 1 a full waiting room, 2 one that can be joined; a password
    // adds 3. A waiting room with 3 of 8 players and a password gets 2 + 3 = 5.
    int image = 0;
    if (room.State() == kStateWaiting) image = Full(room) ? 1 : 2;
    return room.HasPassword() ? image + 3 : image;
}

// A password does not count against a room, so locked rooms also pass the waiting filter.
bool CLobbyScreen::Joinable(const RoomInfo& room) { return room.State() == kStateWaiting && !Full(room); }

std::string CLobbyScreen::RoomKindText(const RoomInfo& room) const {
    auto bracket = [this](const char* key) { return "[" + Text(key) + "]"; };
    // The low four bits of mode are the game; the bits above them tell a team race from a single
    // one and are looked at for races only.
    switch (room.mode & 0x0F) {
    case ToInt(GameMode::Soccer): return bracket("PD_FOOTBALL");
    case ToInt(GameMode::Battle): return bracket("PD_BATTLE");
    case ToInt(GameMode::Race): {
        std::string text = bracket((room.mode >> 4) ? "PD_TEAM" : "PD_SINGLE");
        // If any of the upper bits of flags is set, the race has no items and its item set is not
        // examined.
        if (room.flags >> 4) return text + bracket("PD_GAMETYPE_NOITEM");
        switch (ClassifyItemSet(room.itemSet)) {
        case ItemSetKind::DungBomb: return text + bracket("PD_GAMETYPE_ITEM_DUNGBOMB");
        case ItemSetKind::Missile: return text + bracket("PD_GAMETYPE_ITEM_MISSLE");
        case ItemSetKind::Items: return text + bracket("PD_GAMETYPE_ITEM");
        }
        // An item set of none of these kinds leaves just the team or single text.
        return text;
    }
    // An unknown game gives an empty cell.
    default: return std::string();
    }
}

int CLobbyScreen::RoomOfRow(int row) const {
    if (row < 0 || row >= m_listRoom.GetItemCount()) return -1;
    // The column shows numbers from 1, so the text " 7" is room 6; atoi skips the leading blank. A
    // row whose text is still empty gives 0 - 1 = -1, which matches no room.
    return std::atoi(m_listRoom.GetItemText(row, 0).c_str()) - 1;
}

void CLobbyScreen::WriteRow(int row, const RoomInfo& room) {
    char number[16], players[16];
    // This text is more than display: RoomOfRow reads the room number back from it, so its format
    // must stay readable by atoi.
    std::snprintf(number, sizeof number, "%2d", room.number + 1);
    std::snprintf(players, sizeof players, "%d/%d", room.Players(), room.MaximumPlayers());
    m_listRoom.SetItemImage(row, RoomImage(room));
    m_listRoom.SetItemText(row, 0, number);
    m_listRoom.SetItemText(row, 1, RoomKindText(room));
    m_listRoom.SetItemText(row, 2, room.name);
    m_listRoom.SetItemText(row, 3, players);
    m_listRoom.SetItemText(row, 4, Text(room.HasPassword() ? "PD_PASSWORD" : "PD_NOPASSWORD"));
    // The item data holds the number counted from 0, unlike the first column.
    m_listRoom.SetItemData(row, room.number);
}

void CLobbyScreen::SortAgain() {
    // A negative column means that no sorting has been chosen, and the rows stay in the order of
    // insertion.
    if (m_listRoom.SortColumn() < 0) return;
    // Rows may move here, so no row index found earlier can be used afterwards.
    m_listRoom.SortRows(m_listRoom.SortColumn(), m_listRoom.SortAscending(), 0, -1, m_listRoom.SortColumn() == 0);
}

void CLobbyScreen::AddRoomRow(const RoomInfo& room) {
    // Under the filter a room that cannot be joined gets no row, so callers need not test for it.
    if (m_nWaitingFilter && !Joinable(room)) return;
    // Filtered rooms are added at the end, others at the top. Without a sort column, adding rooms
    // 1, 2, 3 thus gives 1, 2, 3 with the filter and 3, 2, 1 without it.
    const int at = m_nWaitingFilter ? m_listRoom.GetItemCount() : 0;
    const int row = m_listRoom.InsertItem(at, "", RoomImage(room));
    // The row is filled before the sorting, while the index from InsertItem still points to it.
    WriteRow(row, room);
    SortAgain();
}

void CLobbyScreen::UpdateRoom(const RoomInfo& room) {
    // Looks for the room's row first, because under the filter the same update may have to add,
    // remove or rewrite it.
    bool hasRow = false;
    for (int row = 0; row < m_listRoom.GetItemCount(); ++row) hasRow = hasRow || RoomOfRow(row) == room.number;
    if (m_nWaitingFilter) {
        // A room that has become joinable appears: a waiting room going from 8 of 8 to 7 of 8 gets
        // its row back.
        if (!hasRow && Joinable(room)) {
            AddRoomRow(room);
            return;
        }
        // A room that fills up or starts playing leaves the filtered list, and the selection goes
        // with it if it was the chosen one.
        if (Full(room) || room.State() == kStatePlaying) {
            RemoveRoomRow(room.number);
            return;
        }
    }
    // Rewrites the row in place without sorting, so the indices hold during the loop. With the
    // filter off, a room that has no row is not given one here.
    for (int row = 0; row < m_listRoom.GetItemCount(); ++row)
        if (RoomOfRow(row) == room.number) WriteRow(row, room);
}

void CLobbyScreen::RemoveRoomRow(u16 room) {
    // Runs from the last row up, so a deletion does not shift the rows still to be checked.
    for (int row = m_listRoom.GetItemCount() - 1; row >= 0; --row)
        if (RoomOfRow(row) == room) m_listRoom.DeleteItem(row);
    // The selection is a room number, so it survives the removal of other rooms.
    if (m_nSelectedRoom == room) m_nSelectedRoom = -1;
}

void CLobbyScreen::ClearRooms() {
    m_listRoom.DeleteAllItems();
    m_nSelectedRoom = -1;
}

void CLobbyScreen::ShowRooms(bool waitingOnly) {
    // Set before the rows are added, because AddRoomRow reads it to choose the rooms and the place
    // of insertion.
    m_nWaitingFilter = waitingOnly ? 1 : 0;
    m_btnShowAll.ShowWindow(waitingOnly);
    m_btnShowWaiting.ShowWindow(!waitingOnly);
    ClearRooms();
    // The list is rebuilt from the title's room table, which also has entries not in use; those
    // are skipped.
    for (const RoomInfo& room : Context().title.rooms)
        if (room.Used() && (!waitingOnly || Joinable(room))) AddRoomRow(room);
}

// ---- the user list ----

void CLobbyScreen::ClearUsers() {
    m_listUser.DeleteAllItems();
    m_nSelectedUser = -1;
}

void CLobbyScreen::AddUser(const LobbyUserInfo& user) {
    // New users go to the end of the list.
    const int row = m_listUser.InsertItem(m_listUser.GetItemCount(), user.name, user.level);
    // The sign is converted from the source text by KR, as the other cells hold text in the
    // client's code page.
    m_listUser.SetItemText(row, 1, plat::KR((user.flags & LobbyUserInfo::kMale) ? "♂" : "♀"));
    m_listUser.SetItemData(row, user.number);
}

void CLobbyScreen::RemoveUser(const char* name) {
    if (!name) return;
    for (int row = m_listUser.GetItemCount() - 1; row >= 0; --row)
        if (plat::Cp949CaseEqual(m_listUser.GetItemText(row, 0), name)) m_listUser.DeleteItem(row);
    // Unlike the room selection this one is a row index, which a deletion may shift, so it is
    // dropped whoever was removed.
    m_nSelectedUser = -1;
}

const char* CLobbyScreen::FindText() {
    // Kept in a member so that the returned pointer outlives the call; the next call replaces the
    // text behind it.
    findText_ = m_editFind.GetWindowText(kFindChars + 1);
    return findText_.c_str();
}

// ---- joining ----

void CLobbyScreen::JoinRoom(int number) {
    // Must come before the table is indexed: -1 stands for no room and reaches this method
    // harmlessly.
    if (number < 0 || number >= CTitleManager::kRooms) return;
    const LobbyContext& c = Context();
    const RoomInfo& room = c.title.rooms[number];
    const u8 channel = c.title.ownInfo ? c.title.ownInfo->channel : 0;
    const auto& expelled = c.title.Services().isExpelled;
    // The check is optional and skipped when no function has been set. It comes first, so an
    // expelled player is not asked for a password.
    if (expelled && expelled(channel, static_cast<u16>(number), room.serial)) {
        // Shown whatever the box holds (the player asked just now); the
        // frame keeps a box that closes the client.
        c.frame.ShowMessageBox(Text("PANEL_ALREADY_EXPULTION_ROOM").c_str(), MessageBoxKind::Notice);
    } else if (room.HasPassword()) {
        CFrameDialog* popup = c.frame.GetPopup(Popup::RoomPassword);
        auto* password = dynamic_cast<IRoomPasswordPopup*>(popup);
        // A popup already on screen is left alone, so it keeps the room it was opened for. The
        // room is set before the window is shown.
        if (password && !popup->m_bShown) {
            popup->CenterWindow();
            password->SetRoom(number);
            popup->ShowWindow(true);
            popup->SetFocus();
        }
    } else if (c.session.Observer()) {
        // The room number travels low byte first: 300 would be sent as 0x2C, 0x01.
        const u8 payload[3] = {channel, static_cast<u8>(number & 0xFF), static_cast<u8>(number >> 8)};
        c.network.SendToLobby(ToInt(LobbyRequest::ObserverJoinRoomRequest), payload, sizeof payload, 0);
    } else {
        c.network.SendJoinRoomRequest(channel, static_cast<u16>(number), "");
    }
    // Cleared on every way through, even when only a notice or popup came up, so the Join button
    // needs a new click on a room.
    m_nSelectedRoom = -1;
    PlayEffect("lobby_ok");
}

int CLobbyScreen::SelectRoomOfRow(int row) {
    // A click beside the rows gives -1 and so removes the selection.
    m_nSelectedRoom = RoomOfRow(row);
    return m_nSelectedRoom;
}

// ---- commands ----

void CLobbyScreen::Find() {
    const std::string name = m_editFind.GetWindowText(kFindChars + 1);
    // An empty search sends nothing, but the sound is played all the same.
    if (!name.empty()) Context().network.SendFindUserRequest(name.c_str());
    PlayEffect("lobby_ok");
}

void CLobbyScreen::SetRefusal(bool whisper) {
    // Copies the check marks into the int members; without it the values read below would be those
    // from before the click.
    UpdateData(true);
    const LobbyContext& c = Context();
    if (whisper) {
        // The setting is updated before it is sent, so the client and the request carry the same
        // value, 0 or 1.
        c.settings.whisperRefusal = m_nWhisperRefusal ? 1 : 0;
        c.network.SendSetWhisperRefusal(static_cast<u8>(c.settings.whisperRefusal));
    } else {
        c.settings.inviteRefusal = m_nInviteRefusal ? 1 : 0;
        c.network.SendSetInviteRefusal(static_cast<u8>(c.settings.inviteRefusal));
    }
    PlayEffect("lobby_cursor");
}

void CLobbyScreen::OpenReport() {
    PlayEffect("lobby_ok");
    OpenReportPopup(Context(), nullptr);
}

void CLobbyScreen::OpenProfile(int row) {
    m_nSelectedUser = row;
    PlayEffect("lobby_ok");
    if (row < 0) return;
    char name[kNameBytes];
    // Cut to 20 bytes, which leaves the last of the 21 for the terminator.
    const std::string cut = plat::Cp949Cut(m_listUser.GetItemText(row, 0), kNameBytes - 1);
    std::memcpy(name, cut.data(), cut.size());
    name[cut.size()] = '\0';
    IProfilePopupView* profile = ProfilePopup();
    // While a profile is open, a double click on another user does not replace it.
    if (profile && profile->IsProfileShown()) return;
    CTitleManager& title = Context().title;
    const PlayerInfo* own = title.ownInfo;
    if (!own) return;
    // Another user's profile has to be requested by number, and a name the title does not know
    // sends nothing. The own profile is shown from local data without a request.
    if (std::strcmp(name, own->nickname) != 0) {
        if (const LobbyUserInfo* user = title.FindUserByName(name))
            Context().network.SendProfileRequest(own->channel, own->room, user->number);
    } else if (profile && !profile->HoldsProfile()) {
        profile->ShowLocalProfile(*own);
    }
}

bool CLobbyScreen::OnCommand(int id, plat::ui::Cmd code) {
    if (code != plat::ui::Cmd::Clicked) return CBitmapDialog::OnCommand(id, code);
    const LobbyContext& c = Context();
    switch (id) {
    case kMakeRoom: c.frame.ShowPopup(PopupNumber::MakeRoomNew); return true;
    case kJoin:
        // Without a chosen room the click is ignored.
        if (m_nSelectedRoom >= 0) JoinRoom(m_nSelectedRoom);
        return true;
    case kQuickJoin: {
        const int room = c.title.PickQuickJoinRoom();
        // When no suitable room was picked, 0xFFFF goes out in place of a room number, so the
        // request is sent in either case.
        c.network.SendJoinRoomRequest(c.title.ownInfo ? c.title.ownInfo->channel : 0,
                                      static_cast<u16>(room < 0 ? 0xFFFF : room), "");
        return true;
    }
    case kItemShop:
        c.frame.SetPage(Page::ItemShop);
        PlayEffect("lobby_ok");
        return true;
    case kHelp: c.frame.ShowPopup(PopupNumber::Help); return true;
    case kOptions: c.frame.ShowPopup(PopupNumber::Options); return true;
    case kScreenMode:
        PlayEffect("lobby_ok");
        c.session.ToggleScreenMode();
        c.frame.RecenterPopups();
        return true;
    case kExit:
        PlayEffect("lobby_ok");
        // The page is not changed here; only the request to leave the channel goes out.
        c.network.SendToLobby(ToInt(LobbyRequest::LeaveChannelRequest), nullptr, 0, 0);
        return true;
    case kFind: Find(); return true;
    case kReport: OpenReport(); return true;
    case kShowAll: ShowRooms(false); return true;
    case kShowWaiting: ShowRooms(true); return true;
    case kWhisperRefusal: SetRefusal(true); return true;
    case kInviteRefusal: SetRefusal(false); return true;
    case kFriend: c.frame.ShowPopup(PopupNumber::FriendPanel); return true;
    default: return CBitmapDialog::OnCommand(id, code);
    }
}

intptr_t CLobbyScreen::OnNotify(plat::ui::NotifyInfo& info) {
    using plat::ui::Notify;
    if (info.id == kRoomList && info.code == Notify::Click) {
        // A single click only chooses; joining takes the Join button or a double click.
        SelectRoomOfRow(info.item);
        return 0;
    }
    if (info.id == kRoomList && info.code == Notify::DblClk) {
        // Chooses the row anew rather than relying on an earlier click, and joins only if there is
        // a room under the pointer.
        if (SelectRoomOfRow(info.item) >= 0) JoinRoom(m_nSelectedRoom);
        return 0;
    }
    if (info.id == kUserList && info.code == Notify::DblClk) {
        OpenProfile(info.item);
        return 0;
    }
    return CBitmapDialog::OnNotify(info);
}

bool CLobbyScreen::PreTranslateMessage(plat::ui::Message& msg) {
    using plat::ui::Key;
    if (msg.kind == plat::ui::MsgKind::KeyDown) {
        if (m_editChat.HasFocus() && Context().session.State() == ClientState::Title) {
            // Return is consumed after the line is sent, so it does not also reach the dialog as
            // its default action.
            if (msg.key == Key::Return) {
                SendChatLine(m_editChat);
                return true;
            }
            if (msg.key == Key::Escape) return true;
        } else if (m_editFind.HasFocus()) {
            if (msg.key == Key::Return) {
                // Posted rather than called, so the search runs through OnCommand like a click on
                // the button, after this key has been dealt with.
                PostCommand(kFind);
                return true;
            }
            if (msg.key == Key::Escape) return true;
            // The key is the find edit's: the frame would move every key of
            // this page to the chat input.
            m_editFind.SendKeyDown(msg.key, msg.mods);
            return true;
        } else {
            if (msg.key == Key::Escape) return true;
            // With neither edit in focus, a key moves the focus to the chat and then goes on to
            // the base.
            m_editChat.SetFocus();
        }
    }
    return CBitmapDialog::PreTranslateMessage(msg);
}

bool CLobbyScreen::OnCtlColor(plat::ui::PaintDC&, plat::ui::Window& control, plat::ui::CtlType,
                              plat::ui::CtlColors& colors) {
    if (&control == &m_editFind || &control == &m_editChat) {
        colors.back = kControlBack;
        colors.text = kWhite;
        return true;
    }
    if (&control == &m_checkWhisper || &control == &m_checkInvite) {
        // Only the background is set; the text colour stays as it was passed in.
        colors.back = kCheckBack;
        return true;
    }
    return false;
}

void CLobbyScreen::OnPaint(plat::ui::PaintDC& dc) {
    const CTitleManager& title = Context().title;
    // The panel is drawn from the own info by reference, so there is nothing to paint before that
    // exists.
    if (!title.ownInfo) return;
    COwnInfoPanel::Draw(dc, title, *title.ownInfo, &Context().frame.LevelIcons(),
                        [this](const char* key) { return Text(key); });
}

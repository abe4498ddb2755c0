/*
 * Shows the waiting room before a race and turns clicks and keys into requests to the server. The
 * title manager owns the data (room record, player records, map table, owned cars), and this
 * screen holds controls, pictures and a few names of players who left. A click on the map, car,
 * ready or team buttons sends a request and leaves the player's own record as it is. The display
 * follows when the refresh methods are called and reread that data. Enter comes before normal use,
 * as it fills the slots and the chat target list and then sets the buttons for the player's role.
 * Painting is split: OnPaint draws texts and pictures, and OnTick draws the turning car.
 */
#include "lobbyui/CGameRoomScreen.h"

#include "client/frame/CMainFrame.h"
#include "client/net/CNetworkDevice.h"
#include "client/services/ClientSession.h"
#include "client/title/CTitleManager.h"
#include "engine/graphics/KSprite.h"
#include "engine/resources/KResourceManager.h"
#include "lobbyui/COwnInfoPanel.h"
#include "lobbyui/LobbyPopupViews.h"
#include "lobbyui/RoomItemSet.h"
#include "lobbyui/CInviteListPopup.h"
#include "platform/Clock.h"
#include "platform/Cp949.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Paint.h"

#include <cstdio>
#include <cstring>

using plat::Rect;
using plat::ui::ControlKind;
using plat::ui::ControlRow;
using plat::ui::StyleTabStop;

namespace {

using G = CGameRoomScreen;

// The position in this array is the slot index, and the code uses the same index as the player
// number.
constexpr int kSlotIds[G::kSlots] = {G::kSlot0, 1061, 1062, 1063, 1064, 1065, 1066, 1067};
// The slots run down each column and then to the right: 0 and 1 are the upper and lower slot at x
// 8, 2 and 3 those at x 112. Slot 5 is therefore the lower one of the third column.
constexpr Rect kSlotRects[G::kSlots] = {{8, 92, 109, 193},   {8, 196, 109, 297},   {112, 92, 213, 193},
                                        {112, 196, 213, 297}, {216, 92, 317, 193},  {216, 196, 317, 297},
                                        {320, 92, 421, 193}, {320, 196, 421, 297}};
constexpr Rect kChatOutputRect = Rect::FromSize(17, 313, 395, 115);
constexpr Rect kChatInputRect = Rect::FromSize(87, 439, 308, 16);
constexpr Rect kChatTargetRect = Rect::FromSize(14, 433, 66, 20);
// The report button: as in the lobby, beside the chat input, which ends at x 395.
constexpr Rect kReportRect{397, 433, 437, 457};
// Shared by the control table and the radio button set-up in OnInitDialog, so one change moves
// both.
constexpr Rect kRedRect{196, 53, 292, 82}, kBlueRect{318, 53, 414, 82};

// Start and Ready lie on the same rectangle, so both must not be visible together;
// UpdateRoleButtons shows one and hides the other.
constexpr ControlRow kRows[] = {
    {G::kChatTarget, ControlKind::ComboBox, kChatTargetRect, StyleTabStop, true, ""},
    {kSlotIds[0], ControlKind::OwnerDrawButton, kSlotRects[0], 0, true, ""},
    {kSlotIds[1], ControlKind::OwnerDrawButton, kSlotRects[1], 0, true, ""},
    {kSlotIds[2], ControlKind::OwnerDrawButton, kSlotRects[2], 0, true, ""},
    {kSlotIds[3], ControlKind::OwnerDrawButton, kSlotRects[3], 0, true, ""},
    {kSlotIds[4], ControlKind::OwnerDrawButton, kSlotRects[4], 0, true, ""},
    {kSlotIds[5], ControlKind::OwnerDrawButton, kSlotRects[5], 0, true, ""},
    {kSlotIds[6], ControlKind::OwnerDrawButton, kSlotRects[6], 0, true, ""},
    {kSlotIds[7], ControlKind::OwnerDrawButton, kSlotRects[7], 0, true, ""},
    {G::kPrevMap, ControlKind::OwnerDrawButton, Rect{452, 150, 483, 179}, 0, true, ""},
    {G::kNextMap, ControlKind::OwnerDrawButton, Rect{580, 150, 611, 179}, 0, true, ""},
    {G::kStart, ControlKind::OwnerDrawButton, Rect{433, 51, 630, 104}, 0, true, ""},
    {G::kReady, ControlKind::OwnerDrawButton, Rect{433, 51, 630, 104}, 0, true, ""},
    {G::kRoomSettings, ControlKind::OwnerDrawButton, Rect{437, 13, 466, 35}, 0, true, ""},
    {G::kItemShop, ControlKind::OwnerDrawButton, Rect{12, 50, 91, 84}, 0, true, ""},
    {G::kInvite, ControlKind::OwnerDrawButton, Rect{98, 50, 177, 84}, 0, true, ""},
    {G::kExit, ControlKind::OwnerDrawButton, Rect{566, 422, 631, 471}, 0, true, ""},
    {G::kReport, ControlKind::OwnerDrawButton, kReportRect, 0, true, ""},
    {G::kPrevCar, ControlKind::OwnerDrawButton, Rect{556, 322, 587, 351}, 0, true, ""},
    {G::kNextCar, ControlKind::OwnerDrawButton, Rect{593, 322, 624, 351}, 0, true, ""},
    {G::kMapList, ControlKind::OwnerDrawButton, Rect{489, 150, 574, 179}, 0, true, ""},
    {G::kCarList, ControlKind::OwnerDrawButton, Rect{556, 357, 624, 395}, 0, true, ""},
    {G::kFriend, ControlKind::OwnerDrawButton, Rect{0, 0, 10, 10}, 0, false, ""},
    {G::kRedTeam, ControlKind::OwnerDrawButton, kRedRect, 0, true, ""},
    {G::kBlueTeam, ControlKind::OwnerDrawButton, kBlueRect, 0, true, ""},
    {G::kChatInput, ControlKind::Edit, kChatInputRect, StyleTabStop, true, ""},
    {G::kChatOutput, ControlKind::RichEdit, kChatOutputRect,
     plat::ui::StyleReadOnly | plat::ui::StyleMultiLine | plat::ui::StyleVScroll, true, ""},
};
const plat::ui::DialogTemplate kTemplate{true, {640, 480}, 0, kRows, plat::ui::kUnitsSansSerif8, true, false};

// The rectangles repeat those of kRows and have to be changed together with them. The two team
// buttons are absent because OnInitDialog sets them up as radio buttons.
const HoverButtonRow kButtons[] = {
    {G::kPrevMap, Rect{452, 150, 483, 179}, "btn_roomup.bmp", nullptr},
    {G::kNextMap, Rect{580, 150, 611, 179}, "btn_roomdown.bmp", nullptr},
    {G::kStart, Rect{433, 51, 630, 104}, "btn_start.bmp", "PD_START"},
    {G::kReady, Rect{433, 51, 630, 104}, "btn_ready.bmp", "PD_READY"},
    {G::kRoomSettings, Rect{437, 13, 466, 35}, "btn_changeroom.bmp", "PD_CHANGE_ROOM"},
    {G::kItemShop, Rect{12, 50, 91, 84}, "btn_shopitem.bmp", "PD_ITEMSHOP"},
    {G::kInvite, Rect{98, 50, 177, 84}, "btn_inviteroom.bmp", "PD_INVITE"},
    {G::kReport, kReportRect, "btn_112.bmp", nullptr, "112"},
    {G::kMapList, Rect{489, 150, 574, 179}, "btn_maplist.bmp", nullptr},
    {G::kPrevCar, Rect{556, 322, 587, 351}, "btn_roomup.bmp", nullptr},
    {G::kNextCar, Rect{593, 322, 624, 351}, "btn_roomdown.bmp", nullptr},
    {G::kCarList, Rect{556, 357, 624, 395}, "btn_sltcar.bmp", nullptr},
    {G::kExit, Rect{566, 422, 631, 471}, "btn_exit.bmp", "PD_EXIT"},
};

constexpr Rect kPreviewTarget{436, 309, 549, 403};
constexpr int kPreviewOriginX = 56, kPreviewOriginY = 74;
// The room header's texts (white; the black shadow one pixel right and down).
constexpr Rect kNumberRect{15, 18, 50, 31}, kMaximumRect{308, 18, 325, 31}, kNameRect{41, 18, 340, 31},
               kPasswordRect{353, 18, 413, 31};
constexpr plat::Point kGameModeIcon{509, 25}, kGameTypeIcon{586, 25};
// The map's two pictures, and its name with the new mark.
constexpr plat::Point kMapPicture0{440, 187}, kMapPicture1{538, 187};
// Each area starts one pixel left of and above the point where its picture is drawn: 439, 186 for
// the picture at 440, 187. LoadMapPreview invalidates these areas, so they have to cover the whole
// picture.
constexpr Rect kMapPictureArea0{439, 186, 528, 283}, kMapPictureArea1{537, 186, 623, 283};
// The area spans both the new mark at x 450 and the name from x 485, so one invalidation refreshes
// the two together.
constexpr Rect kMapNameArea{450, 129, 610, 144}, kMapNameRect{485, 130, 595, 144};
constexpr plat::Point kNewMark{450, 129};

// OnPaint and OnTick draw with the constants directly, not from this table. Something newly
// painted needs a row here as well to appear in what Layout() returns.
constexpr PaintedArea kPainted[] = {
    {PaintedArea::Kind::Text, kNumberRect, "room number"},
    {PaintedArea::Kind::Text, kNameRect, "room name"},
    {PaintedArea::Kind::Text, kMaximumRect, "maximum players"},
    {PaintedArea::Kind::Text, kPasswordRect, "password"},
    {PaintedArea::Kind::Mark, PointArea(kGameModeIcon), "gamemode"},
    {PaintedArea::Kind::Mark, PointArea(kGameTypeIcon), "gametype"},
    {PaintedArea::Kind::Picture, kMapPictureArea0, "map"},
    {PaintedArea::Kind::Picture, kMapPictureArea1, "map"},
    {PaintedArea::Kind::Text, kMapNameArea, "map name"},
    {PaintedArea::Kind::Mark, PointArea(kNewMark), "new_item"},
    {PaintedArea::Kind::Text, COwnInfoPanel::kArea, "own info"},
    {PaintedArea::Kind::Picture, kPreviewTarget, "preview"},
};
const DialogLayout kLayout{"bg_gameroom.bmp", &kTemplate, kButtons, kPainted};

// Values of PlayerInfo::state, and also what SendPlayerStateRequest is given, so they are fixed by
// the protocol.
constexpr u8 kStateWaiting = 1, kStateInShop = 2, kStateReady = 3;
constexpr u16 kChannelLobby = 0xFFFE;
constexpr u16 kUserPage = 70;
// Marks an entry of the owned cars that holds no car; StepCar stops there.
constexpr u16 kNoCar = 0xFFFF;
constexpr u32 kWhite = 0xFFFFFF;

}  // namespace

const DialogLayout& CGameRoomScreen::Layout() { return kLayout; }

// Registers the screen and its chat output with the title manager's views at construction, before
// any window exists. The pointers are to this object and its member, so the screen must not move
// in memory.
CGameRoomScreen::CGameRoomScreen(const LobbyContext& context) : CBitmapDialog(context, &kTemplate, kIdd) {
    LobbyViews& views = context.title.Views();
    views.gameRoom = this;
    views.gameRoomChat = &m_chatOutput;
}

CGameRoomScreen::~CGameRoomScreen() = default;

bool CGameRoomScreen::Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) {
    // Set before the base call so that the path is in place when the dialog is created.
    SetBackgroundPath(TitlePath(kLayout.background));
    return CBitmapDialog::Create(idd, parent, cx, cy, nCmdShow);
}

void CGameRoomScreen::DoDataExchange(plat::ui::DataExchange& dx) {
    using plat::ui::DDX_Control;
    DDX_Control(dx, kChatTarget, m_comboTarget);
    // Ties the index of the selected chat target to m_nChatTarget. The member is only as fresh as
    // the last UpdateData(true), which is why SendChatLine calls that first.
    plat::ui::DDX_CBIndex(dx, kChatTarget, m_nChatTarget);
    for (int i = 0; i < kSlots; ++i) DDX_Control(dx, kSlotIds[i], m_slots[i]);
    DDX_Control(dx, kPrevMap, m_btnPrevMap);
    DDX_Control(dx, kNextMap, m_btnNextMap);
    DDX_Control(dx, kStart, m_btnStart);
    DDX_Control(dx, kReady, m_btnReady);
    DDX_Control(dx, kRoomSettings, m_btnRoomSettings);
    DDX_Control(dx, kItemShop, m_btnItemShop);
    DDX_Control(dx, kInvite, m_btnInvite);
    DDX_Control(dx, kExit, m_btnExit);
    DDX_Control(dx, kReport, m_btnReport);
    DDX_Control(dx, kPrevCar, m_btnPrevCar);
    DDX_Control(dx, kNextCar, m_btnNextCar);
    DDX_Control(dx, kMapList, m_btnMapList);
    DDX_Control(dx, kCarList, m_btnCarList);
    DDX_Control(dx, kFriend, m_btnFriend);
    DDX_Control(dx, kRedTeam, m_btnRed);
    DDX_Control(dx, kBlueTeam, m_btnBlue);
    DDX_Control(dx, kChatInput, m_editChat);
    DDX_Control(dx, kChatOutput, m_chatOutput);
}

// Maps a control id to its button. An id without a case yields the friend button rather than an
// error, so a new button needs its case here.
CHoverButton& CGameRoomScreen::Button(int id) {
    switch (id) {
    case kPrevMap: return m_btnPrevMap;
    case kNextMap: return m_btnNextMap;
    case kStart: return m_btnStart;
    case kReady: return m_btnReady;
    case kRoomSettings: return m_btnRoomSettings;
    case kItemShop: return m_btnItemShop;
    case kInvite: return m_btnInvite;
    case kExit: return m_btnExit;
    case kReport: return m_btnReport;
    case kPrevCar: return m_btnPrevCar;
    case kNextCar: return m_btnNextCar;
    case kMapList: return m_btnMapList;
    case kCarList: return m_btnCarList;
    default: return m_btnFriend;
    }
}

bool CGameRoomScreen::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    m_btnReport.ShowWindow(true);
    SetupRadioButton(&m_btnRed, &kRedRect, TitlePath("btn_team_red.bmp").c_str(), "");
    SetupRadioButton(&m_btnBlue, &kBlueRect, TitlePath("btn_team_blue.bmp").c_str(), "");
    SetupHoverButtons(kButtons);
    // The friend button has no row in kButtons and its template row is invisible; it stays hidden
    // here too.
    m_btnFriend.ShowWindow(false);

    const plat::FontPtr& font = plat::ui::GetFrameFonts().normal;
    m_chatOutput.MoveWindow(kChatOutputRect);
    m_chatOutput.SetFont(font);
    m_chatOutput.SetBackgroundColor(kControlBack);
    m_editChat.SetFont(font);
    m_editChat.MoveWindow(kChatInputRect);
    m_editChat.SetLimitText(kChatChars);
    m_comboTarget.SetFont(font);
    m_comboTarget.MoveWindow(kChatTargetRect);
    for (int i = 0; i < kSlots; ++i) {
        const Rect& r = kSlotRects[i];
        m_slots[i].LoadStateBitmaps(r.left, r.top, r.right, r.bottom);
    }
    return true;
}

// ---- what it reads ----

PlayerInfo* CGameRoomScreen::OwnRecord() const { return Context().title.ownInfo; }

// The master is whoever has the number in the current room record. There is no flag in the player
// record, so a change of master needs only that one field and a redraw of the two slots.
bool CGameRoomScreen::IsMaster(const PlayerInfo& player) const {
    return player.number == Context().title.currentRoom.master;
}

// Without an own record the player counts as a guest.
bool CGameRoomScreen::IsOwnMaster() const {
    const PlayerInfo* own = OwnRecord();
    return own && IsMaster(*own);
}

bool CGameRoomScreen::Occupied(int slot) const {
    // The slot's state alone is not enough: the slot points at a record the title manager can
    // change, so the record's own flag is tested too. The order keeps a null pointer from being
    // read.
    const CPlayerSlot& s = m_slots[slot];
    return s.m_nSlotState == CPlayerSlot::kOccupied && s.m_pPlayer && s.m_pPlayer->occupied;
}

const PlayerInfo* CGameRoomScreen::SlotRecord(int slot) const {
    // Any index is accepted: -1 or 8 gives null, as does an empty or closed slot. Unlike Occupied,
    // this does not look at the record's occupied flag.
    if (slot < 0 || slot >= kSlots || m_slots[slot].m_nSlotState != CPlayerSlot::kOccupied) return nullptr;
    return m_slots[slot].m_pPlayer;
}

// ---- entering and the roles ----

void CGameRoomScreen::Enter(bool reloadSlots, int previousPage) {
    // The two parameters work independently: reloadSlots rebuilds the slots from the title
    // manager's records, while previousPage decides what happens to the chat. Coming from a page
    // other than the item shop or the lobby leaves the chat text and the target list as they were.
    CTitleManager& title = Context().title;
    if (reloadSlots) {
        // The preview is set up again only when the own car's sprite is a different object from
        // the one it already shows.
        if (m_preview.Pack() != title.ownCarSprite) RefreshCarPreview();
        // Every slot is cleared before any is filled, so that no player of an earlier room remains
        // in a slot the new room leaves empty.
        for (CPlayerSlot& slot : m_slots) {
            slot.Clear();
            slot.ShowWindow(true);
        }
        for (PlayerInfo& record : title.roomSlots)
            if (record.occupied && record.number < kSlots) m_slots[record.number].SetPlayer(&record);
        // Has to follow the filling, because it closes only slots without a player.
        ApplyPlayerLimit();
        m_editChat.SetWindowText("");
    }
    m_editChat.SetFocus();
    if (previousPage == static_cast<int>(ToInt(Page::ItemShop))) {
        // The conversation carries on from the shop page as RTF, which keeps its formatting. If
        // the shop's chat is absent or is no RichEdit, the cast gives null and an empty string is
        // loaded.
        auto* shopChat = dynamic_cast<plat::ui::RichEdit*>(title.Views().itemShopChat);
        m_chatOutput.StreamInRtf(shopChat ? shopChat->StreamOutRtf() : std::string());
        m_chatOutput.ScrollToBottom();
    } else if (previousPage == static_cast<int>(ToInt(Page::Lobby))) {
        m_chatOutput.SetWindowText("");
        // The first two entries must stay in this order: SendChatLine takes index 0 as everyone
        // and 1 as the team, and FindPlayerEntry looks for players from index 2 on.
        m_comboTarget.ResetContent();
        m_comboTarget.AddString(Text("PD_CHAT_TYPE_ALL"));
        m_comboTarget.AddString(Text("PD_CHAT_TYPE_TEAM"));
        const PlayerInfo* own = OwnRecord();
        for (int i = 0; i < kSlots; ++i) {
            if (!Occupied(i)) continue;
            const char* name = m_slots[i].m_pPlayer->nickname;
            // Nameless players and the player himself are left out, the latter compared without
            // regard to case.
            if (name[0] && !(own && plat::Cp949CaseEqual(name, own->nickname))) m_comboTarget.AddString(name);
        }
        m_comboTarget.SetCurSel(0);
    }
    Invalidate(true);
    UpdateRoleButtons();
}

// Sets the buttons for one of three roles: the master, a guest who is ready, and a guest who is
// waiting. It reads the own record and the room settings afresh, so it must be called after those
// have changed.
void CGameRoomScreen::UpdateRoleButtons() {
    const PlayerInfo* own = OwnRecord();
    const bool master = IsOwnMaster();
    const bool teams = Context().session.Room().teamMode == 1;
    auto show = [](std::initializer_list<plat::ui::Window*> ws, bool on) {
        for (plat::ui::Window* w : ws) w->ShowWindow(on);
    };
    if (master) {
        m_btnReady.ShowWindow(false);
        show({&m_btnStart, &m_btnExit, &m_btnItemShop, &m_btnInvite, &m_btnPrevCar, &m_btnNextCar, &m_btnPrevMap,
              &m_btnNextMap, &m_btnRoomSettings, &m_btnMapList, &m_btnCarList},
             true);
    } else {
        show({&m_btnStart, &m_btnPrevMap, &m_btnNextMap, &m_btnRoomSettings, &m_btnMapList}, false);
        m_btnReady.ShowWindow(true);
        const u8 state = own ? own->state : 0;
        if (state == kStateReady) {
            // A ready guest keeps only the ready button of this set, with which he can cancel.
            // Car, shop, team and exit return when his state is waiting again and this method
            // runs.
            show({&m_btnItemShop, &m_btnInvite, &m_btnPrevCar, &m_btnNextCar, &m_btnExit, &m_btnRed, &m_btnBlue,
                  &m_btnCarList},
                 false);
            return;
        }
        // In another state, such as in the shop, or without an own record, the buttons shared by
        // both roles and the team buttons keep the visibility they had.
        if (state != kStateWaiting) return;
        show({&m_btnItemShop, &m_btnInvite, &m_btnPrevCar, &m_btnNextCar, &m_btnExit, &m_btnCarList}, true);
    }
    // Reached by the master and by a waiting guest; the team buttons appear for them only in a
    // team room.
    m_btnRed.ShowWindow(teams);
    m_btnBlue.ShowWindow(teams);
}

// ---- the slots ----

void CGameRoomScreen::SetPlayer(const PlayerInfo& record, int updateOnly) {
    InvalidateRect({12, 18, 40, 60}, false);
    if (record.number >= kSlots) return;
    // The record is the title manager's slot of that number.
    PlayerInfo& slotRecord = Context().title.roomSlots[record.number];
    // The slot is given the title manager's record, not the parameter, so the caller must have
    // stored the new data there first. The parameter supplies only the number, the occupied flag
    // and the name.
    if (record.occupied) m_slots[record.number].SetPlayer(&slotRecord);
    // With updateOnly set, only the slot changes; the chat target list is for players who join.
    if (updateOnly) return;
    // A player who comes back must leave the departed list, or the next opening of the target list
    // would delete his entry while he is in the room. If his old entry is still there, the next
    // line adds no second one.
    RemoveDepartedName(record.nickname);
    if (record.nickname[0] && FindPlayerEntry(record.nickname) < 0) m_comboTarget.AddString(record.nickname);
}

// Empties a slot but leaves the player's name in the chat target list for now. The name is noted
// in m_departed, and PruneDepartedNames deletes the entry when the list is next opened, so the
// indexes do not shift under the current selection.
void CGameRoomScreen::RemovePlayer(int playerNumber, int masterNumber) {
    InvalidateRect({12, 18, 40, 60}, true);
    // During a race the slots stay as the race set-up read them.
    if (Context().session.State() != ClientState::Title) return;
    if (playerNumber < 0 || playerNumber >= kSlots) return;
    CPlayerSlot& slot = m_slots[playerNumber];
    if (slot.m_pPlayer && slot.m_nSlotState == CPlayerSlot::kOccupied && slot.m_pPlayer->nickname[0]) {
        // Copied before the slot is cleared, as the name belongs to the title manager's record and
        // has to outlive it.
        const std::string name(slot.m_pPlayer->nickname);
        bool known = false;
        for (const std::string& d : m_departed) known = known || d == name;
        if (!known) m_departed.push_back(name);
    }
    slot.Clear();
    // The freed slot can change which slots are closed, so the limit is applied again after the
    // clearing.
    ApplyPlayerLimit();
    // A number outside 0 to 7 means there is no master slot to redraw.
    if (masterNumber >= 0 && masterNumber < kSlots) m_slots[masterNumber].UpdateStateBitmap();
}

// Redraws both slots, since one loses the master's look and the other gains it. Numbers outside
// the slots are skipped, so either may be -1.
void CGameRoomScreen::RefreshMasterSlots(int oldMaster, int newMaster) {
    if (Context().session.State() != ClientState::Title) return;
    for (int n : {oldMaster, newMaster})
        if (n >= 0 && n < kSlots) m_slots[n].UpdateStateBitmap();
}

// Closes as many slots as the room's limit leaves over, from the last one down, and passes over
// occupied ones. With a maximum of 6, two must close: normally 7 and 6, but 6 and 5 while a player
// sits in 7. When that player leaves, the next call closes 7 and 6 and opens 5 again.
void CGameRoomScreen::ApplyPlayerLimit() {
    // Capped at the number of slots so that the count to close cannot become negative.
    const int maximum = std::min<int>(Context().title.currentRoom.maximum, kSlots);
    const int toClose = kSlots - maximum;
    int closed = 0;
    for (int i = kSlots - 1; i >= 0; --i) {
        CPlayerSlot& slot = m_slots[i];
        const bool occupied = slot.m_nSlotState == CPlayerSlot::kOccupied;
        if (closed < toClose) {
            if (occupied) {
                // An occupied slot is not counted, so the loop goes on to close a lower one in its
                // place.
                slot.ShowWindow(true);
            } else {
                slot.ShowWindow(false);
                slot.m_nSlotState = CPlayerSlot::kClosed;
                ++closed;
            }
        } else if (slot.m_nSlotState == CPlayerSlot::kClosed) {
            // Enough slots are closed by now, so one still closed from an earlier, lower limit
            // opens again.
            slot.ShowWindow(true);
            slot.m_nSlotState = CPlayerSlot::kEmpty;
        }
    }
}

void CGameRoomScreen::SetSlotState(int playerNumber, int state) {
    if (playerNumber >= 0 && playerNumber < kSlots) m_slots[playerNumber].SetPlayerState(static_cast<u8>(state));
}

void CGameRoomScreen::RefreshOwnCar() {
    CTitleManager& title = Context().title;
    // The sprite must be loaded before the preview is refreshed, because the preview is set up
    // with the pointer the title manager holds at that moment.
    title.LoadOwnCarSprite();
    RefreshCarPreview();
    if (PlayerInfo* own = OwnRecord()) {
        const int index = own->number & 0xFF;
        PlayerInfo* record = index < kSlots ? &title.roomSlots[index] : nullptr;
        if (record && record->number < kSlots) m_slots[record->number].SetPlayer(record);
    }
    // StepCar hides both arrows when it sends its request; they come back here, once the own car
    // has been refreshed.
    m_btnPrevCar.ShowWindow(true);
    m_btnNextCar.ShowWindow(true);
}

// Redraws the slot of one player, or of all of them for -1. The team buttons are touched only for
// -1 or the player's own number, since they show his own team.
void CGameRoomScreen::RefreshPlayer(int playerNumber) {
    const CTitleManager& title = Context().title;
    const PlayerInfo* own = OwnRecord();
    for (const PlayerInfo& record : title.roomSlots) {
        if (!record.occupied || record.number >= kSlots) continue;
        if (playerNumber == -1 || record.number == playerNumber) m_slots[record.number].UpdateStateBitmap();
    }
    if (playerNumber != -1 && !(own && own->number == playerNumber)) return;
    const bool teams = Context().session.Room().teamMode == 1;
    // The team can be changed only while waiting, so in other states both buttons are hidden even
    // in a team room.
    if (teams && own && own->state == kStateWaiting) {
        m_btnRed.ShowWindow(true);
        m_btnBlue.ShowWindow(true);
        // Team 0 is red and any other value selects blue. The two are switched by hand so that
        // exactly one is lit.
        if (own->team == 0) {
            m_btnRed.Select();
            m_btnBlue.Deselect();
        } else {
            m_btnBlue.Select();
            m_btnRed.Deselect();
        }
        m_btnRed.Invalidate(true);
        m_btnBlue.Invalidate(true);
    } else {
        m_btnRed.ShowWindow(false);
        m_btnBlue.ShowWindow(false);
    }
}

void CGameRoomScreen::RefreshSlotColours() {
    for (const PlayerInfo& record : Context().title.roomSlots)
        if (record.occupied && record.number < kSlots) m_slots[record.number].ApplyPalette();
}

// ---- the map and the car ----

void CGameRoomScreen::LoadMapPreview(int mapId) {
    // Takes a positive id as a map to look up, and zero or a negative one as the random choice.
    // The old picture goes first, so a missing map or a failed load leaves no picture rather than
    // the wrong one.
    m_pMapPicture.reset();
    CTitleManager& title = Context().title;
    const MapInfo* used = nullptr;
    if (mapId > 0) {
        // The count serves as the mark for not found: with 30 maps the index becomes 30, and
        // OnPaint, which needs an index below the count, draws no name.
        int index = title.mapCount;
        for (int i = 0; i < title.mapCount && title.mapTable; ++i) {
            if (title.mapTable[i].id == static_cast<u32>(mapId)) {
                index = i;
                break;
            }
        }
        title.selectedMapIndex = index;
        // A map the list does not hold selects nothing: no picture, no name.
        if (index < title.mapCount) used = &title.mapTable[index];
    } else {
        // A negative id is kept as the index itself: -12 stands for map 12 drawn at random.
        // Picture and name come from the first record, so the drawn map is not revealed.
        title.selectedMapIndex = mapId;
        if (title.mapCount > 0 && title.mapTable) used = &title.mapTable[0];
    }
    if (used && used->file[0]) {
        KResourceManager& resources = Context().resources;
        const std::string dir = resources.GetMapDir();
        const std::string path = dir + "\\" + used->file + ".nri";
        auto picture = std::make_unique<KSprite>();
        // The sprite becomes the member only after it has loaded; otherwise the member stays null
        // and OnPaint skips both pictures.
        if (picture->Load(path.c_str(), resources.Renderer(), 0)) m_pMapPicture = std::move(picture);
    }
    // The name is painted with a transparent background, so its area is erased first or the old
    // title would show through. The pictures are invalidated without erasing.
    InvalidateRect(kMapNameArea, true);
    InvalidateRect(kMapPictureArea0, false);
    InvalidateRect(kMapPictureArea1, false);
}

void CGameRoomScreen::RefreshCarPreview() {
    m_preview.Setup(Context().title.ownCarSprite, &kPreviewTarget, kPreviewOriginX, kPreviewOriginY);
}

// Draws one frame of the turning car straight to the window, without going through OnPaint.
// Nothing is drawn until there is a sprite with a base name and an own record, whose car supplies
// the details.
void CGameRoomScreen::OnTick() {
    KSprite* pack = m_preview.Pack();
    const CTitleManager& title = Context().title;
    if (!pack || !pack->BaseName()[0] || !title.ownInfo) return;
    m_preview.SetInterfaceSprites(title.lobbySprite);
    plat::ui::WindowDC dc(*this);
    const KCarInfo& car = title.ownInfo->car;
    m_preview.DrawCar(dc, "0", static_cast<int>(AnimationFrame()), 0.7f, true, kControlBack, &car, true,
                      car.CarClass());
}

// Asks the server for the neighbouring map of the table; the map shown changes only with a later
// LoadMapPreview. A neighbour of another game mode ends the step instead of being skipped, so maps
// of one mode have to stand together in the table.
void CGameRoomScreen::StepMap(bool next) {
    const CTitleManager& title = Context().title;
    const PlayerInfo* own = OwnRecord();
    if (!own || !IsOwnMaster() || own->state == kStateReady || !title.mapTable) return;
    const s32 mode = ToInt(Context().session.Room().gameMode);
    const int i = title.selectedMapIndex;
    u16 wire = 0;
    if (!next) {
        // There is no way back from the first record or from a random map, whose index is
        // negative. An index equal to the count, meaning not found, steps to the last record if
        // its mode fits.
        if (i <= 0 || i - 1 >= title.mapCount || title.mapTable[i - 1].gameMode != mode) return;
        const MapInfo& map = title.mapTable[i - 1];
        if (map.id == 0) {
            // The random entry: a race map drawn now; none qualifying sends nothing.
            const int id = title.PickRandomRaceMap(static_cast<u32>(plat::WallTime()));
            if (id <= 0) return;
            // The drawn map travels as a negative number in 16 bits: id 12 becomes 0xFFF4, which
            // read as signed is -12, the form LoadMapPreview takes for a random map.
            wire = static_cast<u16>(-id);
        } else {
            wire = static_cast<u16>(map.id);
        }
    } else {
        // A random map (a negative index) stands at the first record, which
        // the screen shows for it. With no map of the room's mode after that
        // record the arrow has nowhere to go and sends nothing: sending the
        // first record's id would not move the map shown, only replace the
        // drawn track by that record (the random entry itself, undrawn, in a
        // list that starts with it).
        const int from = std::max(i, 0);
        // Both index 0 and index -12 lead to record 1. An index equal to the count gives a place
        // beyond the table, and the next line returns.
        const int j = from + 1;
        if (j >= title.mapCount || title.mapTable[j].gameMode != mode || j == i) return;
        wire = static_cast<u16>(title.mapTable[j].id);
    }
    Context().network.SendSelectMapRequest(own->channel, own->room, wire);
    PlayEffect("lobby_cursor");
}

// Finds the current car among the owned ones and asks for its neighbour, without wrapping round at
// either end. If the current car is not in the list, nothing is sent.
void CGameRoomScreen::StepCar(bool next) {
    const CTitleManager& title = Context().title;
    const PlayerInfo* own = OwnRecord();
    if (!own) return;
    int k = -1;
    for (int i = 0; i < CTitleManager::kOwnedCars && k < 0; ++i)
        if (title.ownedCars[i].carId == own->currentCarId) k = i;
    if (k < 0) return;
    const int to = next ? k + 1 : k - 1;
    // An empty entry ends the step; the code does not search beyond it for another car.
    if (to < 0 || to >= CTitleManager::kOwnedCars || title.ownedCars[to].carId == kNoCar) return;
    const KCarInfo& car = title.ownedCars[to];
    PlayEffect("lobby_cursor");
    // Only the low four bits of classColour are sent, so 0x23 sends 3.
    Context().network.SendSelectCarRequest(car.carId, static_cast<u8>(car.classColour & 0x0F));
    // The own record still names the old car until the answer arrives, so another click would ask
    // for the same neighbour again. The arrows stay hidden until RefreshOwnCar.
    m_btnPrevCar.ShowWindow(false);
    m_btnNextCar.ShowWindow(false);
}

// ---- the start and the ready buttons ----

void CGameRoomScreen::Start() {
    if (!IsOwnMaster()) return;
    const LobbyContext& c = Context();
    // After a change of the item set, a start is refused for kItemSetSettleMs, with the last
    // millisecond included, and the chat says why.
    const u32 changed = c.session.Room().itemSetChangeTime;
    // 0: the item set was never changed here.
    if (changed != 0 && plat::NowMs() - changed <= kItemSetSettleMs) {
        m_chatOutput.AddSystemLine(Text("PANEL_CANNOT_GO_BY_LIMITTIME"));
        return;
    }
    int occupied = 0;
    bool allReady = true;
    for (int i = 0; i < kSlots; ++i) {
        if (!Occupied(i)) continue;
        ++occupied;
        const PlayerInfo& p = *m_slots[i].m_pPlayer;
        // The master has no ready button, so his state is not asked for.
        allReady = allReady && (IsMaster(p) || p.state == kStateReady);
    }
    if (!c.session.Observer()) {
        // The number of players does not hold a start back here: a master alone keeps allReady
        // true and the request goes out. The count only selects the message when someone is not
        // ready.
        if (allReady) {
            c.network.SendStartGameRequest();
            PlayEffect("lobby_ok");
        } else if (!c.frame.IsMessageBoxShown()) {
            const char* key = occupied >= 2                       ? "PANEL_NOT_YET_USER_READY"
                              : c.session.Room().teamMode == 1 ? "PANEL_WRONG_TEAM"
                                                                : "PANEL_WRONG_USER_COUNT";
            c.frame.ShowMessageBox(Text(key).c_str(), MessageBoxKind::Ok);
        }
    } else if (c.session.Room().gameMode == GameMode::Race) {
        // An observer's session sends the start without looking at the players' states, but only
        // in race mode; other modes get a notice.
        c.network.SendStartGameRequest();
        PlayEffect("lobby_ok");
    } else {
        c.frame.ShowMessageBox(plat::KR("오리지널 모드만 시작 가능합니다.").c_str(), MessageBoxKind::Notice);
    }
}

// Sends the opposite of the current state and does not change the record, so a second click before
// the answer sends the same request again. In other states, such as in the shop, nothing happens.
void CGameRoomScreen::ToggleReady() {
    const PlayerInfo* own = OwnRecord();
    if (!own) return;
    if (own->state == kStateWaiting) {
        Context().network.SendPlayerStateRequest(kStateReady);
        PlayEffect("lobby_ready");
    } else if (own->state == kStateReady) {
        Context().network.SendPlayerStateRequest(kStateWaiting);
        PlayEffect("lobby_cancle");
    }
}

void CGameRoomScreen::OpenReport() {
    PlayEffect("lobby_ok");
    OpenReportPopup(Context(), nullptr);
}

bool CGameRoomScreen::OnCommand(int id, plat::ui::Cmd code) {
    if (code == plat::ui::Cmd::DropDown && id == kChatTarget) {
        // Names of departed players are removed just as the list opens, before the user can pick
        // one of them.
        PruneDepartedNames();
        return true;
    }
    if (code != plat::ui::Cmd::Clicked) return CBitmapDialog::OnCommand(id, code);
    const LobbyContext& c = Context();
    PlayerInfo* own = OwnRecord();
    const bool teams = c.session.Room().teamMode == 1;
    switch (id) {
    case kStart: Start(); return true;
    case kReady: ToggleReady(); return true;
    case kRoomSettings: c.frame.ShowPopup(PopupNumber::MakeRoomChange); return true;
    case kItemShop:
        PlayEffect("lobby_ok");
        // Only the new state is requested here; this handler does not switch the page.
        c.network.SendPlayerStateRequest(kStateInShop);
        m_editChat.SetWindowText("");
        return true;
    case kInvite:
        // The list is emptied before the request so that the answer does not mix with rows of an
        // earlier one. If the popup does not exist or is of another type, the request is still
        // sent.
        if (auto* list = dynamic_cast<CInviteListPopup*>(c.frame.GetPopup(Popup::InviteList))) list->Reset();
        c.network.SendUserListRequest(own ? own->channel : 0, kChannelLobby, 0, kUserPage);
        PlayEffect("lobby_ok");
        return true;
    case kExit:
        // The departed names concern this room only and must not delete entries in the next one.
        m_departed.clear();
        if (ILobbyClient* client = c.title.Services().client) client->PurgeEmoticons();
        c.network.SendJoinChannelRequest(own ? own->channel : 0, static_cast<u16>(own ? own->currentCarId : 0));
        PlayEffect("lobby_ok");
        return true;
    case kReport: OpenReport(); return true;
    case kPrevMap: StepMap(false); return true;
    case kNextMap: StepMap(true); return true;
    case kPrevCar: StepCar(false); return true;
    case kNextCar: StepCar(true); return true;
    case kMapList: c.frame.ShowPopup(PopupNumber::MapList); return true;
    case kCarList: c.frame.ShowPopup(PopupNumber::CarList); return true;
    case kRedTeam:
        // Sent only by a player of the other team, so clicking one's own team does nothing.
        if (teams && own && own->team == 1) c.network.SendChangeTeamRequest(0);
        return true;
    case kBlueTeam:
        if (teams && own && own->team == 0) c.network.SendChangeTeamRequest(1);
        return true;
    case kFriend: c.frame.ShowPopup(PopupNumber::FriendPanel); return true;
    default: return CBitmapDialog::OnCommand(id, code);
    }
}

// ---- the chat ----

int CGameRoomScreen::FindPlayerEntry(const char* name) const {
    // The player entries only: a departed "a" must not take the "All" entry.
    for (int i = 2; i < m_comboTarget.GetCount(); ++i)
        if (plat::Cp949CaseEqual(m_comboTarget.GetLBText(i), name)) return i;
    return -1;
}

void CGameRoomScreen::RemoveDepartedName(const char* name) {
    for (auto it = m_departed.begin(); it != m_departed.end(); ++it) {
        if (plat::Cp949CaseEqual(*it, name)) {
            m_departed.erase(it);
            return;
        }
    }
}

// Deletes the list entries of players who left and forgets their names. Each name is looked up
// afresh because a deletion shifts the entries behind it. A name without an entry stays noted.
void CGameRoomScreen::PruneDepartedNames() {
    for (auto it = m_departed.begin(); it != m_departed.end();) {
        const int entry = FindPlayerEntry(it->c_str());
        if (entry < 0) {
            ++it;
            continue;
        }
        m_comboTarget.DeleteString(entry);
        it = m_departed.erase(it);
    }
    // If the selected entry was among those deleted, nothing is selected any more, and the target
    // falls back to everyone.
    if (m_comboTarget.GetCurSel() < 0) m_comboTarget.SetCurSel(0);
}

// Builds the chat line from the text and the target: the text alone for everyone, "/t team hello"
// for the team, "/w Bob hello" for the player Bob. ProcessChatInput then handles it like a command
// typed by hand.
void CGameRoomScreen::SendChatLine() {
    UpdateData(true);
    const std::string text = m_editChat.GetWindowText(kChatLineChars + 1);
    std::string line;
    if (m_nChatTarget <= 0) {
        line = text;
    } else if (m_nChatTarget == 1) {
        line = "/t team " + text;
        // Outside a team room this line still goes out with the team prefix, but the target
        // returns to everyone for the next one.
        if (Context().session.Room().teamMode != 1) m_comboTarget.SetCurSel(0);
    } else {
        line = "/w " + m_comboTarget.GetLBText(m_nChatTarget) + " " + text;
    }
    m_editChat.SetWindowText("");
    // The test is on the typed text, because the line already contains a prefix for the team or a
    // player and would not be empty.
    if (text.empty()) return;
    // A separate writable copy with a closing zero, as a C string is passed on here.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    Context().title.ProcessChatInput(buffer.data());
}

// Sees keys before the controls do. Escape is consumed in both branches, so it cannot reach the
// dialog's default handling, which would close the page.
bool CGameRoomScreen::PreTranslateMessage(plat::ui::Message& msg) {
    using plat::ui::Key;
    if (msg.kind == plat::ui::MsgKind::KeyDown) {
        const bool title = Context().session.State() == ClientState::Title;
        if (m_editChat.HasFocus() && title) {
            if (msg.key == Key::Return) {
                SendChatLine();
                return true;
            }
            if (msg.key == Key::Escape) return true;
        } else {
            if (msg.key == Key::Escape) return true;
            // Outside the title state, as during a race, key presses end here so that they neither
            // type into the chat nor press buttons.
            if (!title) return true;
            // Typing anywhere on the page goes to the chat input: the focus moves first and the
            // same key is then passed on. The target list keeps its focus so that it can be used
            // from the keyboard.
            if (!m_comboTarget.HasFocus()) m_editChat.SetFocus();
        }
    }
    return CBitmapDialog::PreTranslateMessage(msg);
}

bool CGameRoomScreen::OnCtlColor(plat::ui::PaintDC& dc, plat::ui::Window& control, plat::ui::CtlType type,
                                 plat::ui::CtlColors& colors) {
    if (&control == &m_editChat) {
        colors.text = kWhite;
        colors.back = kControlBack;
        return true;
    }
    return CBitmapDialog::OnCtlColor(dc, control, type, colors);
}

void CGameRoomScreen::OnDestroy() {
    m_pMapPicture.reset();
    m_departed.clear();
    CBitmapDialog::OnDestroy();
}

// ---- painting ----

void CGameRoomScreen::OnPaint(plat::ui::PaintDC& dc) {
    // Everything is read anew from the title manager and the session on each paint, so after a
    // change of their data it is enough to invalidate the area. The turning car is left to OnTick.
    const LobbyContext& c = Context();
    const CTitleManager& title = c.title;
    const CurrentRoomInfo& room = title.currentRoom;
    if (const plat::FontPtr& f = plat::ui::GetFrameFonts().normal) dc.SelectFont(f);
    dc.SetBkMode(plat::BkMode::Transparent);
    char number[16], maximum[16];
    // Rooms are counted from 0 but shown from 1, so room 0 reads " 1", padded to two places.
    std::snprintf(number, sizeof number, "%2d", room.room + 1);
    std::snprintf(maximum, sizeof maximum, "%d", room.maximum);
    // Each text black one pixel right and down, then white; the password masked.
    using plat::ui::DrawShadowText;
    DrawShadowText(dc, number, kNumberRect, plat::kTextLeft, kWhite);
    DrawShadowText(dc, maximum, kMaximumRect, plat::kTextCenter, kWhite);
    DrawShadowText(dc, room.name, kNameRect, plat::kTextLeft, kWhite);
    DrawShadowText(dc, std::string(plat::Cp949Count(room.password), '*'), kPasswordRect, plat::kTextLeft, kWhite);

    if (title.ownInfo)
        COwnInfoPanel::Draw(dc, title, *title.ownInfo, &c.frame.LevelIcons(),
                            [this](const char* key) { return Text(key); });

    const RoomSettings& settings = c.session.Room();
    if (KSprite* lobby = title.lobbySprite) {
        // Selects the frame of the mode icon: 3 for battle, 2 for soccer, and otherwise the team
        // mode, 0 or 1. Another team mode leaves -1 and no icon is drawn.
        int mode = -1;
        if (settings.gameMode == GameMode::Battle) mode = 3;
        else if (settings.gameMode == GameMode::Soccer) mode = 2;
        else if (settings.teamMode <= 1) mode = static_cast<int>(settings.teamMode);
        if (mode >= 0) lobby->DrawToDC(&dc, "gamemode", mode, kGameModeIcon.x, kGameModeIcon.y);
        if (settings.gameMode == GameMode::Race) {
            // Only a race has this second icon. Item kind 1 gives frame 1, and kind 0 is decided
            // by the item set; with any other kind the value stays -1 and nothing is drawn.
            int type = -1;
            if (settings.itemKind == 1) {
                type = 1;
            } else if (settings.itemKind == 0) {
                switch (ClassifyItemSet(settings.itemSet)) {
                case ItemSetKind::DungBomb: type = 2; break;
                case ItemSetKind::Missile: type = 3; break;
                case ItemSetKind::Items: type = 0; break;
                }
            }
            if (type >= 0) lobby->DrawToDC(&dc, "gametype", type, kGameTypeIcon.x, kGameTypeIcon.y);
        }
    }
    if (m_pMapPicture) {
        m_pMapPicture->DrawToDC(&dc, "0", 0, kMapPicture0.x, kMapPicture0.y);
        m_pMapPicture->DrawToDC(&dc, "0", 1, kMapPicture1.x, kMapPicture1.y);
    }
    const int index = title.selectedMapIndex;
    // A random map, say index -12, shows the title of record 0. An index equal to the count fails
    // the next test, so a map that was not found has no title.
    const int shown = index <= 0 ? 0 : index;
    if (title.mapTable && shown < title.mapCount) {
        const MapInfo& map = title.mapTable[shown];
        Rect r = kMapNameRect;
        dc.SetTextColor(kWhite);
        dc.DrawText(map.title, r, plat::kTextCenter);
        // For a random map the mark is left out, since it would be that of the first record and
        // not of the map drawn.
        if (index >= 0 && map.marked && title.lobbySprite)
            title.lobbySprite->DrawToDC(&dc, "new_item", 0, kNewMark.x, kNewMark.y);
    }
}

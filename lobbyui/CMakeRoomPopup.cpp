/*
 * Lets the player set up a new room or change the current one, in one dialog whose members
 * m_nGameMode, m_nTeamMode, m_nItemKind, m_nMaxPlayers and m_itemSet hold the choice until OK.
 * Showing the popup refills them, from defaults in create mode or from the current room otherwise.
 * Radio clicks arrive through OnCommand at handlers that set check marks and members together, so
 * a handler called from code leaves the same state as a click. OnConfirm turns the members into a
 * network request, and in create mode also into the local room state.
 */
#include "lobbyui/CMakeRoomPopup.h"

#include "client/frame/CMainFrame.h"
#include "client/net/CNetworkDevice.h"
#include "client/services/ClientSession.h"
#include "client/title/CTitleManager.h"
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

using M = CMakeRoomPopup;

// Entry i is the id of m_radios[i]; Radio() and DoDataExchange both rely on this order. Their
// loops repeat the count 11, so a new radio needs the table, the array and both loops changed.
constexpr int kRadioIds[11] = {M::kPublic,    M::kPrivate,  M::kItemRace, M::kNoItemRace, M::kBombBattle, M::kMissileBattle,
                               M::kSolo,      M::kTeam,     M::kRaceMode, M::kSoccerMode, M::kBattleMode};
constexpr int kRadioW = 15, kRadioH = 12;

constexpr ControlRow Radio(int id, int x, int y, const char* utf8Caption) {
    return {id, ControlKind::RadioButton, Rect::FromSize(x, y, kRadioW, kRadioH), StyleTabStop, true, utf8Caption};
}

// The edits keep their template places: name (25, 30) 126 x 7 and password
// (113, 50) 30 x 7 dialog units of the template's System 10 font.
constexpr Rect kNameRect = Rect::FromSize(50, 60, 252, 14);
// One dialog unit is two pixels here: (113, 50) and 30 x 7 become (226, 100) and 60 x 14. The name
// rectangle is doubled the same way.
constexpr Rect kPasswordRect = Rect::FromSize(226, 100, 60, 14);
// The number is painted, not a control. It sits between the "-" button, which ends at x = 267, and
// the "+" button, which starts at 292; SetPlayers invalidates the same rectangle that OnPaint
// draws in.
constexpr Rect kCountRect{268, 179, 283, 193};

// Captions are the template's; they are converted to CP949 when the dialog
// is made (OnInitDialog).
const ControlRow kRows[] = {
    {M::kPassword, ControlKind::Edit, kPasswordRect, StyleTabStop | plat::ui::StylePassword, true, ""},
    {M::kName, ControlKind::Edit, kNameRect, StyleTabStop, true, ""},
    Radio(M::kPublic, 65, 101, ""),       Radio(M::kPrivate, 128, 101, ""),
    Radio(M::kItemRace, 65, 221, ""),     Radio(M::kNoItemRace, 129, 221, ""),
    Radio(M::kBombBattle, 181, 221, ""),  Radio(M::kMissileBattle, 254, 221, ""),
    Radio(M::kSolo, 65, 181, ""),         Radio(M::kTeam, 129, 181, ""),
    Radio(M::kRaceMode, 65, 141, ""),     Radio(M::kSoccerMode, 129, 141, ""),
    Radio(M::kBattleMode, 213, 141, ""),
    {M::kOk, ControlKind::OwnerDrawButton, Rect::FromSize(69, 249, 67, 45), StyleTabStop, true, "OK"},
    {plat::ui::IDCANCEL, ControlKind::OwnerDrawButton, Rect::FromSize(187, 249, 67, 45), StyleTabStop, true, "Cancel"},
    {M::kFewer, ControlKind::OwnerDrawButton, Rect::FromSize(251, 179, 16, 16), 0, true, "-"},
    {M::kMore, ControlKind::OwnerDrawButton, Rect::FromSize(292, 179, 16, 16), 0, true, "+"},
};
const plat::ui::DialogTemplate kTemplate{false, {M::kWidth, M::kHeight}, 0, kRows, plat::ui::kUnitsSystem10, true,
                                         false};

// The radios' template captions, by id.
const struct {
    int id;
    const char* utf8;
} kCaptions[] = {
    {M::kPublic, "공개"},       {M::kPrivate, "비공개"},      {M::kRaceMode, "오리지날"},   {M::kSoccerMode, "축구"},
    {M::kBattleMode, "배틀범퍼"}, {M::kSolo, "아이템전"},      {M::kTeam, "노템전"},        {M::kItemRace, "아이템전"},
    {M::kNoItemRace, "노템전"},  {M::kBombBattle, "똥폭전"},  {M::kMissileBattle, "미사일전"},
};

// Ids and rectangles repeat the owner-drawn rows of kRows, so a button that moves has to be
// changed in both tables.
const HoverButtonRow kButtons[] = {
    {M::kOk, Rect::FromSize(69, 249, 67, 45), "btn_confirm.bmp", "PD_OK"},
    {plat::ui::IDCANCEL, Rect::FromSize(187, 249, 67, 45), "btn_cancel.bmp", "PD_CANCEL"},
    {M::kFewer, Rect::FromSize(251, 179, 16, 16), "btn_leftS.bmp", nullptr},
    {M::kMore, Rect::FromSize(292, 179, 16, 16), "btn_rightS.bmp", nullptr},
};
constexpr PaintedArea kPainted[] = {{PaintedArea::Kind::Text, kCountRect, "player count"}};
const DialogLayout kLayout{"bg_makeroom.bmp", &kTemplate, kButtons, kPainted};

constexpr u32 kEditBack = 0x00657A;     // RGB(0, 101, 122)
// Colours here are 0xRRGGBB, the reverse of a Win32 COLORREF: 0x18, 0x92, 0xA5 are red 24, green
// 146, blue 165.
constexpr u32 kControlBack = 0x1892A5;  // RGB(24, 146, 165)
constexpr u32 kWhite = 0xFFFFFF;
constexpr int kDefaultNames = 19;

// True for an empty string too, as nothing but spaces is found in it; a tab counts as text.
bool Blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

}  // namespace

const DialogLayout& CMakeRoomPopup::Layout() { return kLayout; }

CMakeRoomPopup::CMakeRoomPopup(const LobbyContext& context) : CBitmapDialog(context, &kTemplate, kIdd) {}

bool CMakeRoomPopup::Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) {
    SetBackgroundPath(TitlePath(kLayout.background));
    return CBitmapDialog::Create(idd, parent, cx, cy, nCmdShow);
}

// Looks the button up by its place in kRadioIds. An unknown id gives the first radio, kPublic, so
// a mistyped id changes that button instead of failing.
plat::ui::Button& CMakeRoomPopup::Radio(int id) {
    for (int i = 0; i < 11; ++i)
        if (kRadioIds[i] == id) return m_radios[i];
    return m_radios[0];
}

void CMakeRoomPopup::DoDataExchange(plat::ui::DataExchange& dx) {
    using plat::ui::DDX_Control;
    DDX_Control(dx, kPassword, m_editPassword);
    DDX_Control(dx, kName, m_editName);
    for (int i = 0; i < 11; ++i) DDX_Control(dx, kRadioIds[i], m_radios[i]);
    DDX_Control(dx, kOk, m_btnOk);
    DDX_Control(dx, plat::ui::IDCANCEL, m_btnCancel);
    DDX_Control(dx, kFewer, m_btnFewer);
    DDX_Control(dx, kMore, m_btnMore);
}

bool CMakeRoomPopup::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    for (const auto& c : kCaptions) Radio(c.id).SetWindowText(plat::KR(c.utf8));
    SetupHoverButtons(kButtons);
    SetDefaults();
    const plat::FontPtr& font = plat::ui::GetFrameFonts().normal;
    m_editName.SetFont(font);
    m_editPassword.SetFont(font);
    // The field takes one more than kNameChars; DoubleAmpersands cuts the name back to kNameChars
    // on OK.
    m_editName.SetLimitText(kNameChars + 1);
    m_editPassword.SetLimitText(kPasswordChars);
    for (const ControlRow& row : kRows)
        if (row.kind == ControlKind::RadioButton) Radio(row.id).MoveWindow(row.rect);
    return true;
}

// ---- filling ----

std::string CMakeRoomPopup::GetDefaultRoomName() const {
    char key[32];
    // The clock picks the text, and the + 1 moves the remainder 0..18 to the keys 1..19: at 40 ms,
    // 40 % 19 = 2 gives PD_ROOM_NAME_3.
    std::snprintf(key, sizeof key, "PD_ROOM_NAME_%d", static_cast<int>(plat::NowMs() % kDefaultNames) + 1);
    return Text(key);
}

// Goes through the click handlers so that check marks, hidden fields and the item set agree with
// the members. OnRaceMode also brings back the race radios if a soccer or battle choice hid them
// at the last use.
void CMakeRoomPopup::SetDefaults() {
    m_editName.SetWindowText(GetDefaultRoomName());
    OnPublic();
    OnItemRace();
    OnSoloPlay();
    OnRaceMode();
    m_bPublic = 1;
    m_nTeamMode = 0;
    m_nItemKind = 0;
    m_nGameMode = 0;
    SetPlayers(kMaxPlayers);
}

void CMakeRoomPopup::FillFromRoom() {
    const LobbyContext& c = Context();
    const CurrentRoomInfo& room = c.title.currentRoom;
    const RoomSettings& settings = c.session.Room();
    m_editName.SetWindowText(room.name);
    m_editPassword.SetWindowText(room.password);
    SetPlayers(room.maximum);
    // Loaded before the mode handlers run, because OnSoccerMode and OnBattleMode overwrite the
    // item kind with 0 and the team mode with 1. A soccer or battle room therefore goes on to the
    // item set switch and ends in OnTeamPlay, whatever its settings held.
    m_nItemKind = static_cast<int>(settings.itemKind);
    m_nTeamMode = static_cast<int>(settings.teamMode);
    m_nGameMode = ToInt(settings.gameMode);
    switch (settings.gameMode) {
    case GameMode::Soccer: OnSoccerMode(); break;
    case GameMode::Battle: OnBattleMode(); break;
    // OnRaceMode would not do here: it sets the team mode and item kind back to 0 before the code
    // below has applied the room's own values.
    default:
        // A race room: its race radio, with the team and item radios shown
        // (an arena room may have hidden them at the popup's last use).
        CheckOnly({kRaceMode, kSoccerMode, kBattleMode}, kRaceMode);
        ShowRaceRadios(true);
        break;
    }
    if (m_nItemKind == 1) {
        OnNoItemRace();
    } else {
        // Item kind 0 covers three radios that differ only in which items are on, so the room's
        // item set decides. The handler then rebuilds m_itemSet for that class; the room's set is
        // not copied.
        switch (ClassifyItemSet(settings.itemSet)) {
        case ItemSetKind::DungBomb: OnBombBattle(); break;
        case ItemSetKind::Missile: OnMissileBattle(); break;
        case ItemSetKind::Items: OnItemRace(); break;
        }
    }
    if (m_nTeamMode == 0) OnSoloPlay();
    else OnTeamPlay();
    // OnPublic empties the password field and OnPrivate leaves it alone, so the password filled in
    // above survives for a locked room.
    if (room.password[0] == '\0') OnPublic();
    else OnPrivate();
}

// m_bCreateMode has to be set before the popup is shown, since it picks the source here. Showing
// again discards whatever was entered before; hiding changes nothing.
void CMakeRoomPopup::OnShowWindow(bool show) {
    CBitmapDialog::OnShowWindow(show);
    if (!show) return;
    if (m_bCreateMode) SetDefaults();
    else FillFromRoom();
}

// ---- the radios ----

void CMakeRoomPopup::CheckOnly(std::initializer_list<int> row, int checked) {
    for (int id : row) Radio(id).SetCheck(id == checked ? 1 : 0);
}

void CMakeRoomPopup::ShowRaceRadios(bool show) {
    for (int id : {kSolo, kTeam, kItemRace, kNoItemRace, kBombBattle, kMissileBattle}) Radio(id).ShowWindow(show);
}

// Each pair of m_itemSet is {enabled, item id}. Only the first pair with this id is changed, and
// an id that is not in the set is ignored.
void CMakeRoomPopup::SetItemEnabled(u8 itemId, u8 enabled) {
    for (auto& pair : m_itemSet)
        if (pair[1] == itemId) {
            pair[0] = enabled;
            return;
        }
}

void CMakeRoomPopup::SetAllItems(u8 enabled) {
    for (auto& pair : m_itemSet) pair[0] = enabled;
}

// Clears the text as well as hiding the field, because OnConfirm goes by the text alone: a
// password left in a hidden field would still be sent.
void CMakeRoomPopup::OnPublic() {
    m_editPassword.SetWindowText("");
    m_editPassword.ShowWindow(false);
    CheckOnly({kPublic, kPrivate}, kPublic);
    m_bPublic = 1;
}

void CMakeRoomPopup::OnPrivate() {
    m_editPassword.ShowWindow(true);
    // FillFromRoom runs this handler too, not only a click, so the focus moves only when the popup
    // is on screen.
    if (IsWindowVisible()) m_editPassword.SetFocus();
    CheckOnly({kPublic, kPrivate}, kPrivate);
    m_bPublic = 0;
}

void CMakeRoomPopup::OnSoloPlay() {
    CheckOnly({kSolo, kTeam}, kSolo);
    m_nTeamMode = 0;
}

void CMakeRoomPopup::OnTeamPlay() {
    CheckOnly({kSolo, kTeam}, kTeam);
    m_nTeamMode = 1;
    // A team room needs at least four places, five when the session is an observer's: a limit of 2
    // becomes 4 or 5, while 6 stays.
    const int least = Context().session.Observer() ? 5 : 4;
    if (m_nMaxPlayers < 4) SetPlayers(least);
}

// Choosing race drops earlier team and item choices: the last two calls put it back to solo with
// all items on.
void CMakeRoomPopup::OnRaceMode() {
    CheckOnly({kRaceMode, kSoccerMode, kBattleMode}, kRaceMode);
    m_nGameMode = ToInt(GameMode::Race);
    ShowRaceRadios(true);
    OnSoloPlay();
    OnItemRace();
}

// The race radios are hidden in this mode, so item kind and team mode are set directly. Items
// named in neither call below keep the state they had.
void CMakeRoomPopup::OnSoccerMode() {
    m_nGameMode = ToInt(GameMode::Soccer);
    m_nItemKind = 0;
    m_nTeamMode = 1;
    CheckOnly({kRaceMode, kSoccerMode, kBattleMode}, kSoccerMode);
    ShowRaceRadios(false);
    for (u8 item : {1, 2, 5, 128, 131, 132}) SetItemEnabled(item, 1);
    SetItemEnabled(4, 0);
}

// Shares the soccer setup and then replaces the mode and the check mark; called the other way
// round, OnSoccerMode would overwrite both.
void CMakeRoomPopup::OnBattleMode() {
    OnSoccerMode();
    m_nGameMode = ToInt(GameMode::Battle);
    CheckOnly({kRaceMode, kSoccerMode, kBattleMode}, kBattleMode);
}

void CMakeRoomPopup::OnItemRace() {
    CheckOnly({kItemRace, kNoItemRace, kBombBattle, kMissileBattle}, kItemRace);
    m_nItemKind = 0;
    SetAllItems(1);
}

void CMakeRoomPopup::OnNoItemRace() {
    CheckOnly({kItemRace, kNoItemRace, kBombBattle, kMissileBattle}, kNoItemRace);
    m_nItemKind = 1;
    SetAllItems(0);
}

// Sent with the same item kind as OnItemRace; only the item set tells them apart. Everything is
// switched off first so that just items 1 and 128 remain.
void CMakeRoomPopup::OnBombBattle() {
    CheckOnly({kItemRace, kNoItemRace, kBombBattle, kMissileBattle}, kBombBattle);
    m_nItemKind = 0;
    SetAllItems(0);
    SetItemEnabled(1, 1);
    SetItemEnabled(128, 1);
}

void CMakeRoomPopup::OnMissileBattle() {
    CheckOnly({kItemRace, kNoItemRace, kBombBattle, kMissileBattle}, kMissileBattle);
    m_nItemKind = 0;
    SetAllItems(0);
    SetItemEnabled(2, 1);
}

// ---- the player count ----

void CMakeRoomPopup::SetPlayers(int count) {
    m_nMaxPlayers = count;
    InvalidateRect(kCountRect, true);
}

// The limit stops at 2, or at 4 with teams. An observer steps by one; others keep to even numbers,
// so 8 goes to 6 and an odd 7 also goes to 6.
void CMakeRoomPopup::OnFewerPlayers() {
    if (m_nMaxPlayers < 3 || (m_nTeamMode && m_nMaxPlayers < 5)) return;
    if (Context().session.Observer()) SetPlayers(m_nMaxPlayers - 1);
    else SetPlayers(m_nMaxPlayers - (m_nMaxPlayers % 2 ? 1 : 2));
}

// Mirrors OnFewerPlayers: without an observer, 4 goes to 6, and an odd 5 first goes to 6 by a
// single step.
void CMakeRoomPopup::OnMorePlayers() {
    if (m_nMaxPlayers >= kMaxPlayers) return;
    if (Context().session.Observer()) SetPlayers(m_nMaxPlayers + 1);
    else SetPlayers(m_nMaxPlayers + (m_nMaxPlayers % 2 ? 1 : 2));
}

// ---- OK ----

std::string CMakeRoomPopup::DoubleAmpersands(const std::string& name) {
    // Every run of '&' becomes exactly one pair: "A&B" and "A&&&B" both give "A&&B", "AB&" gives
    // "AB", and "&" alone gives "&&". Scanning byte by byte is sound in CP949, where '&' is never
    // the second byte of a character.
    if (name.find('&') == std::string::npos) return plat::Cp949Cut(name, kNameChars);
    std::string out;
    std::size_t i = 0;
    while (i < name.size()) {
        if (name[i] != '&') {
            out += name[i++];
            continue;
        }
        while (i < name.size() && name[i] == '&') ++i;
        // A run at the end is dropped, unless the name is nothing else.
        if (i < name.size() || out.empty()) out += "&&";
    }
    return plat::Cp949Cut(out, kNameChars);
}

// Gives the track as a map id, negative when it comes from the random race draw; 0 stands in when
// no usable map is found. It returns false only when that draw yields no id above 0, so just a
// race or the last fallback can fail.
bool CMakeRoomPopup::ChooseTrack(int& track) const {
    const LobbyContext& c = Context();
    const CTitleManager& title = c.title;
    auto randomRace = [&](u32 seed) {
        const int id = title.PickRandomRaceMap(seed);
        track = -id;
        return id > 0;
    };
    if (m_bCreateMode) {
        // A new race room gets a random map, while soccer and battle take the first map of their
        // mode, or 0 if that is negative.
        if (m_nGameMode == ToInt(GameMode::Race)) return randomRace(static_cast<u32>(plat::WallTime()));
        const int first = title.FirstMapOfMode(m_nGameMode);
        track = first < 0 ? 0 : first;
        return true;
    }
    if (m_nGameMode == ToInt(c.session.Room().gameMode)) {
        const s32 selected = title.selectedMapIndex;
        // Zero and negative values are already in the form to send and pass unchanged. A positive
        // one is an index, checked against the table before its id is read, so an index past the
        // end gives 0.
        if (selected <= 0) track = selected;
        // The game room keeps a fixed track as its position in the map table.
        else track = selected < title.mapCount && title.mapTable ? static_cast<int>(title.mapTable[selected].id) : 0;
        return true;
    }
    const int first = title.FirstMapOfMode(m_nGameMode);
    if (first > 0) {
        track = first;
        return true;
    }
    // Reached when the mode was changed in an existing room and the new mode has no map of its
    // own.
    return randomRace(plat::NowMs());
}

void CMakeRoomPopup::OnConfirm() {
    const LobbyContext& c = Context();
    std::string name = DoubleAmpersands(m_editName.GetWindowText(kNameChars + 1));
    const std::string password = m_editPassword.GetWindowText(kPasswordChars + 1);
    int track = 0;
    if (!ChooseTrack(track)) {
        // No track for the room (no race map the random draw could take):
        // nothing is sent and nothing changes, the popup stays for another
        // mode or Cancel, and the player is told why OK did nothing else.
        PlayEffect("lobby_ok");
        if (!c.frame.IsMessageBoxShown())
            c.frame.ShowMessageBox(Text("PANEL_FOUND_NOT_MAPLIST").c_str(), MessageBoxKind::Ok);
        return;
    }
    // The text decides, not the radio: a private room with no password entered counts as public.
    m_bPublic = password.empty() ? 1 : 0;
    const RoomSettingsArg settings{static_cast<u8>(m_nItemKind), static_cast<u8>(m_nGameMode),
                                   static_cast<u8>(m_nTeamMode)};
    RoomSettings& room = c.session.Room();
    room.itemKind = static_cast<u32>(m_nItemKind);
    ILobbyClient* client = c.title.Services().client;
    // An empty, blank or filtered name is replaced by a default one without telling the player.
    // With no client service the filter step is skipped.
    if (name.empty() || Blank(name) || (client && client->FilterCatches(name.c_str()))) name = GetDefaultRoomName();
    const u8* items = &m_itemSet[0][0];
    if (m_bCreateMode) {
        CTitleManager& title = c.title;
        // A random track goes out as its 16-bit two's complement: map 12 is -12 here and 65524 in
        // the request. The channel falls back to 0 without own info.
        c.network.SendCreateRoomRequest(title.ownInfo ? title.ownInfo->channel : 0, name.c_str(), password.c_str(),
                                        static_cast<u8>(m_nMaxPlayers), settings, items, static_cast<u16>(track));
        title.currentRoom = CurrentRoomInfo();
        for (PlayerInfo& slot : title.roomSlots) slot.Zero();
        // The creator is entered as master and sole player without waiting for an answer, in place
        // 7 as an observer and place 0 otherwise.
        const u16 own = c.session.Observer() ? 7 : 0;
        title.currentRoom.master = own;
        title.currentRoom.ownNumberAtJoin = own;
        title.currentRoom.players = 1;
        title.currentRoom.maximum = static_cast<u8>(m_nMaxPlayers);
        std::snprintf(title.currentRoom.name, sizeof title.currentRoom.name, "%s", name.c_str());
        std::snprintf(title.currentRoom.password, sizeof title.currentRoom.password, "%s", password.c_str());
        title.selectedMapIndex = track;
        room.teamMode = static_cast<u32>(m_nTeamMode);
        room.gameMode = static_cast<GameMode>(m_nGameMode);
        // Needs room.itemSet to have the same pair layout as m_itemSet, as the byte comparison in
        // the other branch does.
        std::memcpy(room.itemSet, m_itemSet, sizeof m_itemSet);
    } else {
        // The time is stamped only if some item was switched. Apart from this and the item kind, a
        // change is not written to the local room here; it only goes out in the request.
        if (std::memcmp(room.itemSet, m_itemSet, sizeof m_itemSet) != 0) room.itemSetChangeTime = plat::NowMs();
        c.network.SendChangeRoomRequest(name.c_str(), password.c_str(), static_cast<u8>(m_nMaxPlayers), settings,
                                        items, static_cast<u16>(track));
    }
    PlayEffect("lobby_ok");
    m_bShown = 0;
    EndDialog(plat::ui::IDOK);
}

void CMakeRoomPopup::OnCancel() {
    m_bShown = 0;
    HostPlayEffect("lobby_cancel", "lobby_cancle.wav");
    EndDialog(plat::ui::IDCANCEL);
}

bool CMakeRoomPopup::OnCommand(int id, plat::ui::Cmd code) {
    if (code != plat::ui::Cmd::Clicked) return CBitmapDialog::OnCommand(id, code);
    switch (id) {
    case kPublic: OnPublic(); return true;
    case kPrivate: OnPrivate(); return true;
    case kItemRace: OnItemRace(); return true;
    case kNoItemRace: OnNoItemRace(); return true;
    case kBombBattle: OnBombBattle(); return true;
    case kMissileBattle: OnMissileBattle(); return true;
    case kSolo: OnSoloPlay(); return true;
    case kTeam: OnTeamPlay(); return true;
    case kRaceMode: OnRaceMode(); return true;
    case kSoccerMode: OnSoccerMode(); return true;
    case kBattleMode: OnBattleMode(); return true;
    case kFewer: OnFewerPlayers(); return true;
    case kMore: OnMorePlayers(); return true;
    case kOk: OnConfirm(); return true;
    // Cancel has no case of its own, so its click goes to the base class.
    default: return CBitmapDialog::OnCommand(id, code);
    }
}

// Enter and Escape are taken before the controls see them, so Enter confirms whichever control has
// the focus, even Cancel.
bool CMakeRoomPopup::PreTranslateMessage(plat::ui::Message& msg) {
    if (msg.kind == plat::ui::MsgKind::KeyDown && msg.key == plat::ui::Key::Return) {
        OnConfirm();
        return true;
    }
    if (msg.kind == plat::ui::MsgKind::KeyDown && msg.key == plat::ui::Key::Escape) {
        OnCancel();
        return true;
    }
    return CBitmapDialog::PreTranslateMessage(msg);
}

void CMakeRoomPopup::OnPaint(plat::ui::PaintDC& dc) {
    if (const plat::FontPtr& f = plat::ui::GetFrameFonts().normal) dc.SelectFont(f);
    dc.SetBkMode(plat::BkMode::Transparent);
    dc.SetTextColor(kWhite);
    Rect r = kCountRect;
    dc.DrawText(std::to_string(m_nMaxPlayers), r, plat::kTextCenter);
}

// Only the two edits get a text colour; for other controls just the background is set and the text
// colour stays as it came in.
bool CMakeRoomPopup::OnCtlColor(plat::ui::PaintDC&, plat::ui::Window& control, plat::ui::CtlType,
                                plat::ui::CtlColors& colors) {
    if (&control == &m_editName || &control == &m_editPassword) {
        colors.back = kEditBack;
        colors.text = kWhite;
    } else {
        colors.back = kControlBack;
    }
    return true;
}

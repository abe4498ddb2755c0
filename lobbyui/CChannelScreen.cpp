/*
 * Runs the lobby page where the player picks a channel, looks at the current car and goes on to
 * the other pages. AddChannel stores the channel number as item data, a click stores the row in
 * m_nSelectedRow, and JoinSelected turns that row back into a channel number for the request. A
 * car change goes through SelectCar, which rewrites the player's record in the title manager,
 * reloads the sprite and invalidates what OnPaint draws from that record. OnTick draws the turning
 * car outside the paint cycle.
 */
#include "lobbyui/CChannelScreen.h"

#include "client/frame/CMainFrame.h"
#include "client/net/CNetworkDevice.h"
#include "client/services/ClientSession.h"
#include "client/title/CTitleManager.h"
#include "engine/graphics/KSprite.h"
#include "lobbyui/CarScreens.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Paint.h"

#include <algorithm>
#include <cstdio>

using plat::Rect;
using plat::ui::ControlKind;
using plat::ui::ControlRow;
using plat::ui::StyleTabStop;

namespace {

using C = CChannelScreen;

// Button rectangles are repeated in kButtons, so a button that moves has to change in both tables.
// kFriend is created hidden and has no row in kButtons.
constexpr ControlRow kRows[] = {
    {C::kChannelList, ControlKind::ListView, Rect::FromSize(13, 78, 206, 285),
     StyleTabStop | plat::ui::StyleShowSelAlways, true, ""},
    {C::kRefresh, ControlKind::OwnerDrawButton, Rect{15, 422, 106, 471}, 0, true, ""},
    {C::kJoin, ControlKind::OwnerDrawButton, Rect{128, 422, 219, 471}, 0, true, ""},
    {C::kGarage, ControlKind::OwnerDrawButton, Rect{252, 406, 385, 460}, 0, true, ""},
    {C::kCarShop, ControlKind::OwnerDrawButton, Rect{353, 406, 530, 460}, 0, true, ""},
    {C::kEmoticonShop, ControlKind::OwnerDrawButton, Rect{454, 406, 530, 460}, 0, true, ""},
    {C::kOptions, ControlKind::OwnerDrawButton, Rect{566, 304, 631, 353}, 0, true, ""},
    {C::kScreenMode, ControlKind::OwnerDrawButton, Rect{566, 363, 631, 412}, 0, true, ""},
    {C::kQuit, ControlKind::OwnerDrawButton, Rect{566, 422, 631, 471}, 0, true, ""},
    {C::kCarList, ControlKind::OwnerDrawButton, Rect{552, 67, 620, 105}, 0, true, ""},
    {C::kPreviousCar, ControlKind::OwnerDrawButton, Rect{246, 81, 268, 103}, 0, true, ""},
    {C::kNextCar, ControlKind::OwnerDrawButton, Rect{402, 81, 424, 103}, 0, true, ""},
    {C::kFind, ControlKind::OwnerDrawButton, Rect{93, 378, 114, 399}, 0, true, ""},
    {C::kFriend, ControlKind::OwnerDrawButton, Rect{0, 0, 10, 10}, 0, false, ""},
    {C::kFindEdit, ControlKind::Edit, Rect::FromSize(122, 383, 94, 12), StyleTabStop, true, ""},
};
const plat::ui::DialogTemplate kTemplate{true, {640, 480}, 0, kRows, plat::ui::kUnitsSansSerif8, true, false};

const HoverButtonRow kButtons[] = {
    {C::kRefresh, Rect{15, 422, 106, 471}, "btn_refresh.bmp", "PD_REFRESH_LIST"},
    {C::kJoin, Rect{128, 422, 219, 471}, "btn_enterchannel.bmp", "PD_CHANNEL_JOIN"},
    {C::kGarage, Rect{252, 406, 385, 460}, "btn_garage.bmp", "PD_GARAGE"},
    {C::kCarShop, Rect{353, 406, 530, 460}, "btn_buycar.bmp", "PD_AUTOSHOP"},
    {C::kEmoticonShop, Rect{454, 406, 530, 460}, "btn_shopemot.bmp", nullptr},
    {C::kPreviousCar, Rect{246, 81, 268, 103}, "btn_left.bmp", "PD_PREV"},
    {C::kNextCar, Rect{402, 81, 424, 103}, "btn_right.bmp", "PD_NEXT"},
    {C::kFind, Rect{93, 378, 114, 399}, "btn_search.bmp", "PD_USER_FIND"},
    {C::kCarList, Rect{552, 67, 620, 105}, "btn_sltcar.bmp", nullptr},
    {C::kOptions, Rect{566, 304, 631, 353}, "btn_option.bmp", "PD_OPTION"},
    {C::kScreenMode, Rect{566, 363, 631, 412}, "btn_changedisp.bmp", "PD_CHANGE_SCREEN"},
    {C::kQuit, Rect{566, 422, 631, 471}, "btn_gameexit.bmp", "PD_QUIT"},
};

// The speed, acceleration and handling bars' frames.
constexpr Rect kStatFrames[3] = {{493, 124, 612, 128}, {493, 142, 612, 146}, {493, 160, 612, 164}};
// The badge sprite is drawn at 437, 83, two pixels inside this area's top left corner.
constexpr Rect kClassBadge{435, 81, 487, 102};
// The white car name fills exactly this area: OnPaint starts from 280, 87, 391, 102 and shifts it
// by one pixel for the white pass.
constexpr Rect kCarNameArea{279, 86, 390, 101};
constexpr Rect kStatsTextArea{437, 186, 622, 280};
constexpr Rect kPreviewTarget{244, 114, 428, 282};
constexpr Rect kLoginIdArea{18, 46, 214, 65};

// OnPaint has its own coordinates for the car name, the stat texts and the class badge, so a
// change to those areas has to be made there as well.
constexpr PaintedArea kPainted[] = {
    {PaintedArea::Kind::Text, kLoginIdArea, "login id"},
    {PaintedArea::Kind::Text, kCarNameArea, "car name"},
    {PaintedArea::Kind::Text, kStatsTextArea, "car stats"},
    {PaintedArea::Kind::Bar, kStatFrames[0], "speed"},
    {PaintedArea::Kind::Bar, kStatFrames[1], "acceleration"},
    {PaintedArea::Kind::Bar, kStatFrames[2], "handling"},
    {PaintedArea::Kind::Mark, kClassBadge, "car_class"},
    {PaintedArea::Kind::Picture, kPreviewTarget, "preview"},
};
const DialogLayout kLayout{"bg_channel.bmp", &kTemplate, kButtons, kPainted};
constexpr int kPreviewOriginX = 92, kPreviewOriginY = 118;
constexpr u32 kWhite = 0xFFFFFF, kBlack = 0x000000;
// Marks an owned-car entry without a car for StepCar. A join also sends it as the car id when the
// player's record is not there.
constexpr u16 kEmptyCar = 0xFFFF;

}  // namespace

// Registers the page as the title manager's channel view. The view points at this object, so the
// page has to live as long as the title manager may call it.
CChannelScreen::CChannelScreen(const LobbyContext& context) : CBitmapDialog(context, &kTemplate, kIdd) {
    context.title.Views().channel = this;
}

const DialogLayout& CChannelScreen::Layout() { return kLayout; }

// The background path is set first so that it is in place when the base class creates the window.
bool CChannelScreen::Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) {
    SetBackgroundPath(TitlePath(kLayout.background));
    return CBitmapDialog::Create(idd, parent, cx, cy, nCmdShow);
}

// Ties each control id of kRows to its member. A control added to kRows needs a line here before
// its member can be used.
void CChannelScreen::DoDataExchange(plat::ui::DataExchange& dx) {
    using plat::ui::DDX_Control;
    DDX_Control(dx, kChannelList, m_listChannel);
    DDX_Control(dx, kRefresh, m_btnRefresh);
    DDX_Control(dx, kJoin, m_btnJoin);
    DDX_Control(dx, kGarage, m_btnGarage);
    DDX_Control(dx, kCarShop, m_btnCarShop);
    DDX_Control(dx, kEmoticonShop, m_btnEmoticonShop);
    DDX_Control(dx, kOptions, m_btnOptions);
    DDX_Control(dx, kScreenMode, m_btnScreenMode);
    DDX_Control(dx, kQuit, m_btnQuit);
    DDX_Control(dx, kCarList, m_btnCarList);
    DDX_Control(dx, kPreviousCar, m_btnPreviousCar);
    DDX_Control(dx, kNextCar, m_btnNextCar);
    DDX_Control(dx, kFind, m_btnFind);
    DDX_Control(dx, kFriend, m_btnFriend);
    DDX_Control(dx, kFindEdit, m_editFind);
}

// The base call comes first because the steps after it work on the controls' windows.
bool CChannelScreen::OnInitDialog() {
    CBitmapDialog::OnInitDialog();
    m_listChannel.MoveWindow(13, 78, 206, 285);
    // The bars start as wide as their frames. UpdateStatBars fits them to the car once the
    // player's record is there, and until then OnPaint draws no bars.
    for (int i = 0; i < 3; ++i) m_rcStatFrame[i] = m_rcStatBar[i] = kStatFrames[i];
    m_rcClassBadge = kClassBadge;
    SetupHoverButtons(kButtons);
    m_btnFriend.ShowWindow(false);
    ClearChannels();
    SetupChannelColumns();
    m_editFind.SetFont(plat::ui::GetFrameFonts().normal);
    m_editFind.MoveWindow(122, 383, 94, 12);
    // The limit of 20 characters goes with the kFindChars + 1 = 21 that FindText and the find
    // command pass to GetWindowText.
    m_editFind.SetLimitText(kFindChars);
    return true;
}

// The column widths 146 and 60 add up to 206, the width the list has in kRows, so a wider column
// has to take its pixels from the other.
void CChannelScreen::SetupChannelColumns() {
    using plat::ui::ColumnFormat;
    // The flag is added to the styles read back, so that styles already set are kept.
    m_listChannel.SetExtendedStyle(m_listChannel.GetExtendedStyle() | plat::ui::LVS_EX_FULLROWSELECT);
    m_listChannel.InsertColumn(0, Text("PD_CHANNEL_NAME"), ColumnFormat::Left, 146);
    m_listChannel.InsertColumn(1, Text("PD_USER"), ColumnFormat::Left, 60);
    m_listChannel.SetFont(plat::ui::GetFrameFonts().normal);
    m_listChannel.SetBkColor(kEditBack);
    m_listChannel.SetTextBkColor(kEditBack);
    m_listChannel.SetTextColor(kWhite);
    // Has to agree with the number of InsertColumn calls above.
    m_listChannel.m_nColumnCount = 2;
}

// Brings the page up to date each time it is shown. The old choice is dropped, so a join needs a
// new click, and the preview and bars follow a car that was changed elsewhere.
void CChannelScreen::Enter() {
    SetSelectedRow(-1);
    // The list has the focus, as the dialog's start gave it (a page made
    // hidden takes it when it is shown).
    m_listChannel.SetFocus();
    // A preview that already holds the current sprite is left as it is. The bars are worked out
    // again regardless, since the car's values can change while the sprite stays the same.
    if (m_preview.Pack() != Context().title.ownCarSprite) RefreshCarPreview();
    UpdateStatBars();
}

// Sets the row that JoinSelected will use. A negative row also clears the selection in the list
// control, while a row of 0 or more leaves the control alone.
void CChannelScreen::SetSelectedRow(int row) {
    m_nSelectedRow = row;
    // What the player sees follows: a forgotten selection is no longer drawn.
    if (row < 0)
        for (int i = m_listChannel.GetSelectedItem(); i >= 0; i = m_listChannel.GetNextItem(i, plat::ui::LVIS_SELECTED))
            m_listChannel.SetItemState(i, 0, plat::ui::LVIS_SELECTED);
}

// No items are left to deselect, so the row is reset directly. Keeping the old row would let
// JoinSelected ask for the data of an item that is gone.
void CChannelScreen::ClearChannels() {
    m_listChannel.DeleteAllItems();
    m_nSelectedRow = -1;
}

// Appends at the present item count. The user text and the item data go to the row that InsertItem
// returns, so they stay with the name even if the list places it elsewhere.
void CChannelScreen::AddChannel(const ChannelInfo& channel) {
    const int row = m_listChannel.InsertItem(m_listChannel.GetItemCount(), channel.name);
    char users[32];
    // The padding keeps the slash at the fourth character for counts up to 999: 7 users of 100
    // give two spaces and then 7/100. As text, a smaller count then also compares below a larger
    // one.
    std::snprintf(users, sizeof users, "%3d/%3d", channel.users, channel.maximum);
    m_listChannel.SetItemText(row, 1, users);
    m_listChannel.SetItemData(row, channel.channel);
}

void CChannelScreen::RefreshCarPreview() {
    m_preview.Setup(Context().title.ownCarSprite, &kPreviewTarget, kPreviewOriginX, kPreviewOriginY);
}

// The text is kept in findText_ so that the pointer outlives this call. It is good until the next
// FindText, so a caller that needs the name for longer must copy it.
const char* CChannelScreen::FindText() {
    findText_ = m_editFind.GetWindowText(kFindChars + 1);
    return findText_.c_str();
}

// Works out the bars from the car's values, with the frames as the full extent. Without a player's
// record the bars keep their last rectangles.
void CChannelScreen::UpdateStatBars() {
    const PlayerInfo* own = Context().title.ownInfo;
    if (!own) return;
    carscreens::StatBars(own->car, m_rcStatFrame, m_rcStatBar);
}

// Copies the car into the player's record, so the sort below reorders that copy and not the
// owned-car entry StepCar passes in. A null car or a missing record changes nothing.
void CChannelScreen::SelectCar(const KCarInfo* car) {
    CTitleManager& title = Context().title;
    if (!car || !title.ownInfo) return;
    PlayerInfo& own = *title.ownInfo;
    own.car = *car;
    own.currentCarId = car->carId;
    // Puts the parts in the order of ComparePartOrder. The sort is stable, so parts that compare
    // equal keep the order they had.
    std::stable_sort(std::begin(own.car.parts), std::end(own.car.parts),
                     [](const KPartInfo& a, const KPartInfo& b) { return ComparePartOrder(&a, &b) < 0; });
    // The preview lets go of the old sprite before LoadOwnCarSprite replaces it, and
    // RefreshCarPreview then hands it the new one. In another order the preview could hold a
    // sprite that is gone.
    m_preview.Setup(nullptr, &kPreviewTarget, kPreviewOriginX, kPreviewOriginY);
    title.LoadOwnCarSprite();
    RefreshCarPreview();
    UpdateStatBars();
    // The whole frames are invalidated and not the bars, because a bar that got shorter would
    // leave its old end on the screen.
    for (const Rect& r : m_rcStatFrame) InvalidateRect(r, true);
    InvalidateRect(kCarNameArea, true);
    InvalidateRect(kStatsTextArea, true);
    InvalidateRect(m_rcClassBadge, true);
}

// Finds the current car's entry by its id and moves to the neighbour. There is no wrap-around:
// from entry 0 a step of -1 gives -1, and past the last car the step meets kEmptyCar or the
// table's end, so the car stays. The sound plays even then.
void CChannelScreen::StepCar(int step) {
    PlayEffect("lobby_cursor");
    CTitleManager& title = Context().title;
    if (!title.ownInfo) return;
    const u16 current = title.ownInfo->car.carId;
    for (int i = 0; i < CTitleManager::kOwnedCars; ++i) {
        if (title.ownedCars[i].carId != current) continue;
        const int to = i + step;
        if (to < 0 || to >= CTitleManager::kOwnedCars || title.ownedCars[to].carId == kEmptyCar) continue;
        SelectCar(&title.ownedCars[to]);
        return;
    }
}

// Serves both the join button and a double click, and does nothing without a chosen row. The
// channel number goes out as one byte, so it has to fit in 0 to 255.
void CChannelScreen::JoinSelected() {
    if (m_nSelectedRow < 0) return;
    const PlayerInfo* own = Context().title.ownInfo;
    const intptr_t channel = m_listChannel.GetItemData(m_nSelectedRow);
    Context().network.SendJoinChannelRequest(static_cast<u8>(channel), own ? own->car.carId : kEmptyCar);
    PlayEffect("lobby_ok");
}

bool CChannelScreen::OnCommand(int id, plat::ui::Cmd code) {
    if (code != plat::ui::Cmd::Clicked) return CBitmapDialog::OnCommand(id, code);
    const LobbyContext& c = Context();
    switch (id) {
    case kRefresh:
        c.network.SendToLobby(ToInt(LobbyRequest::EnterChannelListRequest), nullptr, 0, 0);
        PlayEffect("lobby_ok");
        return true;
    case kJoin: JoinSelected(); return true;
    case kFind: {
        PlayEffect("lobby_ok");
        // An empty name plays the sound but sends no request.
        const std::string name = m_editFind.GetWindowText(kFindChars + 1);
        if (!name.empty()) c.network.SendFindUserRequest(name.c_str());
        return true;
    }
    case kOptions:
        c.frame.ShowPopup(PopupNumber::Options);
        PlayEffect("lobby_ok");
        return true;
    case kScreenMode:
        PlayEffect("lobby_ok");
        c.session.ToggleScreenMode();
        // The popups are centred after the switch, so that their places fit the new mode.
        c.frame.RecenterPopups();
        return true;
    case kCarList: c.frame.ShowPopup(PopupNumber::CarList); return true;
    case kCarShop:
        c.frame.SetPage(Page::CarShop);
        PlayEffect("lobby_ok");
        return true;
    case kGarage:
        PlayEffect("lobby_ok");
        c.frame.SetPage(Page::Garage);
        return true;
    case kEmoticonShop:
        PlayEffect("lobby_ok");
        c.frame.SetPage(Page::EmoticonShop);
        return true;
    case kPreviousCar: StepCar(-1); return true;
    case kNextCar: StepCar(1); return true;
    case kQuit: {
        PlayEffect("lobby_ok");
        if (Confirm(Text("PANEL_IS_GAME_EXIT").c_str())) c.frame.Close();
        return true;
    }
    default: return CBitmapDialog::OnCommand(id, code);
    }
}

// A click stores the row and a double click stores it and joins at once, so the join does not
// depend on an earlier click. JoinSelected turns away a negative row.
intptr_t CChannelScreen::OnNotify(plat::ui::NotifyInfo& info) {
    if (info.id == kChannelList) {
        if (info.code == plat::ui::Notify::Click) {
            m_nSelectedRow = info.item;
            return 0;
        }
        if (info.code == plat::ui::Notify::DblClk) {
            m_nSelectedRow = info.item;
            JoinSelected();
            return 0;
        }
    }
    return CBitmapDialog::OnNotify(info);
}

// Return in the find edit is posted as the kFind command, so it takes the same path as the button.
// Return with the focus elsewhere goes on to the base class.
bool CChannelScreen::PreTranslateMessage(plat::ui::Message& msg) {
    using plat::ui::Key;
    if (msg.kind == plat::ui::MsgKind::KeyDown) {
        if (msg.key == Key::Return && m_editFind.HasFocus()) {
            PostCommand(kFind);
            return true;
        }
        // Esc does nothing on a page.
        if (msg.key == Key::Escape) return true;
    }
    return CBitmapDialog::PreTranslateMessage(msg);
}

// Gives the find edit the list's colours. For other controls it returns false and leaves the
// colours untouched.
bool CChannelScreen::OnCtlColor(plat::ui::PaintDC&, plat::ui::Window& control, plat::ui::CtlType,
                                plat::ui::CtlColors& colors) {
    if (&control != &m_editFind) return false;
    colors.back = kEditBack;
    colors.text = kWhite;
    return true;
}

// Reads the player's record directly, so code that changes the record has to invalidate the areas
// drawn here, as SelectCar does. Without a record the login id is still drawn.
void CChannelScreen::OnPaint(plat::ui::PaintDC& dc) {
    const CTitleManager& title = Context().title;
    const PlayerInfo* own = title.ownInfo;
    const plat::ui::FrameFonts& fonts = plat::ui::GetFrameFonts();
    dc.SetBkMode(plat::BkMode::Transparent);
    if (own) {
        const KCarInfo& car = own->car;
        if (fonts.normal) dc.SelectFont(fonts.normal);
        char speed[160], accel[160], handle[160], drive[160];
        // The speed is stored in thousandths of a km/h and the fraction is cut off: 182500 shows
        // as 182.
        std::snprintf(speed, sizeof speed, "%s : %d km/h", Text("PD_MAX_SPEED").c_str(),
                      static_cast<int>(car.maxSpeed / 1000));
        // Two grades share performance: the low four bits are the handling and the bits above them
        // the acceleration. A value of 0x53 shows acceleration 5 and handling 3.
        std::snprintf(accel, sizeof accel, "%s : %d %s", Text("PD_ACCEL").c_str(), car.performance >> 4,
                      Text("PD_STEP").c_str());
        std::snprintf(handle, sizeof handle, "%s : %d %s", Text("PD_HANDLE").c_str(), car.performance & 0x0F,
                      Text("PD_STEP").c_str());
        static const char* const kDrive[4] = {"FF", "FR", "4WD", nullptr};
        // Bits 2 and 3 of saleSound choose the drive: 0x08 gives index 2, which is 4WD. Index 3
        // has no name; the drive text is then not filled in, so it must not be drawn either.
        const char* driveName = kDrive[(car.saleSound >> 2) & 3];
        if (driveName) std::snprintf(drive, sizeof drive, "%s : %s", Text("PD_CAR_TYPE").c_str(), driveName);
        const std::string name = Text(car.nameKey);
        // Shadows first, then the texts in white one pixel left and up.
        for (int pass = 0; pass < 2; ++pass) {
            const int d = pass ? 1 : 0;
            dc.SetTextColor(pass ? kWhite : kBlack);
            Rect nameRect{280 - d, 87 - d, 391 - d, 102 - d};
            dc.DrawText(name, nameRect, plat::kTextCenter);
            dc.TextOut(448 - d, 196 - d, speed);
            dc.TextOut(448 - d, 211 - d, accel);
            dc.TextOut(448 - d, 226 - d, handle);
            if (driveName) dc.TextOut(448 - d, 241 - d, drive);
        }
        carscreens::DrawStatBars(dc, m_rcStatBar);
        if (title.lobbySprite)
            title.lobbySprite->DrawToDC(&dc, "car_class", car.CarClass(), 437, 83, 1.0f);
    }
    if (fonts.title) dc.SelectFont(fonts.title);
    dc.SetTextColor(kWhite);
    Rect idRect = kLoginIdArea;
    dc.DrawText(title.LoginId(), idRect, plat::kTextLeft);
}

// Draws the car straight to the window, so the turning needs no repaint of the page. Nothing is
// drawn until there is a player's record and a sprite with a base name.
void CChannelScreen::OnTick() {
    KSprite* pack = m_preview.Pack();
    const PlayerInfo* own = Context().title.ownInfo;
    if (!pack || !pack->BaseName()[0] || !own) return;
    plat::ui::WindowDC dc(*this);
    m_preview.DrawCar(dc, "0", static_cast<int>(AnimationFrame()), 1.0f, true, kEditBack, &own->car, false, 0);
}
